#pragma once

#include <cstdint>

namespace zarn::graphics::common {

// A rectangle of whole pixels, half-open: left <= x < right, top <= y < bottom, row 0 at the top.
struct pixel_box {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    bool empty() const { return left >= right || top >= bottom; }
    bool operator==(const pixel_box&) const = default;
};

}  // namespace zarn::graphics::common
