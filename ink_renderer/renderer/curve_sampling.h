#pragma once

// Curve smoothing and sampling: the four control points of a segment between two raw points and
// the samples of the cardinal spline through them, in fixed arrays (no allocation per segment).

#include <array>
#include <cstdint>

#include "ink_renderer/ink_renderer.h"

namespace zarn::ink {

// The most samples a segment gets, and the fewest.
inline constexpr std::uint32_t kMaxSamples = 100;
inline constexpr std::uint32_t kMinSamples = 4;

using control_points = std::array<ink_point, 4>;

// The samples of one segment, a coordinate or pressure per array (so that the passes over them
// can run several samples at once); every sample carries A1's aux values. Sample k is at k + 1:
// slot 0 is left for the point before the first sample, which the pass over them puts there.
struct curve_samples {
    std::array<float, kMaxSamples + 1> x;
    std::array<float, kMaxSamples + 1> y;
    std::array<float, kMaxSamples + 1> pressure;
    std::uint32_t aux1 = 0;
    std::uint32_t aux2 = 0;
    std::uint32_t count = 0;

    ink_point operator[](std::uint32_t k) const {
        return {x[k + 1], y[k + 1], pressure[k + 1], aux1, aux2};
    }
};

// A turn of the normal beyond this, from one sample to the next, gets a round join.
inline constexpr float kCornerDegrees = 25.0f;
// The first float cosine whose angle (acos, in degrees, in single precision) is no longer above
// kCornerDegrees: below it, and only below it, the angle is (checked for every float in [0, 1]
// by cosine_thresholds_test).
inline constexpr float kCornerCosine = 0.906307817f;

// The corner test on the clamped cosine of the turn: angle > kCornerDegrees, without acos. A
// NaN fails it.
inline bool cornerByCosine(float clampedCosine) {
    return clampedCosine < kCornerCosine;
}

// A bend sharper than this between a segment's tangent directions multiplies its samples by 4.
inline constexpr float kSharpBendDegrees = 130.0f;
// The first float whose acos is below kSharpBendDegrees in radians; from there to 1, and only
// there, it is (checked for every float by cosine_thresholds_test). Beyond 1 acos is NaN.
inline constexpr float kSharpBendCosine = -0.642787516f;

// The sharp-bend test on the unclamped quotient: 130 degrees > acos(x), without acos. Quotients
// outside [-1, 1] (where acos is NaN) and NaNs fail it.
inline bool sharpBendByCosine(float x) {
    return x >= kSharpBendCosine && x <= 1.0f;
}

// What sampling asks of the configuration.
struct curve_settings {
    float spacing = 1.0f;
};

namespace control_detail {

// A segment more than five times as long (25 times in squares) as its neighbour gets its shared
// end cut at the corner, so that a tiny hook after a long stroke does not overshoot.
inline constexpr float kCornerCutSquaredRatio = 25.0f;

inline float squaredDistance(const ink_point& u, const ink_point& v) {
    const float dx = u.x - v.x;
    const float dy = u.y - v.y;
    return dx * dx + dy * dy;
}

inline ink_point madeOf(float x, float y, const ink_point& source) {
    ink_point p = source;
    p.x = x;
    p.y = y;
    return p;
}

// The point between the midpoints of the segments a-b and b-c: a corner cut at b.
inline ink_point cornerCut(const ink_point& a, const ink_point& b, const ink_point& c) {
    const float m1x = a.x + (b.x - a.x) / 2.0f;
    const float m1y = a.y + (b.y - a.y) / 2.0f;
    const float m2x = b.x + (c.x - b.x) / 2.0f;
    const float m2y = b.y + (c.y - b.y) / 2.0f;
    return madeOf((m1x + m2x) / 2.0f, (m1y + m2y) / 2.0f, b);
}

}  // namespace control_detail

// The control points of the segment from d to g: a0 before d (or d itself), g's successor a3
// (nullptr past the stroke's end, which extrapolates), with the corner cuts where neighbouring
// segments differ in length by more than five times.
// Written into `out` (which must not alias the inputs). Inline: it runs once per point.
inline void buildControlPoints(const ink_point& a0, const ink_point& d, const ink_point& g,
                               const ink_point* a3, control_points& out) {
    using namespace control_detail;
    const float f = squaredDistance(d, a0);
    const float h = squaredDistance(g, d);
    out[0] = a0;
    out[1] = f > kCornerCutSquaredRatio * h ? cornerCut(a0, d, g) : d;
    out[3] = a3 ? *a3 : madeOf(g.x + (g.x - d.x) / 2.0f, g.y + (g.y - d.y) / 2.0f, g);
    const float w = squaredDistance(out[3], g);
    out[2] = h > kCornerCutSquaredRatio * w ? cornerCut(d, g, out[3]) : g;
}

// The samples of the segment A1 to A2 of `a`.
void sampleCurve(const control_points& a, const curve_settings& settings, curve_samples& out);

}  // namespace zarn::ink
