#pragma once

#include <cfloat>
#include <cstdint>
#include <vector>

#include "ink_renderer/ink_data/ink_data.h"
#include "ink_renderer/ink_renderer.h"

namespace zarn::ink {

// Bounds that hold no vertex yet: inverted at the float limits, so that the first vertex written
// sets every side.
inline constexpr rectangle kEmptyBounds{FLT_MAX, -FLT_MAX, -FLT_MAX, FLT_MAX};

// The end of the last block, the number of vertices in use; in 64 bits, since blocks that do
// not come from this library may end beyond the 32-bit range.
inline std::uint64_t usedVertices(const std::vector<ink_data::ink_block>& blocks) {
    if (blocks.empty()) {
        return 0;
    }
    return std::uint64_t{blocks.back().start} + blocks.back().count;
}

}  // namespace zarn::ink
