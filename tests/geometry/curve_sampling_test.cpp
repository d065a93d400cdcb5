/*
 * Checks how four control points, A0 to A3, become curve samples: how many there are, what they
 * carry, and how the control points follow from raw stroke points. The count tests run tables of
 * rows through one renderer and change the sample spacing between rows. The control point tests
 * load a raw stroke, reset the renderer and ask for the points around one segment.
 */
#include <cmath>
#include <limits>

#include "tests/geometry/geometry_fixture.h"
#include "tests/support/renderer_primitives.h"

namespace zarn::ink::test {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct curve_sampling : geometry_test {
    std::shared_ptr<test_stroke> stroke = std::make_shared<test_stroke>();

    // The ends of segment i0 come back as elements 1 and 2, its neighbours as 0 and 3. A second
    // call replaces the points and resets again, so one test can ask for several segments.
    std::vector<ink_point> controlPoints(std::vector<ink_point> points, std::uint32_t i0) {
        stroke->list->points = std::move(points);
        r().reset(stroke);
        return renderer_primitives::buildControlPoints(r(), i0, i0 + 1);
    }

    struct sample_count_row {
        const char* what;
        std::vector<ink_point> controlPoints;
        float spacing;
        std::size_t expected;
    };

    template <std::size_t N>
    void expectSampleCounts(const sample_count_row (&rows)[N]) {
        for (const sample_count_row& c : rows) {
            // One renderer serves all rows, so the counts hold only if sampleCurve reads the
            // spacing on each call.
            configuration->sampleSpacing = c.spacing;
            EXPECT_EQ(renderer_primitives::sampleCurve(r(), c.controlPoints).size(), c.expected)
                << c.what;
        }
    }
};

// Four control points on a circle of radius `radius`, `step` degrees apart, A1 at 0 degrees.
std::vector<ink_point> onCircle(double radius, double step) {
    std::vector<ink_point> a;
    // k = 0 is A1 at (radius, 0). Neighbours lie 2 * radius * sin(step / 2) apart: 10.5 for 60
    // degrees at radius 10.5.
    for (int k = -1; k <= 2; ++k) {
        const double angle = k * step * 3.14159265358979 / 180.0;
        a.push_back(pt(static_cast<float>(radius * std::cos(angle)),
                       static_cast<float>(radius * std::sin(angle))));
    }
    return a;
}

std::vector<ink_point> straight(float chord) {
    return {pt(-chord, 0), pt(0, 0), pt(chord, 0), pt(2 * chord, 0)};
}

TEST_F(curve_sampling, SampleCountFollowsChordBendAndClamp) {
    // A 60-degree step bends the curve to theta = 120 < 130 degrees; a 45-degree step gives 135.
    // Radius 10.5: chords of 10.5 and 8.04 keep the counts away from integer boundaries.
    const sample_count_row rows[] = {
        {"straight chord 10", straight(10), 1.0f, 10},
        {"60-degree steps", onCircle(10.5, 60), 1.0f, 40},
        {"45-degree steps", onCircle(10.5, 45), 1.0f, 8},
        {"chord 2.5, floor", straight(2.5f), 1.0f, 4},
        {"chord 250, cap", straight(250), 1.0f, 100},
        {"spacing 2", straight(10), 2.0f, 5},
        {"zero chord", {pt(0, 0), pt(1, 1), pt(1, 1), pt(2, 2)}, 1.0f, 4},
    };
    // Chord 10.5 at spacing 1 gives 10, and the 60-degree bend multiplies it by 4 to reach 40. At
    // 45 degrees the count stays 8.
    expectSampleCounts(rows);
}

// No count comes from converting a quotient that is not a finite 32-bit number.
TEST_F(curve_sampling, NonFiniteOrOutOfRangeQuotientsTakeTheCapOrTheFloor) {
    // 10 / 0 is infinite and ends at the cap; 0 / 0 is NaN and ends at the floor. On the bend,
    // 10.5 / 1e-8 is about 1.05e9 and fits a signed 32-bit integer, but four times that does not.
    const sample_count_row rows[] = {
        {"spacing 0", straight(10), 0.0f, 100},
        {"tiny spacing", straight(10), 1e-30f, 100},
        {"tiny spacing on a bend (n x 4 beyond 32 bits)", onCircle(10.5, 60), 1e-8f, 100},
        {"negative spacing", straight(10), -1.0f, 4},
        {"negative spacing on a bend", onCircle(10.5, 60), -1.0f, 4},
        {"NaN spacing", straight(10), kNaN, 4},
        {"infinite spacing", straight(10), kInf, 4},
        {"zero chord, spacing 0", {pt(0, 0), pt(1, 1), pt(1, 1), pt(2, 2)}, 0.0f, 4},
        {"NaN coordinate", {pt(0, 0), pt(kNaN, 0), pt(1, 0), pt(2, 0)}, 1.0f, 4},
        {"infinite coordinate", {pt(0, 0), pt(1, 0), pt(kInf, 0), pt(2, 0)}, 1.0f, 100},
    };
    expectSampleCounts(rows);
}

TEST_F(curve_sampling, SamplesRunFromA1ToA2WithInterpolatedPressureAndA1sAux) {
    std::vector<ink_point> a = straight(5);
    a[1] = {0, 0, 1.0f, 7, 9};
    a[2] = {5, 0, 0.5f, 1, 2};
    const auto samples = renderer_primitives::sampleCurve(r(), a);
    ASSERT_EQ(samples.size(), 5u);
    // Five samples make four steps of 0.5 / 4 = 0.125, exact in binary, so plain equality works.
    const float pressures[] = {1.0f, 0.875f, 0.75f, 0.625f, 0.5f};
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(samples[k].pressure, pressures[k]);
        EXPECT_EQ(samples[k].aux1, 7u);
        EXPECT_EQ(samples[k].aux2, 9u);
        EXPECT_EQ(samples[k].y, 0.0f);
    }
    EXPECT_EQ(samples.front().x, 0.0f);
    EXPECT_EQ(samples.back().x, 5.0f);
    EXPECT_EQ(configuration->samplingFlagCalls, 1);
    EXPECT_EQ(configuration->sampleSpacingCalls, 1);
}

TEST_F(curve_sampling, CornerCutMovesBothEndsOfTheMeetingSegmentsToTheSamePoint) {
    // The segments are 100 and 1 long, more than five to one, so the corner is cut. 75.25 lies
    // halfway between their midpoints, 50 and 100.5.
    const std::vector<ink_point> raw = {pt(0, 0, 0.3f), pt(100, 0, 0.6f), pt(101, 0, 0.9f)};
    const auto second = controlPoints(raw, 1);
    EXPECT_EQ(second[0].x, 0.0f);
    EXPECT_EQ(second[1].x, 75.25f);
    EXPECT_EQ(second[1].y, 0.0f);
    EXPECT_EQ(second[1].pressure, 0.6f);  // the cut keeps the raw point's other fields
    EXPECT_EQ(second[2].x, 101.0f);
    EXPECT_EQ(second[3].x, 101.5f);  // the last segment continued by half its length
    const auto first = controlPoints(raw, 0);
    EXPECT_EQ(first[0].x, 0.0f);  // the first point is its own predecessor
    EXPECT_EQ(first[1].x, 0.0f);
    EXPECT_EQ(first[2].x, 75.25f);
    EXPECT_EQ(first[2].pressure, 0.6f);
    EXPECT_EQ(first[3].x, 101.0f);
}

TEST_F(curve_sampling, LastSegmentIsExtrapolatedAndEqualSegmentsAreNotCut) {
    const auto a = controlPoints({pt(0, 0), pt(10, 0, 0.5f)}, 0);
    EXPECT_EQ(a[3].x, 15.0f);
    EXPECT_EQ(a[3].y, 0.0f);
    EXPECT_EQ(a[3].pressure, 0.5f);
    // Exactly five times as long is not more than five times: no cut (strict comparison).
    const auto b = controlPoints({pt(0, 0), pt(5, 0), pt(6, 0), pt(7, 0)}, 1);
    EXPECT_EQ(b[1].x, 5.0f);
    EXPECT_EQ(b[2].x, 6.0f);
    EXPECT_EQ(b[3].x, 7.0f);
}

}  // namespace
}  // namespace zarn::ink::test
