#pragma once

// The stroke formulas written out directly, in single precision and in the order they are
// stated, independent of the library's code: half width, normals, overlap, the turn between two
// normals, the dot's rim step, the control points of a segment and its curve samples. The golden
// model of finished strips and the literal model of intake both build on them.

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "ink_renderer/ink_renderer.h"

namespace zarn::ink::test::formulas {

inline constexpr float kPi = 3.1415927f;

inline float halfWidth(float width, float pressure) {
    const float floor = width > 0.089f ? 0.8f : 0.1f;
    return width * (floor > pressure ? floor : pressure);
}

inline float length(float x, float y) {
    return std::sqrt(x * x + y * y);
}

inline float2 unit(float x, float y) {
    const float l = length(x, y);
    return l == 0.0f ? float2{0, 0} : float2{x / l, y / l};
}

// normalize(perp(b - a)), perp(x, y) = (y, -x).
inline float2 segmentNormal(const ink_point& a, const ink_point& b) {
    return unit(b.y - a.y, -(b.x - a.x));
}

// normalize(perp(c - b) + perp(b - a)).
inline float2 joinNormal(const ink_point& a, const ink_point& b, const ink_point& c) {
    return unit((c.y - b.y) + (b.y - a.y), -(c.x - b.x) + -(b.x - a.x));
}

inline bool overlaps(float width, const ink_point& a, const ink_point& b) {
    return (halfWidth(width, a.pressure) + halfWidth(width, b.pressure)) / 2.0f >
           length(b.x - a.x, b.y - a.y);
}

// The angle between two normals in degrees: acos of the cosine clamped to [0, 1]; NaN when
// either has length 0.
inline float turnDegrees(float2 a, float2 b) {
    float c = (a.x * b.x + a.y * b.y) / (length(a.x, a.y) * length(b.x, b.y));
    if (c < 0.0f) {
        c = 0.0f;
    }
    if (c > 1.0f) {
        c = 1.0f;
    }
    return std::acos(c) * 180.0f / kPi;
}

// One step of a dot's rim: a turn by a full circle over `segments`.
struct rim_step {
    float c = 1.0f;
    float s = 0.0f;

    explicit rim_step(std::uint32_t segments) {
        const float angle = (360.0f * kPi / 180.0f) / static_cast<float>(segments);
        c = std::cos(angle);
        s = std::sin(angle);
    }
    float2 apply(float2 r) const { return {r.x * c + r.y * s, -r.x * s + r.y * c}; }
};

inline float distanceSquared(const ink_point& u, const ink_point& v) {
    return (u.x - v.x) * (u.x - v.x) + (u.y - v.y) * (u.y - v.y);
}

// The midpoint of the midpoints of a-b and b-c, with b's other fields.
inline ink_point cornerCut(const ink_point& a, const ink_point& b, const ink_point& c) {
    ink_point m = b;
    m.x = ((a.x + (b.x - a.x) / 2.0f) + (b.x + (c.x - b.x) / 2.0f)) / 2.0f;
    m.y = ((a.y + (b.y - a.y) / 2.0f) + (b.y + (c.y - b.y) / 2.0f)) / 2.0f;
    return m;
}

// The control points of the segment from d to g, with a0 the point before d (d itself at the
// stroke's start) and `next` the point after g (null when g is the stroke's last point: the
// segment is then continued by half its length).
inline std::array<ink_point, 4> controlPoints(const ink_point& a0, const ink_point& d,
                                              const ink_point& g, const ink_point* next) {
    ink_point a3 = next != nullptr ? *next : g;
    if (next == nullptr) {
        a3.x = g.x + (g.x - d.x) / 2.0f;
        a3.y = g.y + (g.y - d.y) / 2.0f;
    }
    const ink_point a1 =
        distanceSquared(d, a0) > 25.0f * distanceSquared(g, d) ? cornerCut(a0, d, g) : d;
    const ink_point a2 =
        distanceSquared(g, d) > 25.0f * distanceSquared(a3, g) ? cornerCut(d, g, a3) : g;
    return {a0, a1, a2, a3};
}

// The samples of the cardinal spline from a[1] to a[2], each with a[1]'s aux values.
inline std::vector<ink_point> curveSamples(const std::array<ink_point, 4>& a, float spacing) {
    const float L = length(a[2].x - a[1].x, a[2].y - a[1].y);
    long n = static_cast<long>(L / spacing);
    const float bx = a[0].x - a[2].x, by = a[0].y - a[2].y;
    const float fx = a[3].x - a[1].x, fy = a[3].y - a[1].y;
    const float theta = std::acos((bx * fx + by * fy) / length(bx, by) / length(fx, fy));
    if (130.0f * kPi / 180.0f > theta) {
        n *= 4;
    }
    n = n >= 100 ? 100 : (n <= 4 ? 4 : n);
    const float ratio =
        (length(a[1].x - a[0].x, a[1].y - a[0].y) + length(a[3].x - a[2].x, a[3].y - a[2].y)) / L;
    const float t = ratio > 4.5f ? 0.4f : ratio > 4.0f ? 0.5f : 0.6f;
    std::vector<ink_point> b;
    for (long k = 0; k < n; ++k) {
        const float s = static_cast<float>(k) / static_cast<float>(n - 1);
        const float s2 = s * s, s3 = s * s * s;
        auto at = [&](float v0, float v1, float v2, float v3) {
            return (2.0f * s3 - 3.0f * s2 + 1.0f) * v1 + (-2.0f * s3 + 3.0f * s2) * v2 +
                   (s3 - 2.0f * s2 + s) * t * (v2 - v0) + (s3 - s2) * t * (v3 - v1);
        };
        ink_point q = a[1];
        q.x = at(a[0].x, a[1].x, a[2].x, a[3].x);
        q.y = at(a[0].y, a[1].y, a[2].y, a[3].y);
        q.pressure = (1.0f - s) * a[1].pressure + s * a[2].pressure;
        b.push_back(q);
    }
    return b;
}

}  // namespace zarn::ink::test::formulas
