#include <cmath>

#include "tests/geometry/geometry_fixture.h"

namespace zarn::ink::test {
namespace {

struct tessellation : geometry_test {
    // Feeds `points` to a live stroke in one updateStroke.
    std::shared_ptr<test_stroke> live(std::vector<ink_point> points, float width = 1.0f) {
        auto stroke = makeStroke(std::move(points), width);
        r().reset(stroke);
        r().updateStroke(stroke);
        return stroke;
    }
    // Number of dot centres (edge 1) in [from, to).
    std::uint32_t dotCentres(std::uint32_t from, std::uint32_t to) {
        std::uint32_t n = 0;
        for (std::uint32_t k = from; k < to; ++k) {
            n += (*r().store().vertices())[k].edge == 1.0f ? 1u : 0u;
        }
        return n;
    }
};

TEST_F(tessellation, SimpleTwoPointStrokeIsDotSidePairDot) {
    live({pt(0, 0), pt(10, 0)});
    EXPECT_EQ(r().tessellation().vertexEnd(), 42u);
    EXPECT_EQ(r().tessellation().vertexCommit(),
              20u);  // the start dot is final, P1's end is provisional
    const auto v = written();
    EXPECT_EQ(v[0].x, 0.0f);    // centre of dot(P0)
    EXPECT_EQ(v[20].x, 10.0f);  // side pair of P1
    EXPECT_EQ(v[20].edge, 2.0f);
    EXPECT_EQ(v[22].edge, 1.0f);  // centre of dot(P1)
    EXPECT_EQ(v[22].x, 10.0f);
    EXPECT_EQ(dotCentres(0, 42), 18u);
}

TEST_F(tessellation, SimpleMiddlePointGetsADotOnlyWhenItsSuccessorOverlaps) {
    struct row {
        float spacing;
        std::uint32_t vertices;
    };
    // dot(P0) 20, side pair(P1) 2, [dot(P1) 20], side pair(P2) 2, dot(P2) 20.
    for (const row c : {row{0.5f, 64}, row{5.0f, 44}}) {
        live({pt(0, 0), pt(c.spacing, 0), pt(2 * c.spacing, 0)});
        EXPECT_EQ(r().tessellation().vertexEnd(), c.vertices) << c.spacing;
        EXPECT_EQ(r().tessellation().vertexCommit(), c.vertices - 22) << c.spacing;
    }
}

TEST_F(tessellation, CoincidentEndPointsCollapseOntoThePoint) {
    live({pt(0, 0), pt(4, 0), pt(4, 0)});
    const auto v = written();
    // P2's normal is (0, 0): its side pair and dot lie on the point itself.
    for (std::uint32_t k = r().tessellation().vertexCommit(); k < r().tessellation().vertexEnd();
         ++k) {
        EXPECT_EQ(v[k].x, 4.0f);
        EXPECT_EQ(v[k].y, 0.0f);
    }
}

TEST_F(tessellation, SmoothTwoPointStrokeEqualsTheSimpleOne) {
    live({pt(1, 2, 0.7f), pt(9, 5, 0.9f)});
    const auto simple = written();
    configuration->smoothing = true;
    live({pt(1, 2, 0.7f), pt(9, 5, 0.9f)});
    EXPECT_TRUE(sameVertices(written(), simple));
}

TEST_F(tessellation, SmoothThreePointStraightStroke) {
    configuration->smoothing = true;
    configuration->sampleSpacing = 1.0f;
    live({pt(0, 0), pt(10, 0), pt(20, 0)}, 0.1f);
    // Start dot 20; 9 side pairs of the first segment's 10 samples; 9 of the second's; the end
    // cap's side pair and dot 22. All normals are equal, so no corner dots.
    EXPECT_EQ(r().tessellation().vertexEnd(), 20u + 18u + 18u + 22u);
    EXPECT_EQ(r().tessellation().vertexCommit(), 38u);
    EXPECT_EQ(dotCentres(20, 58), 0u);
    const auto v = written();
    EXPECT_EQ(v[0].x, 0.0f);
    EXPECT_EQ(v[20].x, 0.0f);   // first sample of the first segment
    EXPECT_EQ(v[38].x, 10.0f);  // first sample of the second segment
    EXPECT_EQ(v[56].x, 20.0f);  // end cap
    EXPECT_EQ(v[58].edge, 1.0f);
    EXPECT_EQ(v[58].x, 20.0f);
}

TEST_F(tessellation, SharpTurnGetsCornerDotsAndAGentleOneDoesNot) {
    configuration->smoothing = true;
    configuration->sampleSpacing = 100.0f;  // four samples per segment: coarse turns
    live({pt(0, 0), pt(10, 0), pt(10, 10), pt(0, 10)}, 0.1f);
    EXPECT_GT(dotCentres(20, r().tessellation().vertexEnd() - 20), 0u);
    configuration->sampleSpacing = 1.0f;
    live({pt(0, 0), pt(10, 0), pt(20, 1), pt(30, 3)}, 0.1f);
    EXPECT_EQ(dotCentres(20, r().tessellation().vertexEnd() - 20), 0u);
}

TEST_F(tessellation, FallingPressureOnAShortLastStepEndsWithACommittedDot) {
    configuration->smoothing = true;
    auto stroke = live({pt(0, 0), pt(0.5f, 0), pt(1.0f, 0, 0.5f)});
    const std::uint32_t end = r().tessellation().vertexEnd();
    EXPECT_EQ(r().tessellation().vertexCommit(), end);
    // Equal pressures: no extra dot, the commit stays after the first segment.
    live({pt(0, 0), pt(0.5f, 0), pt(1.0f, 0)});
    EXPECT_EQ(r().tessellation().vertexEnd(), end - 22);
    EXPECT_LT(r().tessellation().vertexCommit(), r().tessellation().vertexEnd());

    // A further point writes the segment once more after the committed extra dot.
    live({pt(0, 0), pt(0.5f, 0), pt(1.0f, 0, 0.5f)});
    const auto committed = written(0, end);
    stroke = std::dynamic_pointer_cast<test_stroke>(r().stroke());
    stroke->add(1.5f, 0, 0.5f);
    r().updateStroke(stroke);
    EXPECT_TRUE(sameVertices(written(0, end), committed));
    EXPECT_GT(r().tessellation().vertexEnd(), end);
}

// The extra dot lies at A1 (here a corner cut, since the step before is over five times as long)
// and is turned by the raw point's own normal, not by the end cap's.
TEST_F(tessellation, FallingPressureDotSitsAtA1WithThePreviousPointsNormal) {
    configuration->smoothing = true;
    // Width 2: the cut end lies within the mean half width (2 and 1.6) of the last point.
    live({pt(0, 0), pt(5, 0), pt(5.4f, 0.3f, 0.5f)}, 2.0f);
    ASSERT_EQ(r().tessellation().vertexCommit(), r().tessellation().vertexEnd());
    // A1: the midpoint of the midpoints of (0,0)-(5,0) and (5,0)-(5.4,0.3).
    const float ax = (0.0f + (5.0f - 0.0f) / 2.0f + (5.0f + (5.4f - 5.0f) / 2.0f)) / 2.0f;
    const float ay = (0.0f + (0.0f - 0.0f) / 2.0f + (0.0f + (0.3f - 0.0f) / 2.0f)) / 2.0f;
    // Normal of (5,0) between its neighbours: perp(P2 - P1) + perp(P1 - P0), normalised.
    const float nx = (0.3f - 0.0f) + (0.0f - 0.0f);
    const float ny = -(5.4f - 5.0f) + -(5.0f - 0.0f);
    const float l = std::sqrt(nx * nx + ny * ny);
    const float ux = nx / l * 2.0f, uy = ny / l * 2.0f;  // times the half width at pressure 1
    const auto v = written();
    const std::size_t e = v.size();
    EXPECT_THAT(v[e - 22], VertexBitsAre(vertex{ax - ux, ay - uy, 1.0f, 2.0f}));  // side pair at A1
    EXPECT_THAT(v[e - 21], VertexBitsAre(vertex{ax + ux, ay + uy, 1.0f, 0.0f}));
    EXPECT_THAT(v[e - 20],
                VertexBitsAre(vertex{ax, ay, 1.0f, 1.0f}));  // the dot's centre and first rim
    EXPECT_THAT(v[e - 19], VertexBitsAre(vertex{ax + ux, ay + uy, 1.0f, 0.0f}));
    EXPECT_THAT(v[e - 1],
                VertexBitsAre(vertex{ax + ux, ay + uy, 1.0f, 0.0f}));  // its closing side pair
}

// Only a fall by more than a tenth of A1's pressure ends the stroke with the extra dot.
TEST_F(tessellation, FallingPressureNeedsAFallOfMoreThanATenth) {
    configuration->smoothing = true;
    struct row {
        float last;
        bool extraDot;
    };
    for (const row c : {row{0.85f, true}, row{0.95f, false}, row{1.2f, false}}) {
        live({pt(0, 0), pt(0.5f, 0), pt(1.0f, 0, c.last)});
        EXPECT_EQ(r().tessellation().vertexCommit() == r().tessellation().vertexEnd(), c.extraDot)
            << c.last;
    }
}

TEST_F(tessellation, FallingPressureTestFailsForAZeroPressure) {
    configuration->smoothing = true;
    for (const float last : {0.0f, 0.5f}) {
        live({pt(0, 0), pt(0.5f, 0, 0.0f), pt(1.0f, 0, last)});
        EXPECT_LT(r().tessellation().vertexCommit(), r().tessellation().vertexEnd()) << last;
    }
}

TEST_F(tessellation, EachPointTakesThePathChosenForIt) {
    const std::vector<ink_point> points = {pt(0, 0), pt(10, 0), pt(20, 0)};
    struct row {
        std::vector<bool> smooth;
        std::uint32_t vertices;
    };
    // Simple twice commits the start dot (20); the third point then writes either the simple
    // rewrite (2 + 22) or a whole smoothed start (78) behind it.
    for (const row& c : {row{{false, false, false}, 44}, row{{false, false, true}, 98},
                         row{{true, true, true}, 78}}) {
        configuration->smoothingAnswers = c.smooth;
        const int asked = configuration->smoothingCalls;
        live(points, 0.1f);
        EXPECT_EQ(r().tessellation().vertexEnd(), c.vertices);
        EXPECT_EQ(configuration->smoothingCalls - asked, 3);  // asked once per point
    }
}

}  // namespace
}  // namespace zarn::ink::test
