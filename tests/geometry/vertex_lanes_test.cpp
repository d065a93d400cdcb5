#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "ink_renderer/renderer/vertex_lanes.h"

// The lane forms of the rim, the side pair and the bounds against the scalar forms they stand
// in for, bit for bit, on ordinary values and on the ones that tell operand orders apart: signed
// zeros, infinities, NaNs, subnormals. A NaN only has to come out as a NaN: which operand's
// payload and sign it carries is the compiler's choice in the scalar code too (it commutes
// additions and rewrites -a * b + c as c - a * b).

namespace zarn::ink::test {
namespace {

using lanes::ink_vertex;

std::vector<float> specials() {
    const float inf = std::numeric_limits<float>::infinity();
    return {0.0f,
            -0.0f,
            1.0f,
            -2.5f,
            inf,
            -inf,
            std::bit_cast<float>(0x7fc00001u),  // quiet NaN with a payload
            std::bit_cast<float>(0xffc00002u),  // negative quiet NaN
            std::bit_cast<float>(0x7f800003u),  // signalling NaN
            std::numeric_limits<float>::denorm_min(),
            -std::numeric_limits<float>::denorm_min(),
            std::numeric_limits<float>::max(),
            1e-30f};
}

// Values for one case: mostly ordinary, a special one now and then.
struct values {
    std::mt19937 random{20261224};
    std::vector<float> special = specials();

    float next() {
        if (random() % 4 == 0) {
            return special[random() % special.size()];
        }
        return std::uniform_real_distribution<float>(-2000.0f, 2000.0f)(random);
    }
};

// The same bits, or both NaN.
bool sameBits(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b) || (a != a && b != b);
}

void expectSameBits(const std::vector<ink_vertex>& a, const std::vector<ink_vertex>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
        EXPECT_TRUE(sameBits(a[k].x, b[k].x) && sameBits(a[k].y, b[k].y) &&
                    sameBits(a[k].pressure, b[k].pressure) && sameBits(a[k].edge, b[k].edge))
            << "vertex " << k << ": (" << a[k].x << ", " << a[k].y << ", " << a[k].pressure << ", "
            << a[k].edge << ") against (" << b[k].x << ", " << b[k].y << ", " << b[k].pressure
            << ", " << b[k].edge << ")";
    }
}

// Bounds never hold a NaN, so these are compared bit for bit (the sign of a zero included).
void expectSameBits(const rectangle& a, const rectangle& b) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(a.left), std::bit_cast<std::uint32_t>(b.left));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(a.top), std::bit_cast<std::uint32_t>(b.top));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(a.right), std::bit_cast<std::uint32_t>(b.right));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(a.bottom), std::bit_cast<std::uint32_t>(b.bottom));
}

// Written alone, and written with its rim vertices taken into bounds that start empty or already
// hold zeros of a sign.
TEST(VertexLanes, RimMatchesTheScalarRim) {
    values v;
    const float inf = std::numeric_limits<float>::infinity();
    for (int trial = 0; trial < 400; ++trial) {
        const lanes::rim_start start{v.next(), v.next(), v.next(), v.next(), v.next()};
        const float c = trial % 2 ? 0.98078525f : v.next();
        const float s = trial % 2 ? 0.19509032f : v.next();
        const std::uint64_t positions = 1 + trial % 20;
        const rectangle empty =
            trial % 3 == 0 ? rectangle{inf, -inf, -inf, inf} : rectangle{0.0f, -0.0f, -0.0f, 0.0f};
        std::vector<ink_vertex> scalar(2 * positions), active(2 * positions);
        lanes::scalar::bounds_lanes unused(empty);
        lanes::scalar::rimRun<false>(scalar.data(), unused, start, 1.0f, 0.0f, c, s, positions);
        lanes::rim(active.data(), start, 1.0f, 0.0f, c, s, positions);
        expectSameBits(active, scalar);

        lanes::scalar::bounds_lanes scalarBounds(empty);
        lanes::bounds_lanes activeBounds(empty);
        std::vector<ink_vertex> taken(2 * positions);
        lanes::scalar::rimRun<true>(scalar.data(), scalarBounds, start, 1.0f, 0.0f, c, s,
                                    positions);
        lanes::rimTaking(taken.data(), activeBounds, start, 1.0f, 0.0f, c, s, positions);
        expectSameBits(taken, scalar);
        expectSameBits(activeBounds.rect(), scalarBounds.rect());
    }
}

TEST(VertexLanes, SidePairAndBoundsMatchTheScalarForms) {
    values v;
    const float inf = std::numeric_limits<float>::infinity();
    for (int trial = 0; trial < 400; ++trial) {
        // Empty bounds, as every store starts, or ones that already hold zeros of a sign.
        const rectangle start =
            trial % 3 == 0 ? rectangle{inf, -inf, -inf, inf} : rectangle{0.0f, -0.0f, -0.0f, 0.0f};
        lanes::scalar::bounds_lanes scalarBounds(start);
        lanes::bounds_lanes activeBounds(start);
        std::vector<ink_vertex> scalar(8), active(8);
        for (int pair = 0; pair < 4; ++pair) {
            const float x = v.next(), y = v.next(), p = v.next(), ox = v.next(), oy = v.next();
            lanes::scalar::sidePair<true>(&scalar[2 * pair], scalarBounds, x, y, p, ox, oy, 2.0f,
                                          0.0f);
            lanes::sidePair<true>(&active[2 * pair], activeBounds, x, y, p, ox, oy, 2.0f, 0.0f);
            const float bx = v.next(), by = v.next();
            scalarBounds.take(bx, by);
            activeBounds.take(bx, by);
        }
        expectSameBits(active, scalar);
        expectSameBits(activeBounds.rect(), scalarBounds.rect());
    }
}

// A side pair of kWrite false changes the bounds alone, as the written one does.
TEST(VertexLanes, BoundsOnlySidePairWritesNothing) {
    const rectangle start{5.0f, 6.0f, 6.0f, 5.0f};
    lanes::bounds_lanes written(start), boundsOnly(start);
    std::vector<ink_vertex> out(2, ink_vertex{7.0f, 7.0f, 7.0f, 7.0f});
    std::vector<ink_vertex> untouched = out;
    std::vector<ink_vertex> target(2);
    lanes::sidePair<true>(target.data(), written, 1.0f, 2.0f, 0.5f, 3.0f, 4.0f, 2.0f, 0.0f);
    lanes::sidePair<false>(out.data(), boundsOnly, 1.0f, 2.0f, 0.5f, 3.0f, 4.0f, 2.0f, 0.0f);
    expectSameBits(out, untouched);
    expectSameBits(boundsOnly.rect(), written.rect());
    expectSameBits(written.rect(), rectangle{-2.0f, 6.0f, 6.0f, -2.0f});
}

}  // namespace
}  // namespace zarn::ink::test
