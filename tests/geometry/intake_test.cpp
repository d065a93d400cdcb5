#include <limits>
#include <stdexcept>
#include <string>

#include "tests/geometry/geometry_fixture.h"
#include "tests/support/paths.h"

namespace zarn::ink::test {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct intake : geometry_test {
    struct counters {
        std::uint32_t pointIndex, end, commit, bundled;
        std::size_t blocks, bundles;
        bool stopped;
        bool operator==(const counters&) const = default;
    };
    counters state() {
        return {r().tessellation().pointIndex(),
                r().tessellation().vertexEnd(),
                r().tessellation().vertexCommit(),
                r().bundledBlocks(),
                r().blocks()->size(),
                r().bundles()->size(),
                r().tessellation().stopped()};
    }
    // Pieces of blocks in the bundles whose stroke is not `stroke`.
    std::size_t piecesNotOf(const iink_stroke* stroke) {
        std::size_t n = 0;
        for (const auto& bundle : *r().bundles()) {
            for (const auto& piece : bundle.blocks) {
                n += piece.stroke.lock().get() != stroke ? 1u : 0u;
            }
        }
        return n;
    }
    static std::shared_ptr<test_stroke> line(int points, float step = 3.0f, float y = 0.0f) {
        auto s = std::make_shared<test_stroke>();
        for (int k = 0; k < points; ++k) {
            s->add(static_cast<float>(k) * step, y);
        }
        return s;
    }
};

// The same behaviour on either path.
struct intake_paths : intake, ::testing::WithParamInterface<path_row> {};

TEST_F(intake, StrokeWithoutPointsChangesNothing) {
    auto kept = line(3);
    r().addStroke(kept);
    const counters before = state();
    auto empty = std::make_shared<test_stroke>();
    r().addStroke(empty);
    EXPECT_EQ(state(), before);
    EXPECT_EQ(r().stroke(), kept);  // the empty stroke did not become current
    r().reset(empty);
    const counters afterReset = state();
    r().updateStroke(empty);
    EXPECT_EQ(state(), afterReset);
}

TEST_F(intake, LiveStrokeIsOneBlockFromVertexZeroAndKeepsItsCommittedGeometry) {
    auto stroke = std::make_shared<test_stroke>();
    r().reset(stroke);
    std::vector<vertex> committed;
    std::uint32_t commit = 0;
    for (const int points : {1, 3, 4}) {
        while (stroke->list->points.size() < static_cast<std::size_t>(points)) {
            stroke->add(static_cast<float>(stroke->list->points.size()) * 2.0f, 1.0f);
        }
        r().updateStroke(stroke);
        ASSERT_EQ(r().blocks()->size(), 1u);
        EXPECT_EQ((*r().blocks())[0].start, 0u);
        EXPECT_EQ((*r().blocks())[0].count, r().tessellation().vertexEnd());
        EXPECT_EQ((*r().blocks())[0].stroke.lock(), stroke);
        EXPECT_FALSE(r().bundles()->empty());
        EXPECT_EQ(r().tessellation().pointIndex(), static_cast<std::uint32_t>(points));
        // What was committed before this call is not rewritten.
        EXPECT_TRUE(sameVertices(written(0, commit), committed));
        commit = r().tessellation().vertexCommit();
        committed = written(0, commit);
    }
    // No new point: the same single block is rebuilt, nothing is tessellated.
    const counters before = state();
    const auto vertices = written();
    const int smoothingCalls = configuration->smoothingCalls;
    r().updateStroke(stroke);
    EXPECT_EQ(state(), before);
    EXPECT_TRUE(sameVertices(written(), vertices));
    EXPECT_EQ(configuration->smoothingCalls, smoothingCalls);
}

TEST_F(intake, KeptStrokesFollowEachOtherAndAreCommitted) {
    auto a = line(3);
    auto b = line(2, 5.0f, 10.0f);
    r().addStroke(a);
    EXPECT_EQ(r().tessellation().vertexCommit(), r().tessellation().vertexEnd());
    r().addStroke(b);
    EXPECT_EQ(r().tessellation().vertexCommit(), r().tessellation().vertexEnd());
    ASSERT_EQ(r().blocks()->size(), 2u);
    const auto& blockA = (*r().blocks())[0];
    const auto& blockB = (*r().blocks())[1];
    EXPECT_EQ(blockA.start, 0u);
    EXPECT_EQ(blockB.start, blockA.start + blockA.count);
    EXPECT_EQ(blockB.start + blockB.count, r().tessellation().vertexEnd());
    EXPECT_EQ(blockB.stroke.lock(), b);
    EXPECT_EQ(r().bundledBlocks(), 2u);
    EXPECT_EQ(r().stroke(), b);
    EXPECT_EQ(written()[blockB.start].y, 10.0f);  // B's start dot centre
}

// The host's budget: the third question of useSmoothing raises the signal.
TEST_F(intake, VertexBudgetStopsIntakeUntilRollback) {
    r().addStroke(line(2));
    const counters kept = state();
    const std::uint32_t keptEnd = r().tessellation().vertexEnd();

    configuration->smoothingAnswersBeforeStop = 2;
    auto stopped = line(5, 2.0f, 7.0f);
    EXPECT_NO_THROW(r().addStroke(stopped));
    EXPECT_TRUE(r().tessellation().stopped());
    EXPECT_EQ(r().tessellation().pointIndex(), 3u);
    EXPECT_EQ(r().blocks()->size(), 1u);  // none for the stopped stroke
    EXPECT_EQ(r().bundles()->size(), kept.bundles);
    EXPECT_GT(r().tessellation().vertexEnd(),
              keptEnd);  // the two points written before the stop stay

    // Stopped: a further stroke becomes current but gets no block.
    auto next = line(3, 2.0f, 20.0f);
    r().addStroke(next);
    EXPECT_EQ(r().stroke(), next);
    EXPECT_EQ(r().blocks()->size(), 1u);
    // A live update while stopped drops the blocks and bundles and adds none.
    r().updateStroke(next);
    EXPECT_TRUE(r().blocks()->empty());
    EXPECT_TRUE(r().bundles()->empty());

    // Recovery: rollback returns to the end of the last bundle (none now) and clears the stop.
    r().rollback();
    EXPECT_FALSE(r().tessellation().stopped());
    r().addStroke(next);
    ASSERT_EQ(r().blocks()->size(), 1u);
    EXPECT_EQ((*r().blocks())[0].start, 0u);
    EXPECT_EQ(written()[0].y, 20.0f);
}

// The growth of the store asks the host too, so the signal may come from there.
TEST_F(intake, BudgetSignalFromTheStoresGrowthStopsIntake) {
    configuration->beforeGrowth = [] { throw ink_renderer::max_vertex_reached_exception(); };
    configuration->initialVertexCount = 0;  // the very first vertex needs a growth
    EXPECT_NO_THROW(r().addStroke(line(3)));
    EXPECT_TRUE(r().tessellation().stopped());
    EXPECT_TRUE(r().blocks()->empty());
    EXPECT_EQ(r().tessellation().pointIndex(), 1u);
}

TEST_F(intake, RollbackAfterAStopOverwritesTheOrphanedVertices) {
    r().addStroke(line(2));
    const std::uint32_t keptEnd = r().tessellation().vertexEnd();
    configuration->smoothingAnswersBeforeStop = 1;
    r().addStroke(line(4, 2.0f, 7.0f));
    ASSERT_TRUE(r().tessellation().stopped());
    r().rollback();
    EXPECT_EQ(r().tessellation().vertexEnd(), keptEnd);
    r().addStroke(line(2, 2.0f, 30.0f));
    ASSERT_EQ(r().blocks()->size(), 2u);
    EXPECT_EQ((*r().blocks())[1].start, keptEnd);
    EXPECT_EQ(written()[keptEnd].y, 30.0f);
}

TEST_F(intake, OtherExceptionsPassThroughWithoutABlock) {
    auto stroke = line(3);
    r().addStroke(stroke);
    struct failing_stroke : test_stroke {
        float getWidth() override { throw std::runtime_error("host failure"); }
    };
    auto failing = std::make_shared<failing_stroke>();
    failing->add(0, 0);
    failing->add(1, 0);
    EXPECT_THROW(r().addStroke(failing), std::runtime_error);
    EXPECT_EQ(r().blocks()->size(), 1u);
    EXPECT_EQ(r().tessellation().pointIndex(), 0u);
    EXPECT_FALSE(r().tessellation().stopped());
}

// updateStroke reads the points of the current stroke; a call for any other stroke is ignored.
TEST_F(intake, UpdateForAStrokeThatIsNotCurrentIsIgnored) {
    auto current = line(2);
    auto longer = line(6);  // would make intake ask `current` for points it does not have
    // No current stroke at all.
    const counters fresh = state();
    r().updateStroke(longer);
    EXPECT_EQ(state(), fresh);

    r().reset(current);
    r().updateStroke(current);
    const counters before = state();
    const auto vertices = written();
    r().updateStroke(longer);
    EXPECT_EQ(state(), before);
    EXPECT_TRUE(sameVertices(written(), vertices));
    EXPECT_EQ(r().stroke(), current);

    const auto snapshot = [this] { return state(); };
    EXPECT_TRUE(throwsAndChangesNothing<std::invalid_argument>(
        [this] { r().updateStroke(nullptr); }, snapshot));
    EXPECT_TRUE(throwsAndChangesNothing<std::invalid_argument>([this] { r().addStroke(nullptr); },
                                                               snapshot));
    EXPECT_EQ(state(), before);
}

// The loop takes the point count once per call: points that the host adds while the call runs
// wait for the next call.
TEST_P(intake_paths, PointCountIsTakenOncePerCall) {
    struct growing_list : test_point_list {
        const ink_point& at(std::uint32_t index) override {
            if (points.size() < 12) {
                points.push_back(pt(static_cast<float>(points.size()) * 2.0f, 0.0f));
            }
            return points.at(index);
        }
    };
    configuration->smoothing = GetParam().smoothing;
    auto stroke = line(3, 2.0f);
    auto list = std::make_shared<growing_list>();
    list->points = stroke->list->points;
    stroke->list = list;
    r().addStroke(stroke);
    EXPECT_EQ(r().tessellation().pointIndex(), 3u);
    EXPECT_EQ(configuration->smoothingCalls, 3);
}

TEST_F(intake, StrokeWithoutAPointListCountsAsEmpty) {
    struct listless : test_stroke {
        std::shared_ptr<iink_point_list> getPoints() override { return nullptr; }
    };
    auto stroke = std::make_shared<listless>();
    const counters before = state();
    r().addStroke(stroke);
    r().reset(stroke);
    r().updateStroke(stroke);
    EXPECT_EQ(state(), before);
}

TEST_P(intake_paths, NonFiniteCoordinatesAndPressuresAreTessellatedSafely) {
    const std::vector<ink_point> points = {
        pt(0, 0),          pt(kNaN, 1),     pt(2, 2, kNaN), pt(kInf, 3),    pt(4, -kInf, kInf),
        pt(5, 5, -kInf),   pt(kNaN, kNaN),  pt(6, 6),       pt(6, 6, 0.0f), pt(1e38f, -1e38f),
        pt(-1e38f, 1e38f), pt(7, 7, 1e30f), pt(8, 8),
    };
    configuration->smoothing = GetParam().smoothing;
    configuration->sampleSpacing = 0.5f;
    auto stroke = makeStroke(points, 1.0f);
    r().addStroke(stroke);
    ASSERT_EQ(r().blocks()->size(), 1u);
    EXPECT_EQ((*r().blocks())[0].count, r().tessellation().vertexEnd());
    EXPECT_LT(r().tessellation().vertexEnd(), r().store().vertices()->size());
    // Live, point by point.
    auto growing = std::make_shared<test_stroke>();
    r().reset(growing);
    for (const ink_point& p : points) {
        growing->list->points.push_back(p);
        r().updateStroke(growing);
    }
    ASSERT_EQ(r().blocks()->size(), 1u);
    EXPECT_EQ((*r().blocks())[0].count, r().tessellation().vertexEnd());
    // A non-finite width as well.
    auto wide = makeStroke(points, kNaN);
    r().addStroke(wide);
    auto wider = makeStroke(points, kInf);
    r().addStroke(wider);
    EXPECT_EQ(r().blocks()->size(), 3u);
}

// A snapshot shares the vectors; appending to it adds blocks behind the renderer's back.
TEST_F(intake, AddStrokeContinuesBehindGeometryAppendedThroughASharedInkData) {
    configuration->initialVertexCount = 64;  // the append must grow the shared store
    std::vector<std::shared_ptr<test_stroke>> strokes{line(3)};  // alive for the weak refs
    r().addStroke(strokes[0]);
    const std::uint32_t ownEnd = r().tessellation().vertexEnd();
    auto snapshot = r().getInkData();

    auto other = createInkRenderer(configuration, engine);
    for (int k = 0; k < 4; ++k) {
        strokes.push_back(line(5, 2.0f, 50.0f + static_cast<float>(k)));
        other->addStroke(strokes.back());
    }
    snapshot->append(other->getInkData());
    const auto& blocks = *r().blocks();
    ASSERT_EQ(blocks.size(), 5u);
    const std::uint32_t sharedEnd = blocks.back().start + blocks.back().count;
    const auto appended = written(ownEnd, sharedEnd - ownEnd);
    const std::size_t storeSize = r().store().vertices()->size();
    auto added = line(4, 1.0f, 90.0f);
    const std::size_t bundledPieces = piecesNotOf(added.get());
    EXPECT_LT(r().store().capacity(), storeSize);  // stale

    r().addStroke(added);
    ASSERT_EQ(blocks.size(), 6u);
    EXPECT_EQ(blocks.back().start, sharedEnd);
    EXPECT_EQ(blocks.back().stroke.lock(), added);
    EXPECT_TRUE(sameVertices(written(ownEnd, sharedEnd - ownEnd), appended));
    EXPECT_EQ(written()[sharedEnd].y, 90.0f);
    EXPECT_GE(r().store().vertices()->size(), storeSize);
    EXPECT_EQ(r().store().capacity(), r().store().vertices()->size());
    EXPECT_EQ(r().bundledBlocks(), 6u);
    // Only the new block was bundled: the appended ones are not bundled twice.
    EXPECT_EQ(piecesNotOf(added.get()), bundledPieces);
    EXPECT_GT(r().bundles()->size(), 0u);
    EXPECT_EQ(snapshot->getBundleCount(), r().bundles()->size());
}

TEST_F(intake, LiveUpdateOnAStoreGrownBehindItsBackNeverShrinksIt) {
    configuration->initialVertexCount = 64;
    auto stroke = line(2);
    r().reset(stroke);
    r().updateStroke(stroke);
    r().store().vertices()->resize(10000);  // another holder grew the shared store
    for (int k = 0; k < 60; ++k) {
        stroke->add(10.0f + static_cast<float>(k), 0.0f);
        r().updateStroke(stroke);
    }
    EXPECT_GE(r().store().vertices()->size(), 10000u);
    EXPECT_EQ(r().store().capacity(), r().store().vertices()->size());
    EXPECT_EQ((*r().blocks())[0].count, r().tessellation().vertexEnd());
}

TEST_F(intake, AddStrokeAfterResetKeepsTheKeptStrokesVertices) {
    r().addStroke(line(3));
    r().addStroke(line(3, 3.0f, 5.0f));
    const std::uint32_t end = r().tessellation().vertexEnd();
    const auto kept = written();
    r().reset(nullptr);
    auto added = line(2, 3.0f, 40.0f);
    r().addStroke(added);
    ASSERT_EQ(r().blocks()->size(), 3u);
    EXPECT_EQ((*r().blocks())[2].start, end);
    EXPECT_TRUE(sameVertices(written(0, end), kept));
}

TEST_F(intake, AddStrokeAfterALiveStrokeStartsWhereItsBlockStarts) {
    auto live = line(3);
    r().reset(live);
    r().updateStroke(live);
    ASSERT_LT(r().tessellation().vertexCommit(),
              r().tessellation().vertexEnd());  // a provisional tail
    const std::uint32_t liveEnd = r().tessellation().vertexEnd();
    const auto liveVertices = written();
    auto added = line(2, 3.0f, 40.0f);
    r().addStroke(added);
    ASSERT_EQ(r().blocks()->size(), 2u);
    const auto& block = (*r().blocks())[1];
    EXPECT_EQ(block.start, liveEnd);
    EXPECT_EQ(block.start + block.count, r().tessellation().vertexEnd());
    EXPECT_EQ(written()[block.start].y, 40.0f);  // the new stroke's start dot
    EXPECT_TRUE(sameVertices(written(0, liveEnd), liveVertices));
}

// addStroke bundles its own block and nothing else, whatever made the blocks before it: each
// block then lies in the bundles exactly once, in order.
TEST_F(intake, AddStrokeBundlesEveryBlockExactlyOnce) {
    struct scenario {
        const char* name;
        int keptBefore;             // strokes added before the live stroke begins
        bool sharedAppendRollback;  // a snapshot appended to itself, then rollback
    };
    for (const scenario& s : {scenario{"after a live stroke", 0, false},
                              scenario{"after kept strokes, reset and a live stroke", 2, false},
                              scenario{"after a shared append and rollback", 0, true}}) {
        SCOPED_TRACE(s.name);
        configuration->maxVerticesPerBundle = 100000;  // no splits: one piece per block
        renderer.reset();
        for (int k = 0; k < s.keptBefore; ++k) {
            r().addStroke(line(3, 3.0f, 60.0f + 10.0f * static_cast<float>(k)));
        }
        auto live = line(3);
        r().reset(live);
        r().updateStroke(live);
        if (s.sharedAppendRollback) {
            auto snapshot = r().getInkData();
            snapshot->append(snapshot);
            r().rollback();
        }
        r().addStroke(line(2, 3.0f, 40.0f));

        const auto& blocks = *r().blocks();
        ASSERT_EQ(r().bundles()->size(), 1u);
        const auto& pieces = r().bundles()->front().blocks;
        ASSERT_EQ(pieces.size(), blocks.size());
        std::uint32_t vertices = 0;
        for (std::size_t k = 0; k < blocks.size(); ++k) {
            EXPECT_EQ(pieces[k].start, blocks[k].start);
            EXPECT_EQ(pieces[k].count, blocks[k].count);
            EXPECT_EQ(pieces[k].bundleOffset, blocks[k].start);
            vertices += blocks[k].count;
        }
        EXPECT_EQ(r().bundles()->front().count, vertices);
        EXPECT_EQ(r().bundledBlocks(), blocks.size());
    }
}

// addStroke writes right behind the last block, also when the renderer's own end lies beyond
// it (an intake interrupted by a host exception): the blocks stay contiguous and the new one is
// drawn from its bundle's vertices.
TEST_F(intake, AddStrokeStartsRightBehindTheLastBlock) {
    // A point list whose third point the host cannot deliver.
    struct failing_list : test_point_list {
        const ink_point& at(std::uint32_t index) override {
            if (index == 2) {
                throw std::runtime_error("host failure");
            }
            return test_point_list::at(index);
        }
    };
    configuration->maxVerticesPerBundle = 100000;  // no splits: one piece per block
    renderer.reset();
    r().addStroke(line(3));
    auto failing = line(4, 3.0f, 20.0f);
    auto list = std::make_shared<failing_list>();
    list->points = failing->list->points;
    failing->list = list;
    EXPECT_THROW(r().addStroke(failing), std::runtime_error);
    ASSERT_EQ(r().blocks()->size(), 1u);
    const std::uint32_t lastEnd = r().blocks()->back().start + r().blocks()->back().count;
    ASSERT_GT(r().tessellation().vertexEnd(), lastEnd);  // vertices no block refers to

    r().addStroke(line(2, 3.0f, 40.0f));
    const auto& blocks = *r().blocks();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1].start, lastEnd);
    EXPECT_EQ(written()[lastEnd].y, 40.0f);  // the new stroke's start dot
    ASSERT_EQ(r().bundles()->size(), 1u);
    const auto& bundle = r().bundles()->front();
    ASSERT_EQ(bundle.blocks.size(), 2u);
    EXPECT_EQ(bundle.blocks[1].bundleOffset + bundle.blocks[1].count, bundle.count);
}

// The two paths, each through a kept (addStroke) and a live (updateStroke) call.
INSTANTIATE_TEST_SUITE_P(paths, intake_paths, ::testing::ValuesIn(bothPaths), pathName);

struct intake_call {
    const char* name;
    bool smooth;
    bool kept;
};

struct intake_calls : intake, ::testing::WithParamInterface<intake_call> {};

// What cannot change within one intake call is asked once per call: the point list, its count,
// the width and the dot segment count, and on the smoothed path the spacing and the sampling flag.
// useSmoothing is still asked for each point, which may take either path.
TEST_P(intake_calls, AskTheHostOnceForWhatCannotChangeWithinThem) {
    struct counting_stroke : test_stroke {
        int pointsCalls = 0, widthCalls = 0;
        std::shared_ptr<iink_point_list> getPoints() override {
            ++pointsCalls;
            return test_stroke::getPoints();
        }
        float getWidth() override {
            ++widthCalls;
            return width;
        }
    };
    struct counting_list : test_point_list {
        int sizeCalls = 0;
        std::uint32_t size() override {
            ++sizeCalls;
            return test_point_list::size();
        }
    };
    const intake_call& c = GetParam();
    configuration->smoothing = c.smooth;
    auto stroke = std::make_shared<counting_stroke>();
    auto list = std::make_shared<counting_list>();
    stroke->list = list;
    for (int k = 0; k < 12; ++k) {
        stroke->add(static_cast<float>(k) * 3.0f, static_cast<float>(k % 2), 0.5f);
    }
    if (!c.kept) {
        r().reset(stroke);
    }
    r();  // created before counting: construction asks for the segment count too
    configuration->dotSegmentCountCalls = 0;
    configuration->sampleSpacingCalls = 0;
    configuration->samplingFlagCalls = 0;
    configuration->smoothingCalls = 0;
    if (c.kept) {
        r().addStroke(stroke);
    } else {
        r().updateStroke(stroke);
    }
    EXPECT_EQ(stroke->pointsCalls, 1);
    EXPECT_EQ(list->sizeCalls, 1);
    EXPECT_EQ(stroke->widthCalls, 1);
    EXPECT_EQ(configuration->dotSegmentCountCalls, 1);
    EXPECT_EQ(configuration->sampleSpacingCalls, c.smooth ? 1 : 0);
    EXPECT_EQ(configuration->samplingFlagCalls, c.smooth ? 1 : 0);
    EXPECT_EQ(configuration->smoothingCalls, 12);
    EXPECT_EQ(r().tessellation().pointIndex(), 12u);
}

// A list whose count shrinks every time it is asked: no point is read at an index the last
// answer does not hold.
TEST_P(intake_calls, ReadPointsOnlyBelowTheCountAskedInTheSameCall) {
    struct shrinking_list : test_point_list {
        std::uint32_t lastAnswer = 0;
        bool readBeyond = false;
        std::uint32_t size() override {
            // Loses half of its points each time it has answered.
            lastAnswer = static_cast<std::uint32_t>(points.size());
            points.resize(points.size() / 2);
            return lastAnswer;
        }
        const ink_point& at(std::uint32_t index) override {
            readBeyond = readBeyond || index >= lastAnswer;
            static const ink_point none{};
            return index < points.size() ? points[index] : none;
        }
    };
    const intake_call& c = GetParam();
    configuration->smoothing = c.smooth;
    auto stroke = line(6);
    auto list = std::make_shared<shrinking_list>();
    list->points = stroke->list->points;
    stroke->list = list;
    if (c.kept) {
        r().addStroke(stroke);
    } else {
        r().reset(stroke);
        r().updateStroke(stroke);
    }
    EXPECT_FALSE(list->readBeyond);
    EXPECT_EQ(r().tessellation().pointIndex(), 6u);
}

INSTANTIATE_TEST_SUITE_P(paths, intake_calls,
                         ::testing::Values(intake_call{"simple_kept", false, true},
                                           intake_call{"simple_live", false, false},
                                           intake_call{"smoothed_kept", true, true},
                                           intake_call{"smoothed_live", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zarn::ink::test
