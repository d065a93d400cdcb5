#pragma once

// The stroke primitives both tessellations build from: the side pair (two outline vertices across
// the stroke) and the dot (a disc around a point, the caps and joins). Each can write its
// vertices or, bounds only, take them into the bounds without writing them.

#include <cmath>
#include <cstdint>

#include "ink_renderer/renderer/force_inline.h"
#include "ink_renderer/renderer/geometry.h"
#include "ink_renderer/renderer/vertex_lanes.h"
#include "ink_renderer/renderer/vertex_writer.h"

namespace zarn::ink {

// A side pair's first vertex lies on the outline at edge 2, its second at edge 0; a dot's centre
// lies on the centre line (edge 1) and its rim on the outline (edge 0).
inline constexpr float kEdgeOutlineFirst = 2.0f;
inline constexpr float kEdgeOutlineSecond = 0.0f;
inline constexpr float kEdgeCentre = 1.0f;
inline constexpr float kEdgeRim = 0.0f;

// What the primitives take from the host, asked once for a run of them.
struct primitive_values {
    float width = 1.0f;
    float floor = geometry::kPressureFloor;
    std::uint32_t segments = 0;
    geometry::rotation rimStep;

    float halfWidth(const ink_point& p) const { return halfWidth(p.pressure); }
    float halfWidth(float pressure) const { return geometry::halfWidth(width, floor, pressure); }
};

// The vertices a dot of `segments` segments writes: a centre and a rim vertex per rim position,
// and the closing side pair.
inline std::uint64_t dotVertexCount(std::uint32_t segments) {
    return 2u * (std::uint64_t{segments} + 1u) + 2u;
}

// Whether every vertex of a dot of half width h at p already lies inside the bounds, so that none
// of them can widen them (the comparisons are strict: a vertex on the bounds changes nothing).
// The reach covers the rim's rounding: the first rim vector is at most h (1 + 5e) long (e =
// 2^-24), and each of the at most 65,537 rim steps lengthens it by at most 6e relative to its
// length; the sum with the centre rounds by at most e of its size. Doubles hold the test exactly
// enough for these margins. NaNs, infinities and larger segment counts fail the test.
inline bool dotInsideBoundsExactly(const rectangle& b, const ink_point& p, float h,
                                   std::uint32_t segments) {
    constexpr double e = 1.0 / 16777216.0;
    constexpr double kLarge = 1e30;
    if (segments > 65536u) {
        return false;
    }
    const double px = p.x;
    const double py = p.y;
    const double reach = std::fabs(static_cast<double>(h)) * (1.0 + 16.0 * e * (segments + 3.0));
    if (!(reach < kLarge && std::fabs(px) < kLarge && std::fabs(py) < kLarge)) {
        return false;
    }
    const double mx = reach + (std::fabs(px) + reach) * 2.0 * e;
    const double my = reach + (std::fabs(py) + reach) * 2.0 * e;
    return b.left <= px - mx && px + mx <= b.right && b.bottom <= py - my && py + my <= b.top;
}

// A test in float that implies dotInsideBoundsExactly, and that most dots pass at a fraction of
// its cost. Its margins exceed the exact test's by more than the float roundings here. The
// factor 1 + 2^-20 (segments + 4) rounds to at least the exact factor 1 + 16e (segments + 3)
// plus 15e. The product and each sum lose at most e of their size, and 1e-35 covers a product
// that underflows. The centre's share of the margin is 8e where the exact test takes 2e. That
// leaves more than the e that each comparison's own difference or sum may round away. NaNs, and
// sizes the exact test refuses, fail it.
inline bool dotInsideBoundsQuickly(const lanes::bounds_lanes& b, const ink_point& p, float h,
                                   std::uint32_t segments) {
    constexpr float kLarge = 9.9e29f;  // below the exact test's 1e30 once rounded to float
    if (segments > 65536u) {
        return false;
    }
    const float k = 1.0f + static_cast<float>(segments + 4u) * 0x1p-20f;
    const float reach = std::fabs(h) * k + 1e-35f;
    const float ax = std::fabs(p.x);
    const float ay = std::fabs(p.y);
    if (!(reach < kLarge && ax < kLarge && ay < kLarge)) {
        return false;
    }
    return b.holds(p.x, p.y, reach + (ax + reach) * 0x1p-21f, reach + (ay + reach) * 0x1p-21f);
}

inline bool dotInsideBounds(const lanes::bounds_lanes& b, const ink_point& p, float h,
                            std::uint32_t segments) {
    return dotInsideBoundsQuickly(b, p, h, segments) ||
           dotInsideBoundsExactly(b.rect(), p, h, segments);
}

// kBounds false: the caller knows that the vertices cannot widen the bounds. Always inlined, for
// the loops that write little else; sidePair below leaves the choice to the compiler.
template <bool kWrite, bool kBounds = true>
INK_FORCE_INLINE std::uint32_t sidePairInline(vertex_writer& w, const primitive_values& v,
                                              const ink_point& p, const float2& n) {
    const float h = v.halfWidth(p);
    const float2 offset{n.x * h, n.y * h};
    const float x0 = p.x - offset.x, y0 = p.y - offset.y;
    const float x1 = p.x + offset.x, y1 = p.y + offset.y;
    if constexpr (kWrite && !kBounds) {
        if (w.fits(2)) {
            w.store(x0, y0, p.pressure, kEdgeOutlineFirst);
            w.store(x1, y1, p.pressure, kEdgeOutlineSecond);
            return 2;
        }
    }
    if constexpr (kWrite) {
        if (w.fits(2)) {
            lanes::bounds_lanes bounds = w.boundsLanes();
            vertex_writer::ink_vertex* out = w.cursor();
            lanes::sidePair<true>(out, bounds, p.x, p.y, p.pressure, offset.x, offset.y,
                                  kEdgeOutlineFirst, kEdgeOutlineSecond);
            w.resume(out + 2, bounds);
        } else {
            w.emit(x0, y0, p.pressure, kEdgeOutlineFirst);
            w.emit(x1, y1, p.pressure, kEdgeOutlineSecond);
        }
    } else {
        w.include(x0, y0);
        w.include(x1, y1);
    }
    return 2;
}

template <bool kWrite, bool kBounds = true>
std::uint32_t sidePair(vertex_writer& w, const primitive_values& v, const ink_point& p,
                       const float2& n) {
    return sidePairInline<kWrite, kBounds>(w, v, p, n);
}

// With N segments the rim visits N + 1 positions, from p + n h round a full circle, each turned
// from the one before by the rim step, in single precision and in this order.
template <bool kWrite>
std::uint32_t dot(vertex_writer& w, const primitive_values& v, const ink_point& p,
                  const float2& n) {
    const float h = v.halfWidth(p);
    float2 r{n.x * h, n.y * h};
    const std::uint64_t total = dotVertexCount(v.segments);
    if (dotInsideBounds(w.boundsLanes(), p, h, v.segments)) {
        // Nothing to take into the bounds: bounds only, there is nothing to do at all.
        if constexpr (kWrite) {
            if (w.fits(total)) {
                // Whole vertices, so that the rim's chain of turns is not held up by the stores.
                const std::uint64_t positions = std::uint64_t{v.segments} + 1u;
                lanes::rim(w.claim(static_cast<std::uint32_t>(2u * positions)),
                           {p.x, p.y, p.pressure, r.x, r.y}, kEdgeCentre, kEdgeRim, v.rimStep.c,
                           v.rimStep.s, positions);
                sidePair<true, false>(w, v, p, n);
                return static_cast<std::uint32_t>(total);
            }
        } else {
            return static_cast<std::uint32_t>(total);
        }
    }
    if constexpr (kWrite) {
        if (w.fits(total)) {
            // Every centre vertex is the same point: taking it into the bounds once is enough.
            lanes::bounds_lanes bounds = w.boundsLanes();
            bounds.take(p.x, p.y);
            const std::uint64_t positions = std::uint64_t{v.segments} + 1u;
            vertex_writer::ink_vertex* out = w.cursor();
            lanes::rimTaking(out, bounds, {p.x, p.y, p.pressure, r.x, r.y}, kEdgeCentre, kEdgeRim,
                             v.rimStep.c, v.rimStep.s, positions);
            w.resume(out + 2u * positions, bounds);
        } else {
            for (std::uint64_t k = 0; k <= v.segments; ++k) {
                w.emit(p.x, p.y, p.pressure, kEdgeCentre);
                w.emit(p.x + r.x, p.y + r.y, p.pressure, kEdgeRim);
                r = v.rimStep.apply(r);
            }
        }
    } else {
        if (!w.fits(total)) {
            // Written, the dot would grow the store (which asks the host, may raise the budget
            // signal, and refuses more than 2^32 - 1 vertices): it is written all the same and
            // the position put back, so that growth and its errors come at the same vertex as
            // when it is written, and no rim of billions of segments is walked unbounded.
            const std::uint32_t start = w.index();
            dot<true>(w, v, p, n);
            w.moveTo(start);
            return static_cast<std::uint32_t>(total);
        }
        w.include(p.x, p.y);
        for (std::uint64_t k = 0; k <= v.segments; ++k) {
            w.include(p.x + r.x, p.y + r.y);
            r = v.rimStep.apply(r);
        }
    }
    sidePair<kWrite>(w, v, p, n);
    // A dot that returned was written into a store of at most 2^32 - 1 vertices.
    return static_cast<std::uint32_t>(total);
}

// The mean half width of a and b exceeds their distance (strictly).
inline bool overlaps(const primitive_values& v, const ink_point& a, const ink_point& b) {
    const float mean = (v.halfWidth(a) + v.halfWidth(b)) / 2.0f;
    return mean > geometry::length(float2{b.x - a.x, b.y - a.y});
}

}  // namespace zarn::ink
