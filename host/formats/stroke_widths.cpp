/*
 * Turns a list of half widths into one stroke width and a pressure for each point, since a stroke
 * has a single width to set.
 */
#include "host/formats/stroke_widths.h"

#include <algorithm>
#include <stdexcept>

namespace zarn::ink::host {

namespace {

// The widest point may be this many times the narrowest.
constexpr float maxWidthRatio = 100.0f;

}  // namespace

float applyPointHalfWidths(std::vector<ink_point>& points, const std::vector<float>& halfWidths) {
    if (halfWidths.size() != points.size()) {
        throw std::invalid_argument("applyPointHalfWidths: one width per point");
    }
    if (halfWidths.empty()) {
        return 0.0f;
    }
    const auto [least, most] = std::minmax_element(halfWidths.begin(), halfWidths.end());
    if (!(*most > 0.0f)) {
        return 0.0f;
    }
    // For half widths 1 and 4 the width becomes 1 / 0.8 = 1.25 and the pressures 0.8 and 3.2.
    const float narrowest = std::max(*least, *most / maxWidthRatio);
    const float width = narrowest / pressureFloor;
    for (std::size_t i = 0; i < points.size(); ++i) {
        points[i].pressure = std::max(halfWidths[i] / width, pressureFloor);
    }
    return width;
}

}  // namespace zarn::ink::host
