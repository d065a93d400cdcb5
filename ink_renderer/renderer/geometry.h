#pragma once

// The small geometry vocabulary of the tessellations: 2-D vector operations, a rotation by its
// cosine and sine, angles in radians or degrees, and the half width of a stroke at a point. Every
// operation keeps its single-precision steps in the order written, since vertices are compared
// bit for bit.

#include <cmath>
#include <cstdint>

#include "ink_renderer/ink_renderer.h"

namespace zarn::ink::geometry {

// Pi as every machine must round it, so that angle conversions agree bit for bit.
inline constexpr float kPi = 3.1415927f;

inline float2 positionOf(const ink_point& p) {
    return float2{p.x, p.y};
}

inline float2 minus(const float2& a, const float2& b) {
    return float2{a.x - b.x, a.y - b.y};
}

// (x, y) turned a quarter clockwise: (y, -x).
inline float2 perp(const float2& v) {
    return float2{v.y, -v.x};
}

inline float length(const float2& v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

inline float dot(const float2& a, const float2& b) {
    return a.x * b.x + a.y * b.y;
}

// v / |v|, and (0, 0) when |v| is exactly 0.
inline float2 normalize(const float2& v) {
    const float l = length(v);
    if (l == 0.0f) {
        return float2{};
    }
    return float2{v.x / l, v.y / l};
}

inline float2 segmentNormal(const float2& a, const float2& b) {
    return normalize(perp(minus(b, a)));
}

// The perpendiculars are summed before normalising, so the longer segment weighs more.
inline float2 joinNormal(const float2& a, const float2& b, const float2& c) {
    const float2 ahead = perp(minus(c, b));
    const float2 behind = perp(minus(b, a));
    return normalize(float2{ahead.x + behind.x, ahead.y + behind.y});
}

// An angle in radians; degrees are converted on demand, in single precision.
struct radians {
    float value;
};

inline float toDegrees(radians angle) {
    return angle.value * 180.0f / kPi;
}

inline radians fromDegrees(float degrees) {
    return radians{degrees * kPi / 180.0f};
}

// The cosine of the angle between a and b, clamped to [0, 1]. Written as two tests so that a NaN
// (a zero vector) stays NaN and fails every comparison.
inline float clampedCosine(const float2& a, const float2& b) {
    float c = dot(a, b) / (length(a) * length(b));
    if (c < 0.0f) {
        c = 0.0f;
    }
    if (c > 1.0f) {
        c = 1.0f;
    }
    return c;
}

// The angle between a and b, read from the clamped cosine: beyond 90 degrees it reads as 90.
inline radians angleBetween(const float2& a, const float2& b) {
    return radians{std::acos(clampedCosine(a, b))};
}

// A turn by an angle, kept as its cosine and sine: applied as (x c + y s, -x s + y c), which
// turns clockwise in y-up coordinates.
struct rotation {
    float c = 1.0f;
    float s = 0.0f;

    float2 apply(const float2& r) const { return float2{c * r.x + s * r.y, -s * r.x + c * r.y}; }
};

// The turn by one of `segments` equal parts of a full circle. With no segments no rim step is
// ever taken; the identity then stands in for the undefined angle 2 pi / 0.
inline rotation rimStep(std::uint32_t segments) {
    if (segments == 0) {
        return rotation{};
    }
    const float theta = fromDegrees(360.0f).value / static_cast<float>(segments);
    return rotation{std::cos(theta), std::sin(theta)};
}

// A stroke's width below which pressures are floored at 0.1 instead of 0.8. Compared as a float:
// a width of 0.089 must still take the thin floor.
inline constexpr float kThinWidth = 0.089f;
inline constexpr float kThinFloor = 0.1f;
inline constexpr float kPressureFloor = 0.8f;

// The floor under the pressures of a stroke of this width.
inline float pressureFloor(float width) {
    return width > kThinWidth ? kPressureFloor : kThinFloor;
}

// The half width at a point: the stroke's width times the pressure, floored.
inline float halfWidth(float width, float floor, float pressure) {
    const float factor = floor > pressure ? floor : pressure;
    return width * factor;
}

}  // namespace zarn::ink::geometry
