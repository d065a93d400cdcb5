#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "ink_renderer/renderer/geometry.h"
#include "ink_renderer/renderer/primitives.h"
#include "ink_renderer/renderer/vertex_lanes.h"

// A dot that the bounds test finds inside the bounds is written without touching them, so the
// test must never be wrong that way: the float test must imply the exact one, and a dot either
// finds inside must leave the bounds as they were when it is written.

namespace zarn::ink::test {
namespace {

struct dot_case {
    rectangle bounds;
    ink_point p;
    float h;
    std::uint32_t segments;
};

// Dots whose bounds lie about one reach away on each side, within a relative 1e-4 and often
// within a few float steps, so that both tests are asked right at their margins.
struct dot_cases {
    std::mt19937 random{20261224};

    float uniform(float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(random);
    }

    dot_case next() {
        static constexpr std::uint32_t kSegments[] = {0, 1, 3, 16, 64, 1000, 65536};
        dot_case c{};
        c.segments = kSegments[random() % 7];
        switch (random() % 4) {
            case 0:
                c.h = uniform(1e-3f, 100.0f);
                break;
            case 1:
                c.h = uniform(0.2f, 3.0f);
                break;
            case 2:
                c.h = std::numeric_limits<float>::denorm_min() * static_cast<float>(random() % 64);
                break;
            default:
                c.h = uniform(1e3f, 1e6f);
                break;
        }
        const float span = random() % 8 == 0 ? 1e28f : 4000.0f;
        c.p = {uniform(-span, span), uniform(-span, span), 0.5f, 0, 0};
        const double reach = std::fabs(double{c.h}) * (1.0 + (c.segments + 3.0) / 1048576.0);
        auto edge = [&](float centre, double sign) {
            const double slack = 1.0 + uniform(-1e-4f, 1e-4f);
            float at = static_cast<float>(
                centre + sign * (reach * slack + std::fabs(double{centre}) * 2e-7));
            // A few float steps either way.
            const int steps = static_cast<int>(random() % 9) - 4;
            for (int k = 0; k < std::abs(steps); ++k) {
                at = std::nextafter(at, steps > 0 ? std::numeric_limits<float>::infinity()
                                                  : -std::numeric_limits<float>::infinity());
            }
            return at;
        };
        c.bounds =
            rectangle{edge(c.p.x, -1.0), edge(c.p.y, 1.0), edge(c.p.x, 1.0), edge(c.p.y, -1.0)};
        return c;
    }
};

TEST(DotInsideBounds, TheFloatTestImpliesTheExactOne) {
    dot_cases cases;
    std::uint64_t quick = 0, exact = 0;
    for (int trial = 0; trial < 200000; ++trial) {
        const dot_case c = cases.next();
        const bool byFloat =
            dotInsideBoundsQuickly(lanes::bounds_lanes(c.bounds), c.p, c.h, c.segments);
        const bool byDouble = dotInsideBoundsExactly(c.bounds, c.p, c.h, c.segments);
        ASSERT_TRUE(!byFloat || byDouble)
            << "p (" << c.p.x << ", " << c.p.y << "), h " << c.h << ", segments " << c.segments;
        quick += byFloat;
        exact += byDouble;
    }
    // At these margins both answers occur, and the exact test accepts dots the float one leaves
    // to it.
    EXPECT_GT(quick, 1000u);
    EXPECT_GT(exact, quick);
    EXPECT_LT(exact, 200000u);
}

TEST(DotInsideBounds, FailsForNaNsTooLargeValuesAndTooManySegments) {
    const lanes::bounds_lanes everything(rectangle{-1e38f, 1e38f, 1e38f, -1e38f});
    const ink_point origin{0.0f, 0.0f, 0.5f, 0, 0};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(dotInsideBounds(everything, origin, 1.0f, 16));
    EXPECT_FALSE(dotInsideBounds(everything, origin, nan, 16));
    EXPECT_FALSE(dotInsideBounds(everything, ink_point{nan, 0.0f, 0.5f, 0, 0}, 1.0f, 16));
    EXPECT_FALSE(dotInsideBounds(everything, ink_point{2e30f, 0.0f, 0.5f, 0, 0}, 1.0f, 16));
    EXPECT_FALSE(dotInsideBounds(everything, origin, 2e30f, 16));
    EXPECT_FALSE(dotInsideBounds(everything, origin, 1.0f, 65537));
}

// The dot written as the primitives write it: its rim, then its closing side pair.
TEST(DotInsideBounds, ADotFoundInsideLeavesTheBoundsAsTheyWere) {
    dot_cases cases;
    std::uint64_t inside = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        dot_case c = cases.next();
        if (c.segments > 1000) {
            c.segments = 1000;  // the rim is walked here, vertex by vertex
        }
        const float angle = cases.uniform(0.0f, 6.2831853f);
        const float2 n = geometry::normalize(float2{std::cos(angle), std::sin(angle)});
        if (!dotInsideBounds(lanes::bounds_lanes(c.bounds), c.p, c.h, c.segments)) {
            continue;
        }
        ++inside;
        const geometry::rotation step = geometry::rimStep(c.segments);
        std::vector<lanes::ink_vertex> rim(2 * (std::size_t{c.segments} + 1));
        lanes::scalar::bounds_lanes bounds(c.bounds);
        lanes::scalar::rimRun<false>(rim.data(), bounds,
                                     {c.p.x, c.p.y, c.p.pressure, n.x * c.h, n.y * c.h}, 1.0f, 0.0f,
                                     step.c, step.s, c.segments + 1u);
        for (const lanes::ink_vertex& v : rim) {
            bounds.take(v.x, v.y);
        }
        lanes::scalar::sidePair<false>(nullptr, bounds, c.p.x, c.p.y, c.p.pressure, n.x * c.h,
                                       n.y * c.h, 2.0f, 0.0f);
        const rectangle after = bounds.rect();
        ASSERT_TRUE(std::bit_cast<std::uint32_t>(after.left) ==
                        std::bit_cast<std::uint32_t>(c.bounds.left) &&
                    std::bit_cast<std::uint32_t>(after.right) ==
                        std::bit_cast<std::uint32_t>(c.bounds.right) &&
                    std::bit_cast<std::uint32_t>(after.top) ==
                        std::bit_cast<std::uint32_t>(c.bounds.top) &&
                    std::bit_cast<std::uint32_t>(after.bottom) ==
                        std::bit_cast<std::uint32_t>(c.bounds.bottom))
            << "p (" << c.p.x << ", " << c.p.y << "), h " << c.h << ", segments " << c.segments;
    }
    EXPECT_GT(inside, 2000u);
}

}  // namespace
}  // namespace zarn::ink::test
