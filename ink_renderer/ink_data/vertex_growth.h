#pragma once

#include <cstdint>
#include <limits>
#include <stdexcept>

namespace zarn::ink {

// The largest vertex store: every vertex index must fit an unsigned 32-bit integer.
inline constexpr std::uint64_t kMaxVertexCount = std::numeric_limits<std::uint32_t>::max();

// The size a vertex store grows to: (percent + 100) * base / 100, computed without wrapping,
// never below `minimum` and never above kMaxVertexCount. Throws std::length_error when `minimum`
// itself exceeds kMaxVertexCount.
inline std::uint32_t grownVertexCount(std::uint64_t base, std::uint64_t minimum,
                                      std::uint32_t percent) {
    if (minimum > kMaxVertexCount) {
        throw std::length_error("vertex store would exceed 2^32 - 1 vertices");
    }
    // base <= 2^33 and percent + 100 < 2^33, so the product fits 64 bits.
    const std::uint64_t grown = (std::uint64_t{percent} + 100u) * base / 100u;
    std::uint64_t size = grown < minimum ? minimum : grown;
    if (size > kMaxVertexCount) {
        size = kMaxVertexCount;
    }
    return static_cast<std::uint32_t>(size);
}

}  // namespace zarn::ink
