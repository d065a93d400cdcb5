/*
 * Builds a GL program from a named vertex and pixel shader pair and keeps the constants and blend
 * settings to be used with it. The constructor rejects a description it cannot honour, then
 * translates, compiles and links the sources and checks that the constant block has the byte
 * layout callers write. Afterwards begin, setConstants and applyState only record values on the
 * CPU side; the device calls apply on each draw to hand them to GL. Each effect shares ownership
 * of its device, while the device keeps just a plain pointer to the active effect.
 */
#include "engines/webgl/effect.h"

#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engines/webgl/device.h"
#include "engines/webgl/engine_impl.h"

namespace zarn::graphics::webgl {

namespace {

// For error messages only: characters outside printable ASCII become question marks, so the result
// cannot serve to look up a name.
std::string narrow(const std::wstring& text) {
    std::string result;
    for (const wchar_t c : text) {
        result += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
    }
    return result;
}

// The returned reference points at the entry gl::findShaderProgram found. The effect keeps the
// address of its vertex program, so that entry has to outlive the effect.
const gl::shader_program& programOrThrow(const std::wstring& fileName, gl::shader_stage stage) {
    const gl::shader_program* program = gl::findShaderProgram(fileName);
    if (program == nullptr) {
        throw std::invalid_argument("ink WebGL engine: unknown shader file \"" + narrow(fileName) +
                                    "\"");
    }
    if (program->stage != stage) {
        throw std::invalid_argument(
            "ink WebGL engine: shader file \"" + narrow(fileName) + "\" is not a " +
            (stage == gl::shader_stage::vertex ? "vertex" : "pixel") + " program");
    }
    return *program;
}

// The caller owns the returned shader. On failure the log is read before the shader is deleted,
// since it goes with it.
GLuint compile(GLenum kind, const std::string& source) {
    const GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        glDeleteShader(shader);
        throw std::runtime_error(std::string("ink WebGL engine: shader does not compile: ") + log);
    }
    return shader;
}

// The caller owns the returned program. A failure on the way deletes whatever shader objects exist
// by then.
GLuint link(const gl::shader_program& vertex, const gl::shader_program& pixel) {
    const GLuint vertexShader = compile(GL_VERTEX_SHADER, esSource(vertex.source));
    GLuint pixelShader = 0;
    try {
        pixelShader = compile(GL_FRAGMENT_SHADER, esSource(pixel.source));
    } catch (...) {
        // Reached when the pixel source fails to translate or to compile; the vertex shader has no
        // other owner yet.
        glDeleteShader(vertexShader);
        throw;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertexShader);
    glAttachShader(program, pixelShader);
    glLinkProgram(program);
    // Attached shaders are only marked for deletion here and go away with the program, so that is
    // the one object left to track.
    glDeleteShader(vertexShader);
    glDeleteShader(pixelShader);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        glDeleteProgram(program);
        throw std::runtime_error(std::string("ink WebGL engine: programs do not link: ") + log);
    }
    return program;
}

// setConstants copies raw bytes into the block, so a member at another offset would silently read
// the wrong data. The last member, colorB, starts at 32 and takes 16 bytes, which ends the block
// at 48.
void checkConstantLayout(GLuint program, GLuint blockIndex) {
    GLint size = 0;
    glGetActiveUniformBlockiv(program, blockIndex, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
    const char* names[] = {"shaderVector", "idPlusOne", "edgeFactor", "colorA", "colorB"};
    const GLint expected[] = {0, 8, 12, 16, 32};
    GLuint indices[5] = {};
    GLint offsets[5] = {};
    glGetUniformIndices(program, 5, names, indices);
    // GL reports an unknown name through its index, and asking for the offset of an invalid index
    // would be a GL error.
    for (const GLuint index : indices) {
        if (index == GL_INVALID_INDEX) {
            throw std::runtime_error("ink WebGL engine: constant block member missing");
        }
    }
    glGetActiveUniformsiv(program, 5, indices, GL_UNIFORM_OFFSET, offsets);
    if (size != static_cast<GLint>(gl::constantBlockSize) ||
        std::memcmp(offsets, expected, sizeof offsets) != 0) {
        throw std::runtime_error("ink WebGL engine: constant block layout differs from 48 bytes");
    }
}

}  // namespace

std::string esSource(const char* glsl330) {
    constexpr std::string_view desktop = "#version 330 core\n";
    const std::string_view source(glsl330);
    // A version directive has to come first in the text, so the whole first line is swapped, line
    // break included. "#version 330 core", then "in vec2 p;" becomes "#version 300 es", the
    // precision line, then "in vec2 p;". A source shorter than the expected line simply compares
    // unequal.
    if (source.substr(0, desktop.size()) != desktop) {
        throw std::runtime_error(
            "ink WebGL engine: a program does not start with \"#version 330 "
            "core\", the line its GLSL ES translation replaces");
    }
    // highp: pixel coordinates of a large canvas and stroke ids up to 2^24 need 32-bit floats.
    return "#version 300 es\nprecision highp float;\n" + std::string(source.substr(desktop.size()));
}

// The description is checked in full before the first GL call, so a refused one leaves nothing to
// release. Constants and blend blocks may both be absent; setConstants and applyState then throw,
// and the constants stay zero.
effect::effect(std::shared_ptr<device> owner, const effect2_description& description)
    : _device(std::move(owner)),
      _vertexProgram(&programOrThrow(description.vertexShaderFile, gl::shader_stage::vertex)) {
    const gl::shader_program& pixelProgram =
        programOrThrow(description.pixelShaderFile, gl::shader_stage::pixel);
    if (!description.textureSlots.empty() || !description.samplerSlots.empty()) {
        throw std::invalid_argument("ink WebGL engine: the ink programs read no textures");
    }
    for (const constant_buffer_description& block : description.constantBuffers) {
        // The flag in the condition also refuses a second block of the right name and size.
        if (block.name != L"constants" || block.size != gl::constantBlockSize || _hasConstants) {
            throw std::invalid_argument("ink WebGL engine: constant block \"" + narrow(block.name) +
                                        "\" of " + std::to_string(block.size) +
                                        " bytes (the programs have one, \"constants\", of 48)");
        }
        _hasConstants = true;
    }
    for (const state_description& state : description.states) {
        if (state.name != L"blend" || _hasBlend) {
            throw std::invalid_argument("ink WebGL engine: state block \"" + narrow(state.name) +
                                        "\" (the engine knows one, \"blend\")");
        }
        _blend = gl::interpretBlendImage(state.data);
        _hasBlend = true;
    }

    _device->makeCurrent();
    _program = link(*_vertexProgram, pixelProgram);
    // The destructor does not run if this constructor throws, so the program has to be deleted
    // here when a later step fails.
    try {
        const GLuint blockIndex = glGetUniformBlockIndex(_program, "constants");
        if (blockIndex == GL_INVALID_INDEX) {
            throw std::runtime_error("ink WebGL engine: program without its constant block");
        }
        checkConstantLayout(_program, blockIndex);
        // Binding point 0 must match the one apply attaches the constant buffer to.
        glUniformBlockBinding(_program, blockIndex, 0);
        _flipLocation = glGetUniformLocation(_program, gl::flipUniformName);
        // Older errors are dropped so that the check below speaks only for the buffer's creation.
        clearGlErrors();
        glGenBuffers(1, &_constantBuffer);
        glBindBuffer(GL_UNIFORM_BUFFER, _constantBuffer);
        glBufferData(GL_UNIFORM_BUFFER, gl::constantBlockSize, _constants.data(), GL_DYNAMIC_DRAW);
        checkGl("creating a constant buffer");
    } catch (...) {
        // The name is still 0 if the failure came before the buffer was made, and GL ignores
        // deleting 0.
        glDeleteBuffers(1, &_constantBuffer);
        glDeleteProgram(_program);
        throw;
    }
}

effect::~effect() {
    // The device holds a plain pointer, which would dangle if the effect went away between begin
    // and end. Asking first also keeps end from throwing inside a destructor.
    if (_device->currentEffect() == this) {
        _device->end(this);
    }
    _device->makeCurrent();
    glDeleteBuffers(1, &_constantBuffer);
    glDeleteProgram(_program);
}

// deviceOf gives null for a null engine or one of another kind, so those fail the comparison as
// well.
void effect::requireEngine(const std::shared_ptr<iengine>& engine) const {
    if (deviceOf(engine.get()) != _device.get()) {
        throw std::invalid_argument("ink WebGL engine: effect used with another engine");
    }
}

// Resets the blend factor, so applyState has to follow begin to have an effect; constants set
// earlier survive. No GL state changes until a draw.
void effect::begin(const std::shared_ptr<iengine>& engine, bool) {
    requireEngine(engine);
    _device->begin(this);
    _blendFactor = {1.0f, 1.0f, 1.0f, 1.0f};
}

void effect::end(const std::shared_ptr<iengine>& engine, bool) {
    requireEngine(engine);
    _device->end(this);
}

// Copies all 48 bytes at once, so data must point to at least that many; there are no partial
// updates. The caller may reuse its memory on return. Of several calls between two draws, only the
// last one's bytes reach the GPU.
void effect::setConstants(const std::wstring& name, const void* data, bool) {
    if (!_hasConstants || name != L"constants") {
        throw std::invalid_argument("ink WebGL engine: no constant block \"" + narrow(name) + "\"");
    }
    if (data == nullptr) {
        throw std::invalid_argument("ink WebGL engine: constants from an empty address");
    }
    std::memcpy(_constants.data(), data, _constants.size());
    _constantsDirty = true;
}

// Only the blend factor is taken from the call; the blend settings themselves were fixed at
// construction. A null factor means four ones.
void effect::applyState(const std::wstring& name, const float* blendFactor, std::uint32_t, bool) {
    if (!_hasBlend || name != L"blend") {
        throw std::invalid_argument("ink WebGL engine: no state block \"" + narrow(name) + "\"");
    }
    if (blendFactor != nullptr) {
        std::memcpy(_blendFactor.data(), blendFactor, sizeof _blendFactor);
    } else {
        _blendFactor = {1.0f, 1.0f, 1.0f, 1.0f};
    }
}

// The length leaves out the terminating zero and belongs to the same text getVertexShaderCode
// returns.
std::uint32_t effect::getVertexShaderCodeSize() {
    return static_cast<std::uint32_t>(std::strlen(_vertexProgram->source));
}

const void* effect::getVertexShaderCode() {
    // The OpenGL engine's source, so that its vertex declaration fits it unchanged.
    return _vertexProgram->source;
}

// Expects the device's context to be current, as device::draw arranges. It sets both the on and
// the off case of each switch, because another effect may have drawn in between.
void effect::apply(float flipY) {
    glUseProgram(_program);
    glBindBuffer(GL_UNIFORM_BUFFER, _constantBuffer);
    if (_constantsDirty) {
        glBufferSubData(GL_UNIFORM_BUFFER, 0, gl::constantBlockSize, _constants.data());
        _constantsDirty = false;
    }
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, _constantBuffer);
    glUniform1f(_flipLocation, flipY);

    const bool coverage = _blend.enable && _device->coverageInAlpha();
    if (_blend.enable) {
        glEnable(GL_BLEND);
        GLenum sourceColor = _blend.sourceColor;
        GLenum destinationColor = _blend.destinationColor;
        GLenum colorOperation = _blend.colorOperation;
        // GL_MIN ignores the factors and would give 0 on an empty transparent pixel. The
        // replacement is source * (1 - destination alpha) + destination * source: source 0.8 gives
        // 0.8 over an empty pixel, and 0.8 * 0.5 = 0.4 over an opaque 0.5, so it still darkens.
        if (coverage && colorOperation == GL_MIN) {
            sourceColor = GL_ONE_MINUS_DST_ALPHA;
            destinationColor = GL_SRC_COLOR;
            colorOperation = GL_FUNC_ADD;
        }
        // With coverage on, alpha accumulates as source + destination * (1 - source): 0.5 over 0.5
        // gives 0.75.
        glBlendFuncSeparate(sourceColor, destinationColor, coverage ? GL_ONE : _blend.sourceAlpha,
                            coverage ? GL_ONE_MINUS_SRC_ALPHA : _blend.destinationAlpha);
        glBlendEquationSeparate(colorOperation, coverage ? GL_FUNC_ADD : _blend.alphaOperation);
        glBlendColor(_blendFactor[0], _blendFactor[1], _blendFactor[2], _blendFactor[3]);
    } else {
        glDisable(GL_BLEND);
    }
    // Coverage needs alpha written even where the blend block masks it out.
    glColorMask(_blend.writeRed, _blend.writeGreen, _blend.writeBlue,
                _blend.writeAlpha || coverage);
    if (_blend.alphaToCoverage) {
        glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    } else {
        glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    }
}

}  // namespace zarn::graphics::webgl
