// The corner test and the sharp-bend test compare cosines with thresholds instead of taking
// acos: checked here against the acos form for every float the tests can meet, on the platform
// the library is built for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "ink_renderer/renderer/curve_sampling.h"
#include "ink_renderer/renderer/geometry.h"
#include "ink_renderer/renderer/stroke_tessellator.h"
#include "tests/support/sanitizers.h"

namespace zarn::ink::test {
namespace {

float fromBits(std::uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

std::uint32_t bitsOf(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Sanitizer builds run the scans ten times slower: there every 64th float is checked, and every
// float near the thresholds.
bool checked(std::uint32_t bits, std::uint32_t threshold) {
    if (!kSanitized) {
        return true;
    }
    const std::uint32_t distance = bits > threshold ? bits - threshold : threshold - bits;
    return distance < (1u << 16) || bits % 64u == 0;
}

// The corner test takes the clamped cosine c in [0, 1] (or NaN): acos(c) in degrees > 25.
TEST(cosine_thresholds, CornerTestEqualsTheAngleForEveryCosine) {
    const std::uint32_t threshold = bitsOf(kCornerCosine);
    std::uint64_t differing = 0;
    for (std::uint32_t bits = 0; bits <= bitsOf(1.0f); ++bits) {
        if (!checked(bits, threshold)) {
            continue;
        }
        const float c = fromBits(bits);
        const bool byAngle = geometry::toDegrees(geometry::radians{std::acos(c)}) > kCornerDegrees;
        differing += byAngle != cornerByCosine(c) ? 1u : 0u;
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_FALSE(cornerByCosine(std::numeric_limits<float>::quiet_NaN()));
}

// The sharp-bend test takes an unclamped quotient x: 130 degrees in radians > acos(x), which
// fails for x outside [-1, 1] (acos is NaN there) and for a NaN.
TEST(cosine_thresholds, SharpBendTestEqualsTheAngleForEveryQuotient) {
    const float limit = geometry::fromDegrees(kSharpBendDegrees).value;
    const std::uint32_t threshold = bitsOf(kSharpBendCosine);
    std::uint64_t differing = 0;
    auto check = [&](float x) {
        differing += (limit > std::acos(x)) != sharpBendByCosine(x) ? 1u : 0u;
    };
    // Negative quotients from -0 down to -2 (beyond -1 acos is NaN), then 0 to 2.
    for (std::uint32_t bits = bitsOf(-0.0f); bits <= bitsOf(-2.0f); ++bits) {
        if (checked(bits, threshold)) {
            check(fromBits(bits));
        }
    }
    for (std::uint32_t bits = 0; bits <= bitsOf(2.0f); ++bits) {
        if (checked(bits, bitsOf(1.0f))) {
            check(fromBits(bits));
        }
    }
    for (const float x :
         {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
          std::numeric_limits<float>::quiet_NaN()}) {
        check(x);
    }
    EXPECT_EQ(differing, 0u);
}

}  // namespace
}  // namespace zarn::ink::test
