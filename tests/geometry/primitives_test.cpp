#include <cmath>
#include <string>

#include "tests/geometry/geometry_fixture.h"
#include "tests/support/renderer_primitives.h"

namespace zarn::ink::test {
namespace {

struct primitives : geometry_test {
    std::shared_ptr<test_stroke> stroke = std::make_shared<test_stroke>();

    // Makes `stroke` current without writing anything.
    ink_renderer& current(std::vector<ink_point> points = {}, float width = 1.0f) {
        stroke->list->points = std::move(points);
        stroke->width = width;
        r().reset(stroke);
        return r();
    }
};

TEST_F(primitives, HalfWidthTakesTheFloorByWidthAndPressure) {
    struct row {
        float width, pressure, expected;
    };
    const row rows[] = {
        {0.089f, 0.0f, 0.089f * 0.1f},  // compared as floats: 0.089f is thin
        {0.09f, 0.0f, 0.09f * 0.8f},
        {1.0f, 0.5f, 0.8f},
        {1.0f, 1.2f, 1.2f},
        {1.0f, 0.8f, 0.8f},
        {2.0f, -3.0f, 1.6f},
        {0.05f, 0.5f, 0.025f},  // a thin stroke's floor is 0.1, so the pressure wins
    };
    for (const row& c : rows) {
        current({}, c.width);
        EXPECT_EQ(renderer_primitives::halfWidth(r(), pt(0, 0, c.pressure)), c.expected)
            << "width " << c.width << " pressure " << c.pressure;
    }
}

TEST_F(primitives, SegmentAndJoinNormals) {
    struct row {
        float2 a, b, expected;
    };
    const row segments[] = {
        {{0, 0}, {1, 0}, {0, -1}},  // perp turns (1, 0) into (0, -1)
        {{0, 0}, {0, 2}, {1, 0}},
        {{1, 1}, {4, 5}, {0.8f, -0.6f}},
        {{3, 3}, {3, 3}, {0, 0}},  // coincident points
    };
    for (const row& c : segments) {
        const float2 n = renderer_primitives::segmentNormal(c.a, c.b);
        EXPECT_FLOAT_EQ(n.x, c.expected.x);
        EXPECT_FLOAT_EQ(n.y, c.expected.y);
    }
    // The perpendiculars are summed before normalising: the longer segment weighs more.
    const float2 weighted = renderer_primitives::joinNormal({0, 0}, {1, 0}, {1, 3});
    EXPECT_FLOAT_EQ(weighted.x, 3.0f / std::sqrt(10.0f));
    EXPECT_FLOAT_EQ(weighted.y, -1.0f / std::sqrt(10.0f));
    const float2 straight = renderer_primitives::joinNormal({0, 0}, {1, 0}, {5, 0});
    EXPECT_FLOAT_EQ(straight.x, 0.0f);
    EXPECT_FLOAT_EQ(straight.y, -1.0f);
    const float2 back = renderer_primitives::joinNormal({0, 0}, {1, 0}, {0, 0});
    EXPECT_EQ(back.x, 0.0f);
    EXPECT_EQ(back.y, 0.0f);
}

TEST_F(primitives, PointNormalLooksAtTheNeighboursItHas) {
    current({pt(7, 7)});
    EXPECT_EQ(renderer_primitives::pointNormal(r(), 0).x, 0.0f);
    EXPECT_EQ(renderer_primitives::pointNormal(r(), 0).y, 1.0f);

    current({pt(0, 0), pt(0, 4), pt(3, 4)});
    const float2 first = renderer_primitives::pointNormal(r(), 0);  // next only
    EXPECT_FLOAT_EQ(first.x, 1.0f);
    EXPECT_FLOAT_EQ(first.y, 0.0f);
    const float2 last = renderer_primitives::pointNormal(r(), 2);  // previous only
    EXPECT_FLOAT_EQ(last.x, 0.0f);
    EXPECT_FLOAT_EQ(last.y, -1.0f);
    const float2 middle =
        renderer_primitives::pointNormal(r(), 1);  // both: (4, 0) + (0, -3), normalised
    EXPECT_FLOAT_EQ(middle.x, 0.8f);
    EXPECT_FLOAT_EQ(middle.y, -0.6f);
}

TEST_F(primitives, SidePairStraddlesThePointAlongTheNormal) {
    current({}, 2.0f);
    vertex* pos = r().store().vertices()->data() + 10;
    EXPECT_EQ(renderer_primitives::emitSidePair(r(), pt(5, 5, 0.5f), {0.6f, 0.8f}, pos), 2u);
    EXPECT_EQ(pos, r().store().vertices()->data() + 12);
    const float h = 1.6f;  // width 2 at the floor 0.8
    EXPECT_TRUE(sameVertices(written(10, 2), {{5 - 0.6f * h, 5 - 0.8f * h, 0.5f, 2.0f},
                                              {5 + 0.6f * h, 5 + 0.8f * h, 0.5f, 0.0f}}));
}

TEST_F(primitives, DotVertexCountFollowsTheSegmentCount) {
    struct row {
        std::uint32_t segments, vertices;
    };
    for (const row c : {row{16, 36}, row{0, 4}, row{8, 20}, row{1, 6}}) {
        configuration->dotSegmentCount = c.segments;
        renderer.reset();
        current();
        vertex* pos = r().store().vertices()->data();
        EXPECT_EQ(renderer_primitives::emitDot(r(), pt(1, 2, 0.9f), {0, 1}, pos), c.vertices);
        EXPECT_EQ(pos - r().store().vertices()->data(), c.vertices);
        const auto dot = written(0, c.vertices);
        for (std::uint32_t k = 0; k + 2 < c.vertices; ++k) {
            // Centre and rim alternate; every vertex carries the point's pressure.
            EXPECT_EQ(dot[k].edge, k % 2 == 0 ? 1.0f : 0.0f);
            EXPECT_EQ(dot[k].pressure, 0.9f);
        }
        // The rim starts on the normal; the closing side pair ends where the rim started.
        EXPECT_THAT(dot[1], VertexBitsAre(vertex{1.0f, 2.0f + 0.9f, 0.9f, 0.0f}));
        EXPECT_THAT(dot[c.vertices - 1], VertexBitsAre(vertex{1.0f, 2.0f + 0.9f, 0.9f, 0.0f}));
        EXPECT_THAT(dot[c.vertices - 2], VertexBitsAre(vertex{1.0f, 2.0f - 0.9f, 0.9f, 2.0f}));
    }
}

TEST_F(primitives, DotRimTurnsByTheRotationMatrix) {
    configuration->dotSegmentCount = 4;
    current();
    vertex* pos = r().store().vertices()->data();
    renderer_primitives::emitDot(r(), pt(0, 0), {1, 0}, pos);
    const float c = r().tessellation().dotRotation().c, s = r().tessellation().dotRotation().s;
    // Rim k is rim k-1 rotated: (x c + y s, -x s + y c).
    float x = 1.0f, y = 0.0f;  // half width 1 along n
    const auto dot = written(0, 12);
    for (int k = 0; k <= 4; ++k) {
        EXPECT_THAT(dot[2 * k], VertexBitsAre(vertex{0, 0, 1.0f, 1.0f}));
        EXPECT_THAT(dot[2 * k + 1], VertexBitsAre(vertex{0.0f + x, 0.0f + y, 1.0f, 0.0f}))
            << "rim " << k;
        const float nx = x * c + y * s;
        const float ny = -x * s + y * c;
        x = nx;
        y = ny;
    }
}

TEST_F(primitives, OnePointStrokeIsADotWhoseBoundsSpanTheHalfWidth) {
    configuration->dotSegmentCount = 4;
    auto one = makeStroke({pt(10, 20)}, 2.0f);
    r().addStroke(one);
    const float h = 2.0f;
    EXPECT_EQ(r().tessellation().vertexEnd(), 12u);
    EXPECT_THAT(written()[1], VertexBitsAre(vertex{10, 20 + h, 1.0f, 0.0f}));  // normal (0, 1)
    const rectangle b = r().getBounds();
    EXPECT_NEAR(b.left, 10 - h, 1e-5);
    EXPECT_NEAR(b.right, 10 + h, 1e-5);
    EXPECT_NEAR(b.bottom, 20 - h, 1e-5);
    EXPECT_NEAR(b.top, 20 + h, 1e-5);
    // Rewriting the geometry elsewhere keeps the extent: bounds never shrink.
    r().addStroke(makeStroke({pt(0, 0)}, 0.5f));
    EXPECT_NEAR(r().getBounds().right, 10 + h, 1e-5);
    EXPECT_NEAR(r().getBounds().left, -0.5f, 1e-5);
}

// A host that answers 0 segments when the renderer is made and 8 later (against its promise)
// still gets dots whose rim closes, turned for the 8 segments in force, and no NaN.
TEST_F(primitives, DotRotationFollowsTheSegmentCountInForce) {
    configuration->dotSegmentCount = 0;
    r();
    configuration->dotSegmentCount = 8;
    r().addStroke(makeStroke({pt(10, 20)}, 2.0f));
    ASSERT_EQ(r().tessellation().vertexEnd(), 20u);
    const auto dot = written();
    for (const vertex& v : dot) {
        EXPECT_FALSE(std::isnan(v.x) || std::isnan(v.y));
    }
    EXPECT_NEAR(dot[1].x, dot[17].x, 1e-5);  // rim 0 and rim 8: a full turn
    EXPECT_NEAR(dot[1].y, dot[17].y, 1e-5);
    EXPECT_NEAR(dot[9].y, 20.0f - 2.0f, 1e-5);  // rim 4: half a turn
}

TEST_F(primitives, OverlapsIsStrictOnTheMeanHalfWidth) {
    current({}, 1.0f);
    struct row {
        ink_point a, b;
        bool expected;
    };
    const row rows[] = {
        {pt(0, 0), pt(0.5f, 0), true},
        {pt(0, 0), pt(1, 0), false},                // exactly the mean half width
        {pt(0, 0), pt(0, 0), true},                 // coincident
        {pt(0, 0, 2.0f), pt(1.4f, 0, 1.0f), true},  // mean of 2 and 1
        {pt(0, 0), pt(5, 0), false},
    };
    for (const row& c : rows) {
        EXPECT_EQ(renderer_primitives::overlaps(r(), c.a, c.b), c.expected) << c.b.x;
    }
}

// Each primitive asks the width and the segment count once, however many half widths and rim
// steps it takes (they cannot change within one call).
TEST_F(primitives, WidthAndSegmentCountAreAskedOncePerPrimitive) {
    struct counting_stroke : test_stroke {
        int widthCalls = 0;
        float getWidth() override {
            ++widthCalls;
            return width;
        }
    };
    struct row {
        const char* what;
        std::uint32_t segments;
        int widthCalls, segmentCalls;
    };
    const row rows[] = {
        {"half width", 8, 1, 0}, {"side pair", 8, 1, 0}, {"dot of 8", 8, 1, 1},
        {"dot of 0", 0, 1, 1},   {"overlaps", 8, 1, 0},
    };
    for (const row& c : rows) {
        configuration->dotSegmentCount = c.segments;
        auto counting = std::make_shared<counting_stroke>();
        r().reset(counting);
        configuration->dotSegmentCountCalls = 0;
        vertex* pos = r().store().vertices()->data();
        const std::string what = c.what;
        if (what == "half width") {
            renderer_primitives::halfWidth(r(), pt(0, 0));
        } else if (what == "side pair") {
            renderer_primitives::emitSidePair(r(), pt(0, 0), {0, 1}, pos);
        } else if (what == "overlaps") {
            renderer_primitives::overlaps(r(), pt(0, 0), pt(1, 0));
        } else {
            renderer_primitives::emitDot(r(), pt(0, 0), {0, 1}, pos);
        }
        EXPECT_EQ(counting->widthCalls, c.widthCalls) << c.what;
        EXPECT_EQ(configuration->dotSegmentCountCalls, c.segmentCalls) << c.what;
    }
}

TEST_F(primitives, AngleBetweenClampsAndPropagatesNaN) {
    const float halfPi = std::acos(0.0f);
    EXPECT_EQ(renderer_primitives::angleBetween({1, 0}, {2, 0}), 0.0f);
    EXPECT_EQ(renderer_primitives::angleBetween({1, 0}, {0, 3}), halfPi);
    EXPECT_EQ(renderer_primitives::angleBetween({1, 0}, {-1, 0}), halfPi);  // beyond 90 reads as 90
    EXPECT_TRUE(std::isnan(renderer_primitives::angleBetween({0, 0}, {1, 0})));
    // A quotient rounded above 1 is clamped rather than giving NaN.
    const float2 v{0.1f, 0.7f};
    EXPECT_EQ(renderer_primitives::angleBetween(v, v), 0.0f);
    EXPECT_NEAR(renderer_primitives::toDegrees(renderer_primitives::angleBetween({1, 0}, {1, 1})),
                45.0f, 1e-4);
    EXPECT_NEAR(renderer_primitives::toRadians(130.0f), 130.0 * 3.14159265358979 / 180.0, 1e-6);
    EXPECT_EQ(renderer_primitives::toRadians(130.0f), 130.0f * 3.1415927f / 180.0f);
    // Multiplied first, then divided: for these values the other grouping rounds differently.
    for (const float v : {0.0147f, 0.0969f, 1.37f, 3.96f}) {
        EXPECT_EQ(renderer_primitives::toDegrees(v), v * 180.0f / 3.1415927f) << v;
        EXPECT_EQ(renderer_primitives::toRadians(v), v * 3.1415927f / 180.0f) << v;
    }
}

}  // namespace
}  // namespace zarn::ink::test
