#pragma once

#include <GLES3/gl3.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engines/gl/blend_state.h"
#include "engines/gl/shader_programs.h"
#include "graphics/ieffect2.h"
#include "graphics/records.h"

namespace zarn::graphics::webgl {

class device;

// A linked pair of the OpenGL engine's programs, compiled as GLSL ES 3.00, with its constant
// block and its blend state (the OpenGL engine's interpretation of the "blend" block).
class effect : public ieffect2 {
public:
    // Throws std::invalid_argument for an unknown shader file, a file of the wrong stage, a
    // constant block other than "constants" of 48 bytes, a state block other than one "blend",
    // a blend image that cannot be mapped, or texture or sampler slots.
    effect(std::shared_ptr<device> owner, const effect2_description& description);
    ~effect() override;
    effect(const effect&) = delete;
    effect& operator=(const effect&) = delete;

    void begin(const std::shared_ptr<iengine>& engine, bool passThrough) override;
    void end(const std::shared_ptr<iengine>& engine, bool passThrough) override;
    void setConstants(const std::wstring& name, const void* data, bool passThrough) override;
    void applyState(const std::wstring& name, const float* blendFactor, std::uint32_t sampleMask,
                    bool passThrough) override;
    std::uint32_t getVertexShaderCodeSize() override;
    const void* getVertexShaderCode() override;

    void apply(float flipY);

private:
    void requireEngine(const std::shared_ptr<iengine>& engine) const;

    std::shared_ptr<device> _device;
    const gl::shader_program* _vertexProgram;
    GLuint _program = 0;
    GLuint _constantBuffer = 0;
    GLint _flipLocation = -1;
    bool _hasConstants = false;
    std::array<std::uint8_t, gl::constantBlockSize> _constants{};
    bool _constantsDirty = true;
    bool _hasBlend = false;
    gl::blend_state _blend;
    std::array<float, 4> _blendFactor{1.0f, 1.0f, 1.0f, 1.0f};
};

// The GLSL ES 3.00 text of one of the OpenGL engine's GLSL 330 programs: the version line is
// replaced and float precision set; the bodies are the same. Throws std::runtime_error when the
// source does not start with the version line this translation knows.
std::string esSource(const char* glsl330);

}  // namespace zarn::graphics::webgl
