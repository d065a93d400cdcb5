#pragma once

// The programs built into the engine are C++ (rasterizer.cpp): the common table of programs
// (engines/common/programs.h) names them.

#include "engines/common/programs.h"

namespace zarn::graphics::cpu {

using common::program_kind;

}  // namespace zarn::graphics::cpu
