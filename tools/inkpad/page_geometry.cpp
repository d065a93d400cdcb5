/*
 * Box arithmetic in page units. inkBounds starts from the inverted area `nothing`, grows it over a
 * stroke's points and then widens it once by the largest value drawnHalfWidth gave.
 */
#include "tools/inkpad/page_geometry.h"

#include <algorithm>

namespace zarn::ink::inkpad {

namespace {

// The renderer's pressure floor (ink_renderer/renderer/geometry.h keeps the same rule).
constexpr float thinWidth = 0.089f;
constexpr float thinFloor = 0.1f;
constexpr float pressureFloor = 0.8f;

}  // namespace

// The comparisons are closed, so areas that share only an edge or a corner meet.
bool meets(const page_rect& a, const page_rect& b) {
    return a.x1 <= b.x2 && b.x1 <= a.x2 && a.y1 <= b.y2 && b.y1 <= a.y2;
}

page_rect unite(const page_rect& a, const page_rect& b) {
    return {std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2), std::max(a.y2, b.y2)};
}

// Negating the ordered test makes an area with a NaN corner count as empty too.
bool isEmpty(const page_rect& area) {
    return !(area.x1 <= area.x2 && area.y1 <= area.y2);
}

// Width 2 at pressure 0.5 is lifted to the floor: 2 * 0.8 = 1.6; at pressure 1.5 it gives 3.
float drawnHalfWidth(float width, float pressure) {
    const float floor = width > thinWidth ? pressureFloor : thinFloor;
    const float p = std::isfinite(pressure) ? pressure : 1.0f;
    return width * std::max(p, floor);
}

page_rect inkBounds(const host::ink_stroke& stroke) {
    page_rect bounds = nothing;
    float reach = 0.0f;
    for (const ink_point& p : stroke.points()->points()) {
        bounds.x1 = std::min(bounds.x1, p.x);
        bounds.y1 = std::min(bounds.y1, p.y);
        bounds.x2 = std::max(bounds.x2, p.x);
        bounds.y2 = std::max(bounds.y2, p.y);
        reach = std::max(reach, drawnHalfWidth(stroke.width(), p.pressure));
    }
    if (isEmpty(bounds)) {
        return nothing;
    }
    return {bounds.x1 - reach, bounds.y1 - reach, bounds.x2 + reach, bounds.y2 + reach};
}

}  // namespace zarn::ink::inkpad
