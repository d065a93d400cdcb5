/*
 * Finds the strokes that a swept segment, a rectangle or a lasso takes in. Each search goes
 * through collect, which passes over strokes by their bounds and runs the exact test on the rest.
 * The segment and rectangle tests walk the stroke's segments and allow for the ink's half width;
 * the lasso test looks at the sample points alone.
 */
#include "tools/inkpad/stroke_hits.h"

#include <algorithm>
#include <cmath>

namespace zarn::ink::inkpad {

namespace {

float cross(float ax, float ay, float bx, float by, float cx, float cy) {
    // The sign tells on which side of the line from a to b the point c lies, and 0 means on it: a
    // (0, 0), b (1, 0), c (0, 1) gives 1.
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

// Calls `near(a, b, reach)` for each segment of the stroke (a dot is a segment of one point)
// with the ink's half width there, until it returns true.
template <typename Near>
bool anySegment(const host::ink_stroke& stroke, Near near) {
    const auto& points = stroke.points()->points();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const ink_point& a = points[i];
        const ink_point& b = i + 1 < points.size() ? points[i + 1] : a;
        if (i + 1 == points.size() && i > 0) {
            break;  // the last point ended the segment before
        }
        // The wider end counts for the whole segment, so a tapering one is hit slightly beyond its
        // thin end.
        const float reach = std::max(drawnHalfWidth(stroke.width(), a.pressure),
                                     drawnHalfWidth(stroke.width(), b.pressure));
        if (near(a, b, reach)) {
            return true;
        }
    }
    return false;
}

// Calls `test(stroke)` for the strokes whose area meets `reach`, collecting the ids it accepts.
template <typename Test>
std::set<std::uint32_t> collect(page_strokes page, const page_rect& reach, Test test) {
    std::set<std::uint32_t> found;
    for (std::size_t i = 0; i < page.strokes.size(); ++i) {
        // A stroke without an entry in the bounds is not skipped but tested in full.
        if (i < page.bounds.size() && !meets(page.bounds[i], reach)) {
            continue;
        }
        if (test(*page.strokes[i])) {
            found.insert(page.strokes[i]->getId());
        }
    }
    return found;
}

}  // namespace

float pointSegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
    const float dx = bx - ax, dy = by - ay;
    const float length2 = dx * dx + dy * dy;
    // A segment of no length would divide by zero; t = 0 measures to its single point.
    float t = length2 > 0.0f ? ((px - ax) * dx + (py - ay) * dy) / length2 : 0.0f;
    // Keeps the nearest point on the segment: for (5, 3) and the segment (0, 0) to (4, 0), t is
    // 1.25, becomes 1, and the distance is about 3.16 to the end instead of 3 to the line.
    t = std::clamp(t, 0.0f, 1.0f);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

float segmentDistance(float ax, float ay, float bx, float by, float cx, float cy, float dx,
                      float dy) {
    const float d1 = cross(ax, ay, bx, by, cx, cy);
    const float d2 = cross(ax, ay, bx, by, dx, dy);
    const float d3 = cross(cx, cy, dx, dy, ax, ay);
    const float d4 = cross(cx, cy, dx, dy, bx, by);
    // Each segment's ends must lie strictly on opposite sides of the other. Touching and collinear
    // segments give a 0 here and fall through to the end distances.
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) {
        return 0.0f;
    }
    // Segments that do not cross are closest at an end of one of them, so four point distances are
    // enough.
    return std::min({pointSegmentDistance(ax, ay, cx, cy, dx, dy),
                     pointSegmentDistance(bx, by, cx, cy, dx, dy),
                     pointSegmentDistance(cx, cy, ax, ay, bx, by),
                     pointSegmentDistance(dx, dy, ax, ay, bx, by)});
}

std::set<std::uint32_t> strokesNearSegment(page_strokes page, float x1, float y1, float x2,
                                           float y2, float radius) {
    const page_rect reach{std::min(x1, x2) - radius, std::min(y1, y2) - radius,
                          std::max(x1, x2) + radius, std::max(y1, y2) + radius};
    return collect(page, reach, [&](const host::ink_stroke& stroke) {
        return anySegment(stroke, [&](const ink_point& a, const ink_point& b, float half) {
            // Both widths count: with radius 5 and half width 2, centre lines up to 7 apart are a
            // hit.
            return segmentDistance(x1, y1, x2, y2, a.x, a.y, b.x, b.y) <= radius + half;
        });
    });
}

std::set<std::uint32_t> strokesInRect(page_strokes page, page_rect area) {
    // The corners may come in either order, as when a drag goes up or to the left.
    const float left = std::min(area.x1, area.x2), right = std::max(area.x1, area.x2);
    const float top = std::min(area.y1, area.y2), bottom = std::max(area.y1, area.y2);
    return collect(page, {left, top, right, bottom}, [&](const host::ink_stroke& stroke) {
        return anySegment(stroke, [&](const ink_point& a, const ink_point& b, float half) {
            auto inside = [&](const ink_point& p) {
                return p.x >= left - half && p.x <= right + half && p.y >= top - half &&
                       p.y <= bottom + half;
            };
            // Needed besides the side distances below, since a segment deep inside the rectangle
            // is far from all four sides.
            if (inside(a) || inside(b)) {
                return true;
            }
            // A segment that crosses the rectangle with both ends outside it.
            return std::min({segmentDistance(a.x, a.y, b.x, b.y, left, top, right, top),
                             segmentDistance(a.x, a.y, b.x, b.y, right, top, right, bottom),
                             segmentDistance(a.x, a.y, b.x, b.y, left, bottom, right, bottom),
                             segmentDistance(a.x, a.y, b.x, b.y, left, top, left, bottom)}) <= half;
        });
    });
}

bool insidePolygon(const std::vector<page_point>& polygon, float x, float y) {
    bool inside = false;
    // j trails i by one and starts at the last point, which closes the outline. For an empty
    // polygon j wraps round, but the loop does not run.
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const page_point& a = polygon[i];
        const page_point& b = polygon[j];
        // Counts the edges crossed by a ray towards larger x; an odd count means inside. Testing
        // one end with > and the other with its opposite counts a corner at the ray's height once
        // where the outline passes through, and it keeps level edges away from the division.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) {
            inside = !inside;
        }
    }
    return inside;
}

std::set<std::uint32_t> strokesInLasso(page_strokes page, const std::vector<page_point>& lasso) {
    // Fewer than three points enclose nothing.
    if (lasso.size() < 3) {
        return {};
    }
    page_rect reach = nothing;
    for (const page_point& p : lasso) {
        reach = unite(reach, {p.x, p.y, p.x, p.y});
    }
    return collect(page, reach, [&](const host::ink_stroke& stroke) {
        const auto& points = stroke.points()->points();
        std::size_t inside = 0;
        for (const ink_point& p : points) {
            inside += insidePolygon(lasso, p.x, p.y) ? 1u : 0u;
        }
        // At least half of the points must be inside: 2 of 4 selects the stroke, 2 of 5 does not.
        // A stroke without points would pass as 0 >= 0, hence the first check.
        return !points.empty() && 2 * inside >= points.size();
    });
}

}  // namespace zarn::ink::inkpad
