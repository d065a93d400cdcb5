#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <epoxy/gl.h>

#include "engines/gl/blend_state.h"
#include "engines/gl/shader_programs.h"
#include "graphics/ieffect2.h"
#include "graphics/records.h"

namespace zarn::graphics::gl {

class device;

// A linked pair of the engine's programs with its constant block and its blend states.
class effect : public ieffect2 {
public:
    // Throws std::invalid_argument for an unknown shader file, a file of the wrong stage, a
    // constant block other than "constants" of 48 bytes, a state block other than one "blend",
    // a blend image that cannot be mapped, or texture or sampler slots.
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

    // Makes the program, its constants and its blend state current in GL.
    void apply(float flipY);

    const blend_state& currentBlend() const { return _blends[_blendIndex]; }

private:
    void requireEngine(const std::shared_ptr<iengine>& engine) const;

    std::shared_ptr<device> _device;
    const shader_program* _vertexProgram;
    GLuint _program = 0;
    GLuint _constantBuffer = 0;
    GLint _flipLocation = -1;
    bool _hasConstants = false;
    std::array<std::uint8_t, constantBlockSize> _constants{};
    bool _constantsDirty = true;
    std::vector<std::wstring> _stateNames;
    std::vector<blend_state> _blends;
    std::size_t _blendIndex = 0;
    std::array<float, 4> _blendFactor{1.0f, 1.0f, 1.0f, 1.0f};
    std::uint32_t _sampleMask = 0xffffffffu;
};

}  // namespace zarn::graphics::gl
