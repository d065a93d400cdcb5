/*
 * Builds a GL program from two named shader sources and keeps the constants, blend choice and
 * sample mask to draw with. The constructor validates the description, links the program and
 * creates a uniform buffer. After begin registers the effect with its device, setConstants and
 * applyState only store values. The device's draw then calls apply, which moves them into GL, and
 * end unregisters the effect.
 */
#include "engines/gl/effect.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "engines/gl/device.h"
#include "engines/gl/engine_impl.h"
#include "graphics/engine_codes.h"

namespace zarn::graphics::gl {

namespace {

// For messages only: each character outside printable ASCII becomes one question mark, so
// different names can look alike.
std::string narrow(const std::wstring& text) {
    std::string result;
    for (const wchar_t c : text) {
        result += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
    }
    return result;
}

// The constructor keeps the address of the returned vertex program, so the entry must outlive the
// effect. The stage is checked as well, so a known pixel file cannot be passed as the vertex
// program.
const shader_program& programOrThrow(const std::wstring& fileName, shader_stage stage) {
    const shader_program* program = findShaderProgram(fileName);
    if (program == nullptr) {
        throw std::invalid_argument("ink GL engine: unknown shader file \"" + narrow(fileName) +
                                    "\"");
    }
    if (program->stage != stage) {
        throw std::invalid_argument(
            "ink GL engine: shader file \"" + narrow(fileName) + "\" is not a " +
            (stage == shader_stage::vertex ? "vertex" : "pixel") + " program");
    }
    return *program;
}

// Returns a shader that the caller must delete; on failure it is deleted here. The source must end
// in a zero, because no length is given to GL.
GLuint compile(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        glDeleteShader(shader);
        throw std::runtime_error(std::string("ink GL engine: shader does not compile: ") + log);
    }
    return shader;
}

GLuint link(const shader_program& vertex, const shader_program& pixel) {
    const GLuint vertexShader = compile(GL_VERTEX_SHADER, vertex.source);
    GLuint pixelShader = 0;
    try {
        pixelShader = compile(GL_FRAGMENT_SHADER, pixel.source);
    } catch (...) {
        // The vertex shader exists already when the pixel shader fails to compile, and nothing
        // else would delete it.
        glDeleteShader(vertexShader);
        throw;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertexShader);
    glAttachShader(program, pixelShader);
    glLinkProgram(program);
    // GL only marks an attached shader for deletion and frees it together with the program.
    // Deleting both here therefore leaves the program as the sole thing to clean up, whether or
    // not it linked.
    glDeleteShader(vertexShader);
    glDeleteShader(pixelShader);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        glDeleteProgram(program);
        throw std::runtime_error(std::string("ink GL engine: programs do not link: ") + log);
    }
    return program;
}

// The block must sit in GL memory exactly as the library lays out its 48 bytes.
void checkConstantLayout(GLuint program, GLuint blockIndex) {
    GLint size = 0;
    glGetActiveUniformBlockiv(program, blockIndex, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
    const char* names[] = {"shaderVector", "idPlusOne", "edgeFactor", "colorA", "colorB"};
    // Byte offsets in the order of the names: idPlusOne at 8 follows two 4-byte values, and the
    // colours start at 16 and 32, ending at 48. The constants are uploaded as one run of bytes, so
    // a different layout would feed values to the wrong members.
    const GLint expected[] = {0, 8, 12, 16, 32};
    GLuint indices[5] = {};
    GLint offsets[5] = {};
    glGetUniformIndices(program, 5, names, indices);
    // Must come before the offset query, which GL rejects as a whole if one index is invalid.
    for (const GLuint index : indices) {
        if (index == GL_INVALID_INDEX) {
            throw std::runtime_error("ink GL engine: constant block member missing");
        }
    }
    glGetActiveUniformsiv(program, 5, indices, GL_UNIFORM_OFFSET, offsets);
    if (size != static_cast<GLint>(constantBlockSize) ||
        std::memcmp(offsets, expected, sizeof offsets) != 0) {
        throw std::runtime_error("ink GL engine: constant block layout differs from 48 bytes");
    }
}

}  // namespace

// Everything in the description is checked before the first GL object is made, so a refused
// description has nothing to clean up.
effect::effect(std::shared_ptr<device> owner, const effect2_description& description)
    : _device(std::move(owner)),
      _vertexProgram(&programOrThrow(description.vertexShaderFile, shader_stage::vertex)) {
    const shader_program& pixelProgram =
        programOrThrow(description.pixelShaderFile, shader_stage::pixel);
    if (!description.textureSlots.empty() || !description.samplerSlots.empty()) {
        throw std::invalid_argument("ink GL engine: the ink programs read no textures");
    }
    for (const constant_buffer_description& block : description.constantBuffers) {
        // _hasConstants doubles as the duplicate check: it is set after the first block, so a
        // second one is refused even if its name and size match.
        if (block.name != L"constants" || block.size != constantBlockSize || _hasConstants) {
            throw std::invalid_argument("ink GL engine: constant block \"" + narrow(block.name) +
                                        "\" of " + std::to_string(block.size) +
                                        " bytes (the programs have one, \"constants\", of 48)");
        }
        _hasConstants = true;
    }
    for (const state_description& state : description.states) {
        if (state.name != L"blend" || !_blends.empty()) {
            throw std::invalid_argument("ink GL engine: state block \"" + narrow(state.name) +
                                        "\" (the engine knows one, \"blend\")");
        }
        // _blends and _stateNames grow together, so an index found by name also selects the
        // interpreted block.
        _blends.push_back(interpretBlendImage(state.data));
        _stateNames.push_back(state.name);
    }
    // Leaves _stateNames empty while giving index 0 a valid entry, so drawing works without a
    // state block but applyState finds no name.
    if (_blends.empty()) {
        _blends.emplace_back();  // no blending, every channel written
    }

    _device->makeCurrent();
    _program = link(*_vertexProgram, pixelProgram);
    try {
        const GLuint blockIndex = glGetUniformBlockIndex(_program, "constants");
        if (blockIndex == GL_INVALID_INDEX) {
            throw std::runtime_error("ink GL engine: program without its constant block");
        }
        checkConstantLayout(_program, blockIndex);
        // Ties the block to binding point 0, the same point to which apply attaches the buffer.
        glUniformBlockBinding(_program, blockIndex, 0);
        _flipLocation = glGetUniformLocation(_program, flipUniformName);
        // Drops older errors, so that checkGl below reports only those from creating the buffer.
        clearGlErrors();
        glGenBuffers(1, &_constantBuffer);
        glBindBuffer(GL_UNIFORM_BUFFER, _constantBuffer);
        glBufferData(GL_UNIFORM_BUFFER, constantBlockSize, _constants.data(), GL_DYNAMIC_DRAW);
        checkGl("creating a constant buffer");
    } catch (...) {
        // The destructor does not run when a constructor throws, so both objects are deleted here.
        // A buffer name still 0 is ignored by GL.
        glDeleteBuffers(1, &_constantBuffer);
        glDeleteProgram(_program);
        throw;
    }
}

effect::~effect() {
    // The device holds only a plain pointer to the begun effect, which would dangle after this. It
    // comes before makeCurrent, whose failure returns early.
    if (_device->currentEffect() == this) {
        _device->end(this);
    }
    try {
        _device->makeCurrent();
    } catch (const std::exception&) {
        return;
    }
    glDeleteBuffers(1, &_constantBuffer);
    glDeleteProgram(_program);
}

// The program and buffer belong to this device's context, so their names would mean nothing, or
// something else, in another engine's.
void effect::requireEngine(const std::shared_ptr<iengine>& engine) const {
    if (deviceOf(engine.get()) != _device.get()) {
        throw std::invalid_argument("ink GL engine: effect used with another engine");
    }
}

// The engine is checked before anything changes. Blend choice, blend factor and sample mask go
// back to their defaults, so applyState must follow begin to have an effect; constants set earlier
// are kept.
void effect::begin(const std::shared_ptr<iengine>& engine, bool) {
    requireEngine(engine);
    _device->begin(this);
    _blendIndex = 0;
    _blendFactor = {1.0f, 1.0f, 1.0f, 1.0f};
    _sampleMask = codes::state::allSamples;
}

void effect::end(const std::shared_ptr<iengine>& engine, bool) {
    requireEngine(engine);
    _device->end(this);
}

// Copies the whole block at once, so `data` must point to that many readable bytes and may be
// reused afterwards. The upload waits for apply: of several calls between two draws, only the last
// one reaches GL.
void effect::setConstants(const std::wstring& name, const void* data, bool) {
    if (!_hasConstants || name != L"constants") {
        throw std::invalid_argument("ink GL engine: no constant block \"" + narrow(name) + "\"");
    }
    if (data == nullptr) {
        throw std::invalid_argument("ink GL engine: constants from an empty address");
    }
    std::memcpy(_constants.data(), data, _constants.size());
    _constantsDirty = true;
}

void effect::applyState(const std::wstring& name, const float* blendFactor,
                        std::uint32_t sampleMask, bool) {
    std::size_t index = 0;
    while (index < _stateNames.size() && _stateNames[index] != name) {
        ++index;
    }
    // An unknown name throws before any member is written, so the earlier selection stays in
    // force.
    if (index == _stateNames.size()) {
        throw std::invalid_argument("ink GL engine: no state block \"" + narrow(name) + "\"");
    }
    _blendIndex = index;
    // A non-null pointer must lead to four floats. A null one means a factor of 1 in every
    // channel, not the factor of the previous call.
    if (blendFactor != nullptr) {
        std::memcpy(_blendFactor.data(), blendFactor, sizeof _blendFactor);
    } else {
        _blendFactor = {1.0f, 1.0f, 1.0f, 1.0f};
    }
    _sampleMask = sampleMask;
}

// Length of the GLSL text in bytes, without its terminating zero. Together with
// getVertexShaderCode it describes the text itself, not a compiled form or a copy.
std::uint32_t effect::getVertexShaderCodeSize() {
    return static_cast<std::uint32_t>(std::strlen(_vertexProgram->source));
}

const void* effect::getVertexShaderCode() {
    return _vertexProgram->source;
}

// Called by the device's draw, once the context is current and the target bound. It sets every
// state it depends on in both directions, on or off, because a host or another effect may have
// changed it since the last draw.
void effect::apply(float flipY) {
    glUseProgram(_program);
    glBindBuffer(GL_UNIFORM_BUFFER, _constantBuffer);
    if (_constantsDirty) {
        // New storage rather than an update in place: a draw still queued may read the old one,
        // and updating it would wait for that draw.
        glBufferData(GL_UNIFORM_BUFFER, constantBlockSize, _constants.data(), GL_STREAM_DRAW);
        _constantsDirty = false;
    }
    // Binding to the generic target above does not attach the buffer to point 0, where the program
    // reads its block.
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, _constantBuffer);
    glUniform1f(_flipLocation, flipY);

    const blend_state& blend = currentBlend();
    if (blend.enable) {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(blend.sourceColor, blend.destinationColor, blend.sourceAlpha,
                            blend.destinationAlpha);
        glBlendEquationSeparate(blend.colorOperation, blend.alphaOperation);
        glBlendColor(_blendFactor[0], _blendFactor[1], _blendFactor[2], _blendFactor[3]);
    } else {
        glDisable(GL_BLEND);
    }
    // Set outside the blending branch, because the write mask also applies when blending is off.
    glColorMask(blend.writeRed, blend.writeGreen, blend.writeBlue, blend.writeAlpha);
    if (blend.alphaToCoverage) {
        glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    } else {
        glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    }
    // The mask is switched on only when it excludes samples. Word 0 covers samples 0 to 31, one
    // per bit.
    if (_sampleMask != codes::state::allSamples) {
        glEnable(GL_SAMPLE_MASK);
        glSampleMaski(0, _sampleMask);
    } else {
        glDisable(GL_SAMPLE_MASK);
    }
}

}  // namespace zarn::graphics::gl
