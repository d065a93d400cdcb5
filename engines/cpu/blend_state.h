#pragma once

// The blend of render-target entry 0 of the "blend" state block (engines/common/blend_state.h
// reads the block), computed in single precision.

#include <array>
#include <cstdint>

#include "engines/common/blend_state.h"

namespace zarn::graphics::cpu {

using common::blend_factor;
using common::blend_operation;
using common::blend_state;

using color = std::array<float, 4>;

// What blending `source` over `destination` with `state` and the blend factor `constant` gives,
// in single precision, before the write mask. For RGBA8 targets the caller clamps the source and
// the blend factor to [0, 1] first and the result after.
color blend(const blend_state& state, const color& source, const color& destination,
            const color& constant);

}  // namespace zarn::graphics::cpu
