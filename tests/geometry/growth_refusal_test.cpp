// A host that refuses a growth of the store (the budget signal from getVertexGrowthPercent) or
// fails in it: the growth is asked once, the store keeps its size, and the stop, or the
// exception as the host raised it, falls on the point whose geometry, provisional end included,
// first reaches the store's last slot, whether that end is written or held within a call.

#include <stdexcept>
#include <string>
#include <tuple>

#include "tests/geometry/geometry_fixture.h"

namespace zarn::ink::test {
namespace {

// A 12-point line with points 3 apart, half width 1 (no point overlaps the next), a dot of 8
// segments (20 vertices), a store of 60 vertices growing by 50 %.
//
// Simple path: point 1 writes dot(P0) [0, 20), commits, and its end (side pair and dot) to 42;
// each further point i writes the side pair of P(i-1), commits at 20 + 2 (i - 1), and ends 22
// vertices later. Point 10 is the first whose end reaches the last slot (59): it commits at 38,
// its end's side pair returns (40), and its dot asks for growth at vertex 59.
// Smoothed path (spacing 1: 4 samples, 3 side pairs per segment, no corners): point 2 writes the
// start dot, the first segment (commit 26) and an end to 54; point 3 commits at 32, writes its
// segment to 38 and the cap's side pair to 40, and the cap's dot asks at vertex 59.
struct path_case {
    const char* name;
    bool smoothing;
    std::uint32_t stopPoint;
    std::uint32_t commit;
    std::uint32_t end;
};
const path_case kPaths[] = {{"simple", false, 10, 38, 40}, {"smoothed", true, 3, 32, 40}};
void PrintTo(const path_case& c, std::ostream* out) {
    *out << c.name;
}

enum class refusal { once, forGood, hostError };
const char* refusalName(refusal r) {
    return r == refusal::once      ? "refusedOnce"
           : r == refusal::forGood ? "refusedForGood"
                                   : "hostError";
}

using row = std::tuple<path_case, refusal, bool /* live */>;

struct growth_refusal : geometry_test, ::testing::WithParamInterface<row> {
    int asks = 0;
    refusal kind = refusal::once;

    void SetUp() override {
        configuration->initialVertexCount = 60;
        configuration->vertexGrowthPercent = 50;
        configuration->dotSegmentCount = 8;
        configuration->sampleSpacing = 1.0f;
        configuration->smoothing = std::get<0>(GetParam()).smoothing;
        kind = std::get<1>(GetParam());
        configuration->beforeGrowth = [this] {
            ++asks;
            if (kind == refusal::forGood || (kind == refusal::once && asks == 1)) {
                throw ink_renderer::max_vertex_reached_exception();
            }
            if (kind == refusal::hostError && asks == 1) {
                throw std::runtime_error("no growth today");
            }
        };
    }
    std::vector<ink_point> line() const {
        std::vector<ink_point> points;
        for (int k = 0; k < 12; ++k) {
            points.push_back(pt(3.0f * static_cast<float>(k), 5.0f));
        }
        return points;
    }
    // The stroke whole (kept), or live in two updates of six points each: the stop comes inside
    // an update, not at its last point.
    void take(const std::shared_ptr<test_stroke>& stroke, const std::vector<ink_point>& points,
              bool live) {
        if (!live) {
            stroke->list->points = points;
            r().addStroke(stroke);
            return;
        }
        r().reset(stroke);
        for (std::size_t half : {0u, 6u}) {
            stroke->list->points.insert(stroke->list->points.end(), points.begin() + half,
                                        points.begin() + half + 6);
            r().updateStroke(stroke);
        }
    }
};

TEST_P(growth_refusal, IsAskedOnceKeepsTheStoreAndStopsOnThePointThatReachesTheLastSlot) {
    const path_case& path = std::get<0>(GetParam());
    const bool live = std::get<2>(GetParam());
    auto stroke = std::make_shared<test_stroke>();
    if (kind == refusal::hostError) {
        try {
            take(stroke, line(), live);
            ADD_FAILURE() << "the host's exception did not pass out";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "no growth today");  // as raised
        }
        EXPECT_FALSE(r().tessellation().stopped());
        EXPECT_EQ(r().tessellation().pointIndex(), path.stopPoint);  // not advanced past it
    } else {
        EXPECT_NO_THROW(take(stroke, line(), live));
        EXPECT_TRUE(r().tessellation().stopped());
        EXPECT_EQ(r().tessellation().pointIndex(), path.stopPoint + 1);
    }
    EXPECT_EQ(asks, 1);
    EXPECT_EQ(r().store().vertices()->size(), 60u);
    EXPECT_EQ(r().store().capacity(), 60u);
    // addStroke commits what a stopped stroke wrote; an exception leaves the commit where the
    // point had made it.
    const bool committedByAddStroke = !live && kind != refusal::hostError;
    EXPECT_EQ(r().tessellation().vertexCommit(), committedByAddStroke ? path.end : path.commit);
    EXPECT_EQ(r().tessellation().vertexEnd(), path.end);
    EXPECT_TRUE(r().blocks()->empty());
    EXPECT_TRUE(r().bundles()->empty());

    // Again from the start: a host that refused once lets the store grow now (to 90, and on as
    // needed), one that refuses for good stops on the same point.
    r().rollback();
    auto again = std::make_shared<test_stroke>();
    take(again, line(), live);
    if (kind == refusal::forGood) {
        EXPECT_EQ(asks, 2);
        EXPECT_TRUE(r().tessellation().stopped());
        EXPECT_EQ(r().tessellation().pointIndex(), path.stopPoint + 1);
        EXPECT_EQ(r().store().vertices()->size(), 60u);
        EXPECT_TRUE(r().blocks()->empty());
    } else {
        EXPECT_FALSE(r().tessellation().stopped());
        EXPECT_GE(r().store().vertices()->size(), 90u);
        ASSERT_EQ(r().blocks()->size(), 1u);
        EXPECT_EQ(r().blocks()->front().count, r().tessellation().vertexEnd());
    }
}

INSTANTIATE_TEST_SUITE_P(table, growth_refusal,
                         ::testing::Combine(::testing::ValuesIn(kPaths),
                                            ::testing::Values(refusal::once, refusal::forGood,
                                                              refusal::hostError),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<row>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    refusalName(std::get<1>(info.param)) +
                                    (std::get<2>(info.param) ? "_live" : "_kept");
                         });

}  // namespace
}  // namespace zarn::ink::test
