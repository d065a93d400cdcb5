#pragma once

// The blend state (engines/common/blend_state.h, already checked) in GL's terms.

#include "engines/common/blend_state.h"
#include "engines/gl/dialect.h"

namespace zarn::graphics::gl {

GLenum blendFactor(common::blend_factor factor);
GLenum blendEquation(common::blend_operation operation);

}  // namespace zarn::graphics::gl
