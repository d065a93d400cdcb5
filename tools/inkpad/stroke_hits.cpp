/*
 * Finds strokes by measuring distances to the straight segments between their points. Both queries
 * walk each stroke with anySegment(), which hands over a segment and the half width of its ink and
 * stops at the first hit. The eraser query compares segmentDistance() with its radius plus that
 * half width. The rectangle query tests the segment's ends first and then its distance to the four
 * sides.
 */
#include "tools/inkpad/stroke_hits.h"

#include <algorithm>
#include <cmath>

namespace zarn::ink::inkpad {

namespace {

constexpr float thinnestShare = 0.1f;

// Projects the point onto the line and clamps the result to the segment. For (5, 3) and the
// segment (0, 0) to (4, 0), t is 20 / 16, clamped to 1, so the distance is measured to (4, 0):
// about 3.16. A segment of no length keeps t at 0 and measures to its one point.
float pointSegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
    const float dx = bx - ax, dy = by - ay;
    const float length2 = dx * dx + dy * dy;
    float t = length2 > 0.0f ? ((px - ax) * dx + (py - ay) * dy) / length2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// The sign tells on which side of the line a-b the point c lies; zero means on the line.
float cross(float ax, float ay, float bx, float by, float cx, float cy) {
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

float halfWidthAt(host::ink_stroke& stroke, const ink_point& p) {
    // A pressure that is NaN or infinite counts as full pressure, which keeps the reach
    // comparable.
    const float pressure = std::isfinite(p.pressure) ? p.pressure : 1.0f;
    return stroke.getWidth() * std::max(pressure, thinnestShare);
}

// Calls `near(a, b, reach)` for each segment of the stroke (a dot is a segment of one point)
// with the ink's half width there, until it returns true.
template <typename Near>
bool anySegment(host::ink_stroke& stroke, Near near) {
    const auto& points = stroke.points()->points();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const ink_point& a = points[i];
        const ink_point& b = i + 1 < points.size() ? points[i + 1] : a;
        // A single point passes as the segment a-a, while the last of several points starts no
        // segment. A stroke without points never calls `near`.
        if (i + 1 == points.size() && i > 0) {
            break;  // the last point ended the segment before
        }
        // The wider end counts for the whole segment, so a tapering one is tested as if it did not
        // taper.
        const float reach = std::max(halfWidthAt(stroke, a), halfWidthAt(stroke, b));
        if (near(a, b, reach)) {
            return true;
        }
    }
    return false;
}

}  // namespace

float segmentDistance(float ax, float ay, float bx, float by, float cx, float cy, float dx,
                      float dy) {
    const float d1 = cross(ax, ay, bx, by, cx, cy);
    const float d2 = cross(ax, ay, bx, by, dx, dy);
    const float d3 = cross(cx, cy, dx, dy, ax, ay);
    const float d4 = cross(cx, cy, dx, dy, bx, by);
    // The signs must differ strictly. Segments that only touch or lie on one line fall through to
    // the distances below, which come to 0 there because an end of one lies on the other.
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) {
        return 0.0f;
    }
    // Where segments do not cross, the shortest way between them starts at one of the four ends.
    return std::min({pointSegmentDistance(ax, ay, cx, cy, dx, dy),
                     pointSegmentDistance(bx, by, cx, cy, dx, dy),
                     pointSegmentDistance(cx, cy, ax, ay, bx, by),
                     pointSegmentDistance(dx, dy, ax, ay, bx, by)});
}

std::set<std::uint32_t> strokesNearSegment(const std::vector<stroke_ptr>& strokes, float x1,
                                           float y1, float x2, float y2, float radius) {
    std::set<std::uint32_t> found;
    for (const stroke_ptr& stroke : strokes) {
        if (anySegment(*stroke, [&](const ink_point& a, const ink_point& b, float reach) {
                return segmentDistance(x1, y1, x2, y2, a.x, a.y, b.x, b.y) <= radius + reach;
            })) {
            found.insert(stroke->getId());
        }
    }
    return found;
}

std::set<std::uint32_t> strokesInRect(const std::vector<stroke_ptr>& strokes, page_rect area) {
    // A drag may run in any direction, so the corners are sorted before the comparisons.
    const float left = std::min(area.x1, area.x2), right = std::max(area.x1, area.x2);
    const float top = std::min(area.y1, area.y2), bottom = std::max(area.y1, area.y2);
    std::set<std::uint32_t> found;
    for (const stroke_ptr& stroke : strokes) {
        if (anySegment(*stroke, [&](const ink_point& a, const ink_point& b, float reach) {
                auto inside = [&](const ink_point& p) {
                    return p.x >= left - reach && p.x <= right + reach && p.y >= top - reach &&
                           p.y <= bottom + reach;
                };
                if (inside(a) || inside(b)) {
                    return true;
                }
                // A segment that crosses the rectangle with both ends outside it.
                return std::min({segmentDistance(a.x, a.y, b.x, b.y, left, top, right, top),
                                 segmentDistance(a.x, a.y, b.x, b.y, right, top, right, bottom),
                                 segmentDistance(a.x, a.y, b.x, b.y, left, bottom, right, bottom),
                                 segmentDistance(a.x, a.y, b.x, b.y, left, top, left, bottom)}) <=
                       reach;
            })) {
            found.insert(stroke->getId());
        }
    }
    return found;
}

}  // namespace zarn::ink::inkpad
