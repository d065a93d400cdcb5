#include "ink_renderer/renderer/curve_sampling.h"

#include <cmath>
#include <cstdint>

#include "ink_renderer/renderer/geometry.h"

namespace zarn::ink {

namespace {

constexpr std::int64_t kSharpBendFactor = 4;
// Long neighbours relative to the chord flatten the tangents: tension by that ratio.
constexpr float kFlatRatio = 4.5f;
constexpr float kFlatterRatio = 4.0f;
constexpr float kFlatTension = 0.4f;
constexpr float kMiddleTension = 0.5f;
constexpr float kTension = 0.6f;

float distance(float ux, float uy, float vx, float vy) {
    const float dx = ux - vx;
    const float dy = uy - vy;
    return std::sqrt(dx * dx + dy * dy);
}

// chord / spacing truncated toward zero, without an undefined conversion: NaN or negative
// quotients count as 0 (the floor of 4 applies later), +infinity or quotients beyond the
// 32-bit range as the cap.
std::int64_t truncatedSampleCount(float quotient) {
    if (!(quotient >= 0.0f)) {
        return 0;
    }
    if (quotient >= 2147483648.0f) {
        return kMaxSamples;
    }
    return static_cast<std::int64_t>(quotient);
}

}  // namespace

void sampleCurve(const control_points& a, const curve_settings& settings, curve_samples& out) {
    const ink_point& c0 = a[0];
    const ink_point& c1 = a[1];
    const ink_point& c2 = a[2];
    const ink_point& c3 = a[3];
    const float x0 = c0.x, y0 = c0.y, x1 = c1.x, y1 = c1.y;
    const float x2 = c2.x, y2 = c2.y, x3 = c3.x, y3 = c3.y;
    const float p1 = c1.pressure;
    const float p2 = c2.pressure;

    const float chord = distance(x2, y2, x1, y1);
    std::int64_t n = truncatedSampleCount(chord / settings.spacing);

    // A sharp bend needs more samples; a NaN angle (a zero-length tangent) fails the test.
    const float backX = x0 - x2, backY = y0 - y2;
    const float aheadX = x3 - x1, aheadY = y3 - y1;
    const float cosine = (backX * aheadX + backY * aheadY) /
                         std::sqrt(backX * backX + backY * backY) /
                         std::sqrt(aheadX * aheadX + aheadY * aheadY);
    if (sharpBendByCosine(cosine)) {
        n = n * kSharpBendFactor;
    }
    if (n >= kMaxSamples) {
        n = kMaxSamples;
    }
    if (n <= kMinSamples) {
        n = kMinSamples;
    }

    const float ratio = (distance(x1, y1, x0, y0) + distance(x3, y3, x2, y2)) / chord;
    const float t =
        ratio > kFlatRatio ? kFlatTension : (ratio > kFlatterRatio ? kMiddleTension : kTension);

    const auto samples = static_cast<std::uint32_t>(n);
    const auto sampleAll = [&](std::uint32_t count, float last) {
        for (std::uint32_t k = 0; k < count; ++k) {
            const float s = static_cast<float>(k) / last;
            const float s2 = s * s;
            const float s3 = s2 * s;
            const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
            const float h01 = -2.0f * s3 + 3.0f * s2;
            const float h10 = s3 - 2.0f * s2 + s;
            const float h11 = s3 - s2;
            out.pressure[k + 1] = (1.0f - s) * p1 + s * p2;
            out.x[k + 1] = h00 * x1 + h01 * x2 + h10 * t * (x2 - x0) + h11 * t * (x3 - x1);
            out.y[k + 1] = h00 * y1 + h01 * y2 + h10 * t * (y2 - y0) + h11 * t * (y3 - y1);
        }
    };
    if (samples == kMinSamples) {
        // Most segments are shorter than four spacings: with the count known, the loop unrolls
        // and the weights become constants (the same floats, rounded the same way).
        sampleAll(kMinSamples, static_cast<float>(kMinSamples - 1));
    } else {
        sampleAll(samples, static_cast<float>(samples - 1));
    }
    out.aux1 = c1.aux1;
    out.aux2 = c1.aux2;
    out.count = samples;
}

}  // namespace zarn::ink
