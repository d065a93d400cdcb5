#pragma once

#include <memory>
#include <span>
#include <string>

#include "engines/common/effect_core.h"
#include "engines/gl/dialect.h"

namespace zarn::graphics::gl {

// A compiled shader of `kind`; throws std::runtime_error with GL's log when it does not compile
// (in the WebGL dialect the program's link says so instead).
GLuint compile(GLenum kind, const std::string& source, dialect spoken);

// An effect (engines/common/effect_core.h) with its GL objects: the linked programs for the
// context's dialect and the buffer of its constant block.
class effect final : public common::effect_core {
public:
    // Throws as effect_core, and std::runtime_error when the programs do not compile or link
    // (in the WebGL dialect, where programs are built at their first draw, that draw throws).
    effect(std::shared_ptr<common::device_core> owner, const effect2_description& description);
    ~effect() override;

    // How a draw blends: as the blend state says, or, for a target that is transparent where
    // nothing is drawn (igl_layers::setCoverageInAlpha), with its coverage in alpha. A blend
    // by minimum then takes two passes: the minimum over what is drawn, then the premultiplied
    // colour over what is not.
    enum class pass { asGiven, coverage, minimumOverInk, colourOverNothing };
    // The passes of a draw with this effect.
    std::span<const pass> passes(bool coverageInAlpha) const;

    // Makes the program, its blend state and its uniforms current in GL for `drawing`; `flipY`
    // -1 for the engine's targets (row 0 at the top), 1 for the host's framebuffer.
    void bind(float flipY, pass drawing);
    // Sends the constant block to GL if it changed since it was last sent.
    void sendConstants();

private:
    // Compiles and links the programs (or finishes a link begun) and makes the constant buffer,
    // once.
    void build();

    GLuint _program = 0;  // linked, or being linked until built
    bool _built = false;
    GLuint _constantBuffer = 0;
    GLint _flipLocation = -1;
    GLint _premultipliedLocation = -1;
};

}  // namespace zarn::graphics::gl
