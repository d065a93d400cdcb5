#pragma once

#include <memory>

#include "engines/common/effect_core.h"
#include "engines/gl/dialect.h"

namespace zarn::graphics::gl {

// An effect (engines/common/effect_core.h) with its GL objects: the linked programs for the
// context's dialect and the buffer of its constant block.
class effect final : public common::effect_core {
public:
    // Throws as effect_core, and std::runtime_error when the programs do not compile or link.
    effect(std::shared_ptr<common::device_core> owner, const effect2_description& description);
    ~effect() override;

    // Makes the program, its constants and its blend state current in GL; `flipY` -1 for the
    // engine's targets (row 0 at the top), 1 for the host's framebuffer.
    void apply(float flipY, bool coverageInAlpha);

private:
    GLuint _program = 0;
    GLuint _constantBuffer = 0;
    GLint _flipLocation = -1;
};

}  // namespace zarn::graphics::gl
