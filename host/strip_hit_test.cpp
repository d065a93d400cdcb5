/*
 * Finds strokes by testing the triangles of each block against the rectangle on separating axes.
 * The public functions check data and area once, then pass the blocks singly to testBlock. The id
 * map is both result and memory: a stroke already in it is not tested again, so several queries
 * can gather into one map.
 */
#include "host/strip_hit_test.h"
#include "ink_renderer/ink_data/ink_data.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zarn::ink::host {

namespace {

// Floats are widened to double before any subtraction, so that differences and products lose less
// to rounding.
struct point2 {
    double x, y;
};

// Whether the projections of the triangle and of the rectangle onto the axis (nx, ny) overlap.
bool overlapsOn(const std::array<point2, 3>& t, const hit_area& a, double nx, double ny) {
    const double p0 = t[0].x * nx + t[0].y * ny;
    const double p1 = t[1].x * nx + t[1].y * ny;
    const double p2 = t[2].x * nx + t[2].y * ny;
    const double low = std::min({p0, p1, p2});
    const double high = std::max({p0, p1, p2});
    // The rectangle's projection: its centre's, give or take its half extents.
    const double cx = (a.left + a.right) / 2.0, cy = (a.top + a.bottom) / 2.0;
    const double hx = (a.right - a.left) / 2.0, hy = (a.bottom - a.top) / 2.0;
    const double centre = cx * nx + cy * ny;
    // Absolute values pick the corner furthest along the axis: half extents 2 and 1 on the axis
    // (3, -4) reach 6 + 4 = 10. The axis needs no unit length, as both projections scale with it.
    const double reach = hx * std::fabs(nx) + hy * std::fabs(ny);
    // Strict comparisons let shapes that merely touch count as overlapping, as a closed rectangle
    // requires.
    return !(high < centre - reach || low > centre + reach);
}

// Two convex shapes are apart exactly when the normal of some edge separates them. The rectangle
// has two such directions and the triangle three, so passing all five proves a shared point, even
// when one shape lies wholly inside the other.
bool triangleMeetsArea(const std::array<point2, 3>& t, const hit_area& a) {
    // The rectangle's own axes: the bounding boxes must overlap.
    if (!overlapsOn(t, a, 1.0, 0.0) || !overlapsOn(t, a, 0.0, 1.0)) {
        return false;
    }
    // The triangle's edge normals.
    for (int i = 0; i < 3; ++i) {
        const point2& p = t[i];
        const point2& q = t[(i + 1) % 3];
        // The edge turned by a right angle: from (0, 0) to (4, 2) the axis is (2, -4), and 4 * 2 -
        // 2 * 4 = 0.
        if (!overlapsOn(t, a, q.y - p.y, p.x - q.x)) {
            return false;
        }
    }
    return true;
}

// Enters the block's stroke when a triangle of its strip shares a point with the area.
void testBlock(const ink_data::ink_block& block, const ink_data::vertex_vector& vertices,
               const hit_area& area, std::map<unsigned int, bool>& ids) {
    // The block does not keep its stroke alive; the locked pointer does so until this function
    // returns.
    auto stroke = block.stroke.lock();
    if (!stroke || block.count < 3 || std::size_t{block.start} + block.count > vertices.size()) {
        return;
    }
    const unsigned int id = stroke->getId();
    if (ids.count(id) != 0) {
        return;  // found already, by this stroke's earlier block or another query
    }
    // Five vertices give the triangles starting at 0, 1 and 2.
    for (std::uint32_t i = 0; i + 2 < block.count; ++i) {
        std::array<point2, 3> t;
        bool finite = true;
        for (std::uint32_t k = 0; k < 3; ++k) {
            const ink_data::ink_vertex& v = vertices[std::size_t{block.start} + i + k];
            t[k] = {v.x, v.y};
            finite = finite && std::isfinite(v.x) && std::isfinite(v.y);
        }
        // The cross product of two sides: (0, 0), (2, 0), (0, 3) give 6. Its sign is the winding,
        // which alternates along a strip, so only zero matters.
        const double twiceArea =
            (t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (t[1].y - t[0].y);
        if (!finite || twiceArea == 0.0) {
            continue;
        }
        if (triangleMeetsArea(t, area)) {
            ids[id] = true;
            return;
        }
    }
}

bool searchable(const ink_data& data, const hit_area& area) {
    // A NaN side fails these comparisons, so such an area finds nothing; equal sides pass and test
    // a line or a point.
    return data.blocks && data.vertices && area.left <= area.right && area.top <= area.bottom;
}

}  // namespace

void findStrokesInArea(const ink_data& data, const hit_area& area,
                       std::map<unsigned int, bool>& ids) {
    if (!searchable(data, area)) {
        return;
    }
    for (const ink_data::ink_block& block : *data.blocks) {
        testBlock(block, *data.vertices, area, ids);
    }
}

void findStrokesInArea(const iink_data& data, const hit_area& area,
                       std::map<unsigned int, bool>& ids) {
    findStrokesInArea(static_cast<const ink_data&>(data), area, ids);
}

void findStrokesInArea(const iink_data& data, std::span<const std::uint32_t> blocks,
                       const hit_area& area, std::map<unsigned int, bool>& ids) {
    const auto& record = static_cast<const ink_data&>(data);
    if (!searchable(record, area)) {
        return;
    }
    for (const std::uint32_t index : blocks) {
        // An index listed twice does no harm: the second visit finds the id entered or repeats the
        // same miss.
        if (index < record.blocks->size()) {
            testBlock((*record.blocks)[index], *record.vertices, area, ids);
        }
    }
}

}  // namespace zarn::ink::host
