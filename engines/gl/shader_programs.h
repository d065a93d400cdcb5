#pragma once

// The GLSL programs built into the engine, one body per program of the common table
// (engines/common/programs.h), written once for every dialect: the header (shaderHeader) is put
// in front when a program is compiled.

#include <string>

#include "engines/common/programs.h"
#include "engines/gl/dialect.h"

namespace zarn::graphics::gl {

// The full text of `program` for `spoken`.
std::string programSource(common::program_kind program, dialect spoken);

// The uniform that flips clip-space y for off-screen targets (row 0 at the top).
inline constexpr const char* flipUniformName = "inkFlipY";
// The uniform that makes the highlighter write its colour premultiplied by its coverage.
inline constexpr const char* premultipliedUniformName = "inkPremultiplied";
// The constant block as the programs declare it.
inline constexpr const char* constantBlockName = "constants";

}  // namespace zarn::graphics::gl
