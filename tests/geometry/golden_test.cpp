// Golden strokes checked vertex by vertex against an independent model of the finished strip,
// and properties of live and kept intake.

#include <cmath>
#include <random>

#include "tests/geometry/geometry_fixture.h"
#include "tests/geometry/stroke_formulas.h"
#include "tests/support/paths.h"

namespace zarn::ink::test {
namespace {

// The finished strip of a stroke, built directly from its description: for the simple path
// dot(P0), then each middle point's side pair (and dot when its successor overlaps), then the
// last point's side pair and dot; for the smoothed path the start dot, every segment's samples
// but the last (with corner dots), and the end cap. Single precision, in the order of the
// formulas.
struct model {
    std::vector<ink_point> P;
    float W = 1.0f;
    std::uint32_t N = 8;
    float spacing = 1.0f;
    // Shared output: side() and dot() append to it, and simple() and smooth() clear it first, so
    // one model can be asked more than once.
    std::vector<vertex> out;

    void side(const ink_point& p, float2 n) {
        const float h = formulas::halfWidth(W, p.pressure);
        out.push_back({p.x - n.x * h, p.y - n.y * h, p.pressure, 2.0f});
        out.push_back({p.x + n.x * h, p.y + n.y * h, p.pressure, 0.0f});
    }
    void dot(const ink_point& p, float2 n) {
        const formulas::rim_step step(N);
        const float h = formulas::halfWidth(W, p.pressure);
        float2 r{n.x * h, n.y * h};
        for (std::uint32_t k = 0; k <= N; ++k) {
            out.push_back({p.x, p.y, p.pressure, 1.0f});
            out.push_back({p.x + r.x, p.y + r.y, p.pressure, 0.0f});
            r = step.apply(r);
        }
        side(p, n);
    }

    std::vector<vertex> simple() {
        using formulas::joinNormal;
        using formulas::segmentNormal;
        out.clear();
        const std::size_t k = P.size() - 1;
        if (k == 0) {
            dot(P[0], {0, 1});
            return out;
        }
        dot(P[0], segmentNormal(P[0], P[1]));
        for (std::size_t j = 1; j < k; ++j) {
            const float2 n = joinNormal(P[j - 1], P[j], P[j + 1]);
            side(P[j], n);
            if (formulas::overlaps(W, P[j], P[j + 1])) {
                dot(P[j], n);
            }
        }
        side(P[k], segmentNormal(P[k - 1], P[k]));
        dot(P[k], segmentNormal(P[k - 1], P[k]));
        return out;
    }

    std::array<ink_point, 4> controls(std::size_t j) const {
        return formulas::controlPoints(P[j > 0 ? j - 1 : j], P[j], P[j + 1],
                                       j + 2 < P.size() ? &P[j + 2] : nullptr);
    }
    // For strokes of at least three points without a falling-pressure end on the way.
    std::vector<vertex> smooth() {
        using formulas::joinNormal;
        out.clear();
        float2 running{};
        ink_point last{};
        std::array<ink_point, 4> a;
        std::vector<ink_point> b;
        for (std::size_t j = 0; j + 1 < P.size(); ++j) {
            a = controls(j);
            b = formulas::curveSamples(a, spacing);
            if (j == 0) {
                running = joinNormal(a[0], a[1], b[1]);
                dot(a[1], running);
                last = a[0];
            }
            for (std::size_t k = 0; k + 1 < b.size(); ++k) {
                const ink_point& prev = k == 0 ? last : b[k - 1];
                const float2 n = joinNormal(prev, b[k], b[k + 1]);
                if (formulas::turnDegrees(n, running) > 25.0f) {
                    ink_point c = b[k];
                    c.pressure = (prev.pressure + b[k].pressure + b[k + 1].pressure) / 3.0f;
                    side(c, n);
                    dot(c, n);
                } else {
                    side(b[k], n);
                }
                running = n;
            }
            last = b[b.size() - 2];
        }
        const float2 n = joinNormal(b[b.size() - 2], a[2], a[3]);
        side(a[2], n);
        dot(a[2], n);
        return out;
    }
};

struct golden : geometry_test {
    // Reads back only the newest block, so strokes added earlier to the same renderer do not
    // disturb the comparison.
    std::vector<vertex> add(const std::vector<ink_point>& points, float width) {
        r().addStroke(makeStroke(points, width));
        const auto& block = r().blocks()->back();
        return written(block.start, block.count);
    }
    // Copies the settings as they are now, so they must be the ones the renderer used for the
    // stroke.
    model modelOf(const std::vector<ink_point>& points, float width) const {
        model m;
        m.P = points;
        m.W = width;
        m.N = configuration->dotSegmentCount;
        m.spacing = configuration->sampleSpacing;
        return m;
    }
};

struct golden_paths : golden, ::testing::WithParamInterface<path_row> {};

// A smooth random walk, like handwriting: turn rate and pressure drift slowly.
std::vector<ink_point> walk(std::mt19937& random, int points, bool risingPressure) {
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<ink_point> p;
    float x = 100.0f, y = 100.0f, heading = 0.0f, turn = 0.0f, pressure = 0.3f;
    for (int k = 0; k < points; ++k) {
        p.push_back(pt(x, y, pressure));
        turn = 0.8f * turn + 0.3f * unit(random);
        heading += turn;
        // Steps lie between 0.3 and 2.7, so neighbouring points do not coincide.
        const float step = 1.5f + 1.2f * unit(random);
        x += step * std::cos(heading);
        y += step * std::sin(heading);
        pressure = risingPressure ? pressure + 0.004f : 0.6f + 0.35f * unit(random);
    }
    return p;
}

TEST_F(golden, SimpleTwoPointStrokeByHand) {
    configuration->dotSegmentCount = 0;  // no rotation: every rim vertex lies on the normal
    const auto v = add({pt(0, 0), pt(10, 0)}, 1.0f);
    // The normal of both points is (0, -1), the half width 1.
    const std::vector<vertex> expected = {
        {0, 0, 1, 1},  {0, -1, 1, 0},  {0, 1, 1, 2},  {0, -1, 1, 0},   // dot(P0)
        {10, 1, 1, 2}, {10, -1, 1, 0},                                 // side pair(P1)
        {10, 0, 1, 1}, {10, -1, 1, 0}, {10, 1, 1, 2}, {10, -1, 1, 0},  // dot(P1)
    };
    EXPECT_TRUE(sameVertices(v, expected));
}

TEST_F(golden, SimpleStrokesMatchTheModel) {
    const std::vector<std::vector<ink_point>> strokes = {
        {pt(3, 4, 0.5f)},
        {pt(0, 0, 0.2f), pt(3, 4, 1.3f)},
        {pt(0, 0), pt(0.5f, 0.1f, 0.9f), pt(1.0f, 0.3f, 0.4f), pt(6, 2), pt(6, 2), pt(9, -3)},
        {pt(1.5f, -2.25f, 0.7f), pt(4.75f, 3.0f, 1.1f), pt(-2.0f, 8.5f, 0.85f)},
    };
    for (const std::uint32_t segments : {8u, 5u}) {
        configuration->dotSegmentCount = segments;
        // Drops the renderer so that the next r() builds one under the new segment count.
        renderer.reset();
        for (const auto& s : strokes) {
            for (const float width : {1.0f, 0.05f, 2.5f}) {
                EXPECT_TRUE(sameVertices(add(s, width), modelOf(s, width).simple()))
                    << s.size() << " points, width " << width << ", " << segments;
            }
        }
    }
}

TEST_F(golden, SmoothedStrokesMatchTheModel) {
    configuration->smoothing = true;
    const std::vector<std::vector<ink_point>> strokes = {
        {pt(0, 0), pt(10, 0), pt(20, 0)},
        {pt(0, 0, 0.3f), pt(10, 0, 0.5f), pt(10, 10, 0.7f), pt(0, 10, 0.9f)},  // corner dots
        {pt(0, 0), pt(100, 0), pt(101, 0), pt(101, 30)},                       // corner cuts
        {pt(5, 5, 0.4f), pt(7.5f, 9.25f, 0.6f), pt(12, 11, 0.6f), pt(13, 18, 1.2f),
         pt(9, 22, 1.3f)},
    };
    // The spacings reach both limits: a chord of 10 gives 40 samples at 0.25 and falls to the
    // floor of 4 at 40, while long chords at 0.25 hit the cap of 100.
    for (const float spacing : {1.0f, 0.25f, 40.0f}) {
        configuration->sampleSpacing = spacing;
        for (const auto& s : strokes) {
            EXPECT_TRUE(sameVertices(add(s, 1.0f), modelOf(s, 1.0f).smooth()))
                << s.size() << " points, spacing " << spacing;
        }
    }
    std::mt19937 random(7);
    for (int k = 0; k < 20; ++k) {
        // Rising pressure keeps the walk within what smooth() models, which has no rule for a
        // falling-pressure end.
        const auto s = walk(random, 30 + k, true);
        EXPECT_TRUE(sameVertices(add(s, 1.5f), modelOf(s, 1.5f).smooth())) << "walk " << k;
    }
}

TEST_F(golden, RandomSimpleStrokesMatchTheModel) {
    std::mt19937 random(3);
    for (int k = 0; k < 20; ++k) {
        const auto s = walk(random, 20 + 3 * k, false);
        EXPECT_TRUE(sameVertices(add(s, 2.0f), modelOf(s, 2.0f).simple())) << "walk " << k;
    }
}

// Feeding a stroke to a live renderer, a few points per update, ends with exactly the
// vertices that addStroke writes for the finished stroke.
TEST_P(golden_paths, LiveStrokeEndsLikeTheKeptStroke) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> chunk(1, 4);
    const bool smooth = GetParam().smoothing;
    configuration->smoothing = smooth;
    for (int k = 0; k < 12; ++k) {
        // Constant pressure on the smoothed path: a falling-pressure end depends on whether
        // the next point is known yet.
        auto points = walk(random, 2 + 9 * k, false);
        if (smooth) {
            for (auto& p : points)
                p.pressure = 0.7f;
        }
        renderer.reset();
        auto stroke = std::make_shared<test_stroke>();
        r().reset(stroke);
        for (std::size_t next = 0; next < points.size();) {
            // One point per update on every other stroke, a few on the others.
            const std::size_t wanted = k % 2 == 0 ? 1u : std::size_t(chunk(random));
            const std::size_t n = std::min(points.size() - next, wanted);
            for (std::size_t j = 0; j < n; ++j)
                stroke->list->points.push_back(points[next++]);
            r().updateStroke(stroke);
        }
        ASSERT_EQ(r().blocks()->size(), 1u);
        // The single block must reach the end of the written vertices, so nothing from earlier
        // updates is left behind it.
        EXPECT_EQ((*r().blocks())[0].count, r().tessellation().vertexEnd());
        const auto live = written();
        const rectangle bounds = r().getBounds();
        for (const vertex& v : live) {
            EXPECT_TRUE(bounds.left <= v.x && v.x <= bounds.right && bounds.bottom <= v.y &&
                        v.y <= bounds.top);
        }

        // A fresh renderer makes the kept stroke start at vertex 0 as the live one did, so the
        // lists compare index by index.
        renderer.reset();
        r().addStroke(makeStroke(points));
        EXPECT_TRUE(sameVertices(written(), live)) << "stroke " << k;
    }
}

// Each kept stroke is one strip right behind the one before, holding exactly the vertices of
// its finished strip, and the bounds contain every vertex written.
TEST_P(golden_paths, BlocksAreContiguousStripsOfTheirStrokesVertices) {
    std::mt19937 random(5);
    const bool smooth = GetParam().smoothing;
    configuration->smoothing = smooth;
    configuration->initialVertexCount = 16;  // many growth steps on the way
    std::vector<std::vector<ink_point>> strokes;
    for (int k = 0; k < 15; ++k) {
        strokes.push_back(walk(random, 3 + 5 * k, true));
        r().addStroke(makeStroke(strokes.back(), 1.25f));
    }
    std::uint32_t start = 0;
    ASSERT_EQ(r().blocks()->size(), strokes.size());
    for (std::size_t k = 0; k < strokes.size(); ++k) {
        const auto& block = (*r().blocks())[k];
        model m = modelOf(strokes[k], 1.25f);
        const auto expected = smooth ? m.smooth() : m.simple();
        EXPECT_EQ(block.start, start);
        EXPECT_EQ(block.count, expected.size());
        start += block.count;
    }
    EXPECT_EQ(start, r().tessellation().vertexEnd());
    const rectangle b = r().getBounds();
    for (const vertex& v : written()) {
        ASSERT_TRUE(b.left <= v.x && v.x <= b.right && b.bottom <= v.y && v.y <= b.top);
    }
}

// The store growing in the middle of a primitive or of a segment's side pairs changes no vertex:
// strokes kept in a store that starts at 16 vertices and grows by 1 % give the bits of a store
// that never grows.
TEST_P(golden_paths, AGrowingStoreGivesTheVerticesOfALargeOne) {
    std::mt19937 random(9);
    configuration->smoothing = GetParam().smoothing;
    std::vector<std::vector<ink_point>> strokes;
    for (int k = 0; k < 12; ++k) {
        strokes.push_back(walk(random, 2 + 7 * k, true));
    }
    configuration->initialVertexCount = 1u << 20;
    for (const auto& points : strokes) {
        r().addStroke(makeStroke(points, 1.25f));
    }
    // The vertices are copied out before the renderer is dropped, because the second run needs a
    // new renderer with the small store.
    const std::vector<vertex> large = written();
    renderer.reset();
    configuration->initialVertexCount = 16;
    configuration->vertexGrowthPercent = 1;
    for (const auto& points : strokes) {
        r().addStroke(makeStroke(points, 1.25f));
    }
    EXPECT_TRUE(sameVertices(written(), large));
}

INSTANTIATE_TEST_SUITE_P(paths, golden_paths, ::testing::ValuesIn(bothPaths), pathName);

}  // namespace
}  // namespace zarn::ink::test
