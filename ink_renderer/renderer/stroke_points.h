#pragma once

// Access to a stroke's points for the tessellations and intake.

#include <cstdint>
#include <memory>
#include <stdexcept>

#include "ink_renderer/ink_renderer.h"

namespace zarn::ink {

// The point list of `stroke`; a host that hands out no list breaks its contract, which must not
// become a null dereference.
inline std::shared_ptr<iink_point_list> pointsOf(iink_stroke& stroke) {
    auto points = stroke.getPoints();
    if (!points) {
        throw std::invalid_argument("stroke without a point list");
    }
    return points;
}

// A copy of point `index`, which is checked against `count` (the list's size) so that the host
// is never asked for an index it does not hold.
inline ink_point pointAt(iink_point_list& points, std::uint32_t count, std::uint32_t index) {
    if (index >= count) {
        throw std::out_of_range("point index beyond the stroke's points");
    }
    return points.at(index);
}

inline float2 positionOf(const ink_point& p) {
    return float2{p.x, p.y};
}

}  // namespace zarn::ink
