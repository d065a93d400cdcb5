#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engines/cpu/blend_state.h"
#include "engines/cpu/programs.h"
#include "graphics/ieffect2.h"
#include "graphics/records.h"

namespace zarn::graphics::cpu {

class device;

// A pixel program with its constant block and its blend states.
class effect : public ieffect2 {
public:
    // Throws std::invalid_argument for an unknown shader file, a file of the wrong stage, a
    // constant block other than "constants" of 48 bytes, a state block other than one "blend",
    // a blend image the engine cannot honour, or texture or sampler slots.
    effect(std::shared_ptr<device> owner, const effect2_description& description);
    ~effect() override;
    effect(const effect&) = delete;
    effect& operator=(const effect&) = delete;

    // Throw std::invalid_argument when `engine` is not the engine that made the effect.
    // begin selects the "blend" state, the blend factor (1, 1, 1, 1) and all samples.
    void begin(const std::shared_ptr<iengine>& engine, bool passThrough) override;
    void end(const std::shared_ptr<iengine>& engine, bool passThrough) override;
    // Throws std::invalid_argument for a block the description did not declare or empty data.
    void setConstants(const std::wstring& name, const void* data, bool passThrough) override;
    // Throws std::invalid_argument for a state block the description did not declare.
    void applyState(const std::wstring& name, const float* blendFactor, std::uint32_t sampleMask,
                    bool passThrough) override;
    std::uint32_t getVertexShaderCodeSize() override;
    const void* getVertexShaderCode() override;

    program_kind pixelProgram() const { return _pixelProgram; }
    const std::array<std::uint8_t, constantBlockSize>& constants() const { return _constants; }
    const blend_state& currentBlend() const { return _blends[_blendIndex]; }
    const color& blendFactor() const { return _blendFactor; }

private:
    void requireEngine(const std::shared_ptr<iengine>& engine) const;

    std::shared_ptr<device> _device;
    program_kind _pixelProgram = program_kind::ids;
    bool _hasConstants = false;
    std::array<std::uint8_t, constantBlockSize> _constants{};
    std::vector<std::wstring> _stateNames;
    std::vector<blend_state> _blends;
    std::size_t _blendIndex = 0;
    color _blendFactor{1.0f, 1.0f, 1.0f, 1.0f};
};

}  // namespace zarn::graphics::cpu
