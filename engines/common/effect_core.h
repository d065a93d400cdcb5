#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "engines/common/blend_state.h"
#include "engines/common/programs.h"
#include "graphics/ieffect2.h"
#include "graphics/records.h"

namespace zarn::graphics::common {

class device_core;

// An effect of the engine's programs with its constant block and its blend state, checked here
// for every engine. An engine that needs objects of its own for an effect (GL programs) derives
// from it; the CPU engine draws with it as it is.
class effect_core : public ieffect2 {
public:
    // Throws std::invalid_argument for an unknown shader file, a file of the wrong stage, a
    // constant block other than one "constants" of 48 bytes, a state block other than one
    // "blend", a blend image that cannot be honoured (blend_state.h), or texture or sampler
    // slots.
    effect_core(std::shared_ptr<device_core> owner, const effect2_description& description);
    ~effect_core() override;
    effect_core(const effect_core&) = delete;
    effect_core& operator=(const effect_core&) = delete;

    // Throw std::invalid_argument when `engine` is not the engine that made the effect. begin
    // selects the "blend" state, the blend factor (1, 1, 1, 1) and all samples; end throws
    // std::logic_error unless this effect is the one begun.
    void begin(const std::shared_ptr<iengine>& engine, bool passThrough) final;
    void end(const std::shared_ptr<iengine>& engine, bool passThrough) final;
    // Throws std::invalid_argument for a block the description did not declare or empty data.
    void setConstants(const std::wstring& name, const void* data, bool passThrough) final;
    // Throws std::invalid_argument for a state block the description did not declare.
    void applyState(const std::wstring& name, const float* blendFactor, std::uint32_t sampleMask,
                    bool passThrough) final;
    std::uint32_t getVertexShaderCodeSize() final;
    const void* getVertexShaderCode() final;

    program_kind pixelProgram() const { return _pixelProgram; }
    const std::array<std::uint8_t, constant_block::size>& constants() const { return _constants; }
    // The float at byte `offset` of the constant block (constant_block's offsets).
    float constant(std::size_t offset) const {
        float value = 0.0f;
        std::memcpy(&value, _constants.data() + offset, sizeof value);
        return value;
    }
    const blend_state& blend() const { return _blend; }
    const std::array<float, 4>& blendFactor() const { return _blendFactor; }
    std::uint32_t sampleMask() const { return _sampleMask; }

protected:
    device_core& owningDevice() const { return *_device; }
    // Whether setConstants was called since the last time this was asked.
    bool takeConstantsChanged() {
        const bool changed = _constantsChanged;
        _constantsChanged = false;
        return changed;
    }

private:
    void requireEngine(const std::shared_ptr<iengine>& engine) const;

    std::shared_ptr<device_core> _device;
    program_kind _pixelProgram = program_kind::ids;
    bool _hasConstants = false;
    std::array<std::uint8_t, constant_block::size> _constants{};
    bool _constantsChanged = true;
    bool _hasBlend = false;
    blend_state _blend;
    std::array<float, 4> _blendFactor{1.0f, 1.0f, 1.0f, 1.0f};
    std::uint32_t _sampleMask = codes::state::allSamples;
};

}  // namespace zarn::graphics::common
