#include "engines/gl/effect.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "engines/gl/blend_mapping.h"
#include "engines/gl/device.h"
#include "engines/gl/shader_programs.h"

namespace zarn::graphics::gl {

namespace {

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
        throw std::runtime_error(std::string("ink GL engine: shader does not compile: ") + log);
    }
    return shader;
}

GLuint link(common::program_kind pixel, dialect spoken) {
    const GLuint vertexShader =
        compile(GL_VERTEX_SHADER, programSource(common::program_kind::vertex, spoken));
    GLuint pixelShader = 0;
    try {
        pixelShader = compile(GL_FRAGMENT_SHADER, programSource(pixel, spoken));
    } catch (...) {
        glDeleteShader(vertexShader);
        throw;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertexShader);
    glAttachShader(program, pixelShader);
    glLinkProgram(program);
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
    namespace block = common::constant_block;
    GLint size = 0;
    glGetActiveUniformBlockiv(program, blockIndex, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
    const char* names[] = {"shaderVector", "idPlusOne", "edgeFactor", "colorA", "colorB"};
    const GLint expected[] = {block::shaderVector, block::idPlusOne, block::edgeFactor,
                              block::colorA, block::colorB};
    GLuint indices[5] = {};
    GLint offsets[5] = {};
    glGetUniformIndices(program, 5, names, indices);
    for (const GLuint index : indices) {
        if (index == GL_INVALID_INDEX) {
            throw std::runtime_error("ink GL engine: constant block member missing");
        }
    }
    glGetActiveUniformsiv(program, 5, indices, GL_UNIFORM_OFFSET, offsets);
    if (size != static_cast<GLint>(block::size) ||
        std::memcmp(offsets, expected, sizeof offsets) != 0) {
        throw std::runtime_error("ink GL engine: constant block layout differs from 48 bytes");
    }
}

device& glDevice(common::device_core& core) {
    return static_cast<device&>(core);
}

}  // namespace

effect::effect(std::shared_ptr<common::device_core> owner, const effect2_description& description)
    : effect_core(std::move(owner), description) {
    gl::device& shared = glDevice(owningDevice());
    shared.makeCurrent();
    _program = link(pixelProgram(), shared.spoken());
    try {
        const GLuint blockIndex = glGetUniformBlockIndex(_program, constantBlockName);
        if (blockIndex == GL_INVALID_INDEX) {
            throw std::runtime_error("ink GL engine: program without its constant block");
        }
        checkConstantLayout(_program, blockIndex);
        glUniformBlockBinding(_program, blockIndex, 0);
        _flipLocation = glGetUniformLocation(_program, flipUniformName);
        clearGlErrors();
        glGenBuffers(1, &_constantBuffer);
        glBindBuffer(GL_UNIFORM_BUFFER, _constantBuffer);
        glBufferData(GL_UNIFORM_BUFFER, common::constant_block::size, constants().data(),
                     GL_DYNAMIC_DRAW);
        checkGl("creating a constant buffer");
    } catch (...) {
        glDeleteBuffers(1, &_constantBuffer);
        glDeleteProgram(_program);
        throw;
    }
}

effect::~effect() {
    try {
        glDevice(owningDevice()).makeCurrent();
    } catch (const std::exception&) {
        return;
    }
    glDeleteBuffers(1, &_constantBuffer);
    glDeleteProgram(_program);
}

void effect::apply(float flipY, bool coverageInAlpha) {
    glUseProgram(_program);
    glBindBuffer(GL_UNIFORM_BUFFER, _constantBuffer);
    if (takeConstantsChanged()) {
#if defined(__EMSCRIPTEN__)
        glBufferSubData(GL_UNIFORM_BUFFER, 0, common::constant_block::size, constants().data());
#else
        // New storage rather than an update in place: a draw still queued may read the old one,
        // and updating it would wait for that draw.
        glBufferData(GL_UNIFORM_BUFFER, common::constant_block::size, constants().data(),
                     GL_STREAM_DRAW);
#endif
    }
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, _constantBuffer);
    glUniform1f(_flipLocation, flipY);

    const common::blend_state& state = blend();
    const bool coverage = state.enable && coverageInAlpha;
    if (state.enable) {
        glEnable(GL_BLEND);
        GLenum sourceColor = gl::blendFactor(state.sourceColor);
        GLenum destinationColor = gl::blendFactor(state.destinationColor);
        GLenum colorEquation = blendEquation(state.colorOperation);
        if (coverage && state.colorOperation == common::blend_operation::minimum) {
            sourceColor = GL_ONE_MINUS_DST_ALPHA;
            destinationColor = GL_SRC_COLOR;
            colorEquation = GL_FUNC_ADD;
        }
        glBlendFuncSeparate(
            sourceColor, destinationColor, coverage ? GL_ONE : gl::blendFactor(state.sourceAlpha),
            coverage ? GL_ONE_MINUS_SRC_ALPHA : gl::blendFactor(state.destinationAlpha));
        glBlendEquationSeparate(colorEquation,
                                coverage ? GL_FUNC_ADD : blendEquation(state.alphaOperation));
        const auto& factor = effect_core::blendFactor();
        glBlendColor(factor[0], factor[1], factor[2], factor[3]);
    } else {
        glDisable(GL_BLEND);
    }
    namespace mask = codes::write_mask;
    glColorMask((state.writeMask & mask::red) != 0, (state.writeMask & mask::green) != 0,
                (state.writeMask & mask::blue) != 0,
                (state.writeMask & mask::alpha) != 0 || coverage);
    if (state.alphaToCoverage) {
        glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    } else {
        glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    }
#if !defined(__EMSCRIPTEN__)
    if (glDevice(owningDevice()).spoken() == dialect::desktop) {
        if (sampleMask() != codes::state::allSamples) {
            glEnable(GL_SAMPLE_MASK);
            glSampleMaski(0, sampleMask());
        } else {
            glDisable(GL_SAMPLE_MASK);
        }
    }
#endif
}

}  // namespace zarn::graphics::gl
