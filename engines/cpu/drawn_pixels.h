#pragma once

// The pixels of a CPU engine's colour target read in place, for the project's own tools (not
// part of the engine's public header, whose ABI is kept).

#include <cstdint>
#include <memory>

#include "engines/cpu/cpu_engine.h"

namespace zarn::graphics::cpu {

// The pixels of `target`, a colour target of `engine`'s createColorTarget: rows top first, each
// pixel's bytes red, green, blue, alpha, as readPixels gives them, without the copy (queued work
// for it is drawn first). Good until the target is drawn into, cleared or freed. Throws
// std::invalid_argument for any other surface or engine.
const std::uint8_t* drawnPixels(icpu_engine& engine, const std::shared_ptr<isurface>& target);

}  // namespace zarn::graphics::cpu
