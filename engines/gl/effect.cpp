#include "engines/gl/effect.h"

#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "engines/gl/blend_mapping.h"
#include "engines/gl/device.h"
#include "engines/gl/shader_programs.h"

namespace zarn::graphics::gl {

GLuint compile(GLenum kind, const std::string& source, dialect spoken) {
    const GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    // A browser is asked once, whether the program links (its log holds the shaders'): each
    // question waits for the GPU process.
    if (spoken == dialect::web) {
        return shader;
    }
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

namespace {

// The program of the two shaders, its link asked for and not waited on.
GLuint startLink(GLuint vertexShader, common::program_kind pixel, dialect spoken) {
    const GLuint pixelShader = compile(GL_FRAGMENT_SHADER, programSource(pixel, spoken), spoken);
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertexShader);
    glAttachShader(program, pixelShader);
    glLinkProgram(program);
    glDetachShader(program, vertexShader);
    glDeleteShader(pixelShader);
    return program;
}

// Waits for the link; throws with GL's log when it failed, the program deleted.
void finishLink(GLuint program) {
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        glDeleteProgram(program);
        throw std::runtime_error(std::string("ink GL engine: programs do not link: ") + log);
    }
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
    // In a browser an effect that never draws (the ids effect, where hit testing is geometric)
    // is never compiled, and those that draw are finished when they first do: the first ink
    // waits for no more than it needs. The ballpen's link is asked for now (the GPU process works
    // on it while the page goes on; most first strokes are a pen's); the highlighter's is not,
    // since a GPU process that links one program at a time would hold the first draw for both.
    // Elsewhere a program that cannot be built is refused here.
    gl::device& shared = glDevice(owningDevice());
    if (shared.spoken() != dialect::web) {
        build();
    } else if (pixelProgram() == common::program_kind::ballpen) {
        shared.makeCurrent();
        _program = startLink(shared.vertexShader(), pixelProgram(), shared.spoken());
        // Sent to the GPU process now, not with the first draw's commands.
        glFlush();
    }
}

void effect::build() {
    if (_built) {
        return;
    }
    gl::device& shared = glDevice(owningDevice());
    shared.makeCurrent();
    shared.forgetState();
    if (_program == 0) {
        _program = startLink(shared.vertexShader(), pixelProgram(), shared.spoken());
    }
    const GLuint linking = std::exchange(_program, 0);
    finishLink(linking);
    _program = linking;
    try {
        const GLuint blockIndex = glGetUniformBlockIndex(_program, constantBlockName);
        if (blockIndex == GL_INVALID_INDEX) {
            throw std::runtime_error("ink GL engine: program without its constant block");
        }
        // std140 fixes the layout; a browser is asked no more than it must (each question waits
        // for the GPU process), and reports exhausted memory by losing the context.
        const bool web = shared.spoken() == dialect::web;
        if (!web) {
            checkConstantLayout(_program, blockIndex);
        }
        glUniformBlockBinding(_program, blockIndex, 0);
        _flipLocation = glGetUniformLocation(_program, flipUniformName);
        _premultipliedLocation = glGetUniformLocation(_program, premultipliedUniformName);
        if (!web) {
            clearGlErrors();
        }
        glGenBuffers(1, &_constantBuffer);
        glBindBuffer(GL_UNIFORM_BUFFER, _constantBuffer);
        glBufferData(GL_UNIFORM_BUFFER, common::constant_block::size, constants().data(),
                     GL_DYNAMIC_DRAW);
        if (!web) {
            checkGl("creating a constant buffer");
        }
    } catch (...) {
        glDeleteBuffers(1, &_constantBuffer);
        glDeleteProgram(_program);
        _constantBuffer = 0;
        _program = 0;
        throw;
    }
    _built = true;
    // A new buffer holds the constants as they are: nothing is waiting to be sent.
    takeConstantsChanged();
}

effect::~effect() {
    try {
        glDevice(owningDevice()).makeCurrent();
    } catch (const std::exception&) {
        return;
    }
    if (_program == 0) {
        return;
    }
    // A later effect may take this one's address and its program's name.
    glDevice(owningDevice()).forgetState();
    glDeleteBuffers(1, &_constantBuffer);
    glDeleteProgram(_program);
}

std::span<const effect::pass> effect::passes(bool coverageInAlpha) const {
    static constexpr pass asGiven[] = {pass::asGiven};
    static constexpr pass coverage[] = {pass::coverage};
    static constexpr pass minimum[] = {pass::minimumOverInk, pass::colourOverNothing};
    const common::blend_state& state = blend();
    if (!coverageInAlpha || !state.enable) {
        return asGiven;
    }
    return state.colorOperation == common::blend_operation::minimum
               ? std::span<const pass>(minimum)
               : std::span<const pass>(coverage);
}

void effect::sendConstants() {
    build();
    if (!takeConstantsChanged()) {
        return;
    }
    glBindBuffer(GL_UNIFORM_BUFFER, _constantBuffer);
#if defined(__EMSCRIPTEN__)
    glBufferSubData(GL_UNIFORM_BUFFER, 0, common::constant_block::size, constants().data());
#else
    // New storage rather than an update in place: a draw still queued may read the old one, and
    // updating it would wait for that draw.
    glBufferData(GL_UNIFORM_BUFFER, common::constant_block::size, constants().data(),
                 GL_STREAM_DRAW);
#endif
}

void effect::bind(float flipY, pass drawing) {
    build();
    glUseProgram(_program);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, _constantBuffer);
    glUniform1f(_flipLocation, flipY);
    // The highlighter's premultiplied colour, for the pass over what nothing covers yet.
    glUniform1f(_premultipliedLocation, drawing == pass::colourOverNothing ? 1.0f : 0.0f);

    const common::blend_state& state = blend();
    namespace mask = codes::write_mask;
    bool writeAlpha = (state.writeMask & mask::alpha) != 0;
    if (!state.enable) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        switch (drawing) {
            case pass::asGiven:
                glBlendFuncSeparate(
                    gl::blendFactor(state.sourceColor), gl::blendFactor(state.destinationColor),
                    gl::blendFactor(state.sourceAlpha), gl::blendFactor(state.destinationAlpha));
                glBlendEquationSeparate(blendEquation(state.colorOperation),
                                        blendEquation(state.alphaOperation));
                break;
            case pass::coverage:
                // Colour as given; alpha accumulates coverage, as premultiplied "over" does.
                glBlendFuncSeparate(gl::blendFactor(state.sourceColor),
                                    gl::blendFactor(state.destinationColor), GL_ONE,
                                    GL_ONE_MINUS_SRC_ALPHA);
                glBlendEquationSeparate(blendEquation(state.colorOperation), GL_FUNC_ADD);
                writeAlpha = true;
                break;
            case pass::minimumOverInk:
                // The minimum as given over what is drawn; over what is not (all zero) it leaves
                // zero, which the next pass fills. Alpha is the next pass's to write.
                glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
                glBlendEquationSeparate(GL_MIN, GL_FUNC_ADD);
                writeAlpha = false;
                break;
            case pass::colourOverNothing:
                // The premultiplied colour where the target is transparent, in proportion.
                glBlendFuncSeparate(GL_ONE_MINUS_DST_ALPHA, GL_ONE, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
                glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
                writeAlpha = true;
                break;
        }
        const auto& factor = effect_core::blendFactor();
        glBlendColor(factor[0], factor[1], factor[2], factor[3]);
    }
    glColorMask((state.writeMask & mask::red) != 0, (state.writeMask & mask::green) != 0,
                (state.writeMask & mask::blue) != 0, writeAlpha);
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
