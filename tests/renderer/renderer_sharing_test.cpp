/*
 * Runs strokes through renderers and checks what becomes of block, bundle and vertex storage that
 * a renderer and an ink data hold in common. Kept strokes enter through addStroke, live ones
 * through reset followed by updateStroke; getInkData hands out a view on the renderer's vectors
 * and setInkData makes a renderer adopt such a view. The checks compare a block's start and count
 * with the tessellation's end and commit positions, which shows whether new vertices land behind
 * the ones still in use or overwrite them. Pointer comparisons of the vectors tell sharing from
 * copying.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "ink_renderer/ink_data/ink_data.h"
#include "ink_renderer/renderer/renderer.h"
#include "tests/support/paths.h"
#include "tests/support/recording_engine.h"
#include "tests/support/test_host.h"

// Snapshot, restore and rollback together with real intake.

namespace zarn::ink {
namespace {

struct RendererSharingTest : ::testing::Test {
    std::shared_ptr<test::test_configuration> configuration =
        std::make_shared<test::test_configuration>();
    std::shared_ptr<test::recording_engine> engine = std::make_shared<test::recording_engine>();
    // Has to stay below configuration and engine: members are initialised in declaration order,
    // and this initialiser passes both on. The cast to the concrete type is what gives the tests
    // store(), tessellation() and bundles().
    std::shared_ptr<ink_renderer> renderer =
        std::dynamic_pointer_cast<ink_renderer>(createInkRenderer(configuration, engine));

    static std::shared_ptr<test::test_stroke> line(float x0, float x1, float y) {
        return test::makeStroke({{x0, y, 1.0f, 0, 0}, {x1, y, 1.0f, 0, 0}});
    }
    // Counts the entries inside the bundles, not those of blocks(), so it shows what was really
    // bundled. A block cut into pieces for several bundles would count once per piece.
    std::uint32_t blockCount() const {
        std::uint32_t count = 0;
        for (const auto& b : *renderer->bundles()) {
            count += static_cast<std::uint32_t>(b.blocks.size());
        }
        return count;
    }
};

struct RendererSharingPaths : RendererSharingTest, ::testing::WithParamInterface<test::path_row> {};

TEST_P(RendererSharingPaths, BoundsOfAOnePointStrokeAreThoseOfItsDot) {
    // The setting is changed before a new renderer is made, because the fixture's own renderer was
    // already built under the earlier one.
    configuration->smoothing = GetParam().smoothing;
    auto fresh = std::dynamic_pointer_cast<ink_renderer>(createInkRenderer(configuration, engine));
    fresh->addStroke(test::makeStroke({{3.0f, -4.0f, 0.7f, 0, 0}}, 2.0f));
    // Guards the loop below: without vertices the expected rectangle would keep its inverted start
    // values.
    ASSERT_GT(fresh->tessellation().vertexEnd(), 2u);
    // Starts inside out, so that the first vertex replaces all four sides: a vertex at (3, -4)
    // gives left 3, top -4, right 3, bottom -4. Top takes the largest y and bottom the smallest,
    // since y grows upwards here.
    rectangle expected{FLT_MAX, -FLT_MAX, -FLT_MAX, FLT_MAX};
    for (std::uint32_t i = 0; i < fresh->tessellation().vertexEnd(); ++i) {
        const auto& v = (*fresh->store().vertices())[i];
        expected = {std::min(expected.left, v.x), std::max(expected.top, v.y),
                    std::max(expected.right, v.x), std::min(expected.bottom, v.y)};
    }
    const rectangle& bounds = fresh->getBounds();
    // Exact equality is intended: the bounds must be the extremes of the very floats stored as
    // vertices, so no tolerance is needed.
    EXPECT_EQ(bounds.left, expected.left);
    EXPECT_EQ(bounds.top, expected.top);
    EXPECT_EQ(bounds.right, expected.right);
    EXPECT_EQ(bounds.bottom, expected.bottom);
    EXPECT_LT(bounds.left, 3.0f);  // a dot around the point, not the point alone
    EXPECT_GT(bounds.top, -4.0f);
}

INSTANTIATE_TEST_SUITE_P(paths, RendererSharingPaths, ::testing::ValuesIn(test::bothPaths),
                         test::pathName);

TEST_F(RendererSharingTest, StrokeAfterSnapshotShowsInItsCountsButNotItsBounds) {
    // Room for both strokes in one bundle; the counts below rely on the second stroke joining the
    // first one's bundle.
    configuration->maxVerticesPerBundle = 10000;
    renderer->addStroke(line(0.0f, 10.0f, 0.0f));
    // A copy, not a reference: the store's bounds widen with the second stroke, and the comparison
    // needs the values from before it.
    const rectangle before = renderer->store().bounds();
    auto snapshot = renderer->getInkData();
    ASSERT_EQ(snapshot->getBundleCount(), 1u);
    ASSERT_EQ(snapshot->getBlockCount(0), 1u);

    renderer->addStroke(line(100.0f, 200.0f, 50.0f));

    EXPECT_EQ(snapshot->getBundleCount(), 1u);
    EXPECT_EQ(snapshot->getBlockCount(0), 2u);
    // The cast's temporary pointer ends with this statement, but the reference stays valid because
    // snapshot still owns the object.
    const rectangle& kept = std::dynamic_pointer_cast<ink_data>(snapshot)->bounds;
    EXPECT_EQ(kept.left, before.left);
    EXPECT_EQ(kept.top, before.top);
    EXPECT_EQ(kept.right, before.right);
    EXPECT_EQ(kept.bottom, before.bottom);
    EXPECT_GT(renderer->store().bounds().right, kept.right);  // the renderer's own bounds did widen
}

TEST_F(RendererSharingTest, AddStrokeAfterSetInkDataWritesBehindTheAdoptedGeometry) {
    configuration->maxVerticesPerBundle = 10000;  // every block in one piece
    // Geometry made by another renderer, then adopted.
    auto maker = createInkRenderer(configuration, engine);
    maker->addStroke(line(0.0f, 10.0f, 0.0f));
    maker->addStroke(line(0.0f, 40.0f, 20.0f));
    auto data = std::dynamic_pointer_cast<ink_data>(maker->getInkData());
    // The first vertex index behind the adopted geometry. A last block with start 12 and count 8
    // would give 20. It is read now because back() names the new block once the stroke is added.
    const std::uint32_t end = data->blocks->back().start + data->blocks->back().count;
    ASSERT_GT(end, 0u);
    renderer->setInkData(data);
    const std::uint32_t blocksBefore = blockCount();

    auto stroke = line(0.0f, 10.0f, 40.0f);
    renderer->addStroke(stroke);

    // Read through data, not through the renderer: the third block shows that addStroke appended
    // to the adopted vector itself instead of moving to a copy.
    ASSERT_EQ(data->blocks->size(), 3u);
    EXPECT_EQ((*data->blocks)[2].start, end);
    EXPECT_EQ(renderer->tessellation().vertexCommit(), end + (*data->blocks)[2].count);
    // Only the new block was bundled, and it was placed behind the adopted ones.
    EXPECT_EQ(blockCount(), blocksBefore + 1);
    const auto& last = data->bundles->back().blocks.back();
    // The block refers to its stroke weakly, so the local stroke must still be alive for lock() to
    // return it.
    EXPECT_EQ(last.stroke.lock(), stroke);
    EXPECT_EQ(last.start + last.count, renderer->tessellation().vertexCommit());
    EXPECT_EQ(renderer->bundledBlocks(), 3u);
}

// Points that end the vertex budget partway through a stroke.
struct budget_points : test::test_point_list {
    std::uint32_t stopAt = 0;
    // Throws from the middle of the renderer's reading of points. With stopAt at 4 and six points,
    // indices 0 to 3 are delivered and index 4 throws; the default of 0 would stop at the first
    // point.
    const ink_point& at(std::uint32_t index) override {
        if (index >= stopAt) {
            throw iink_renderer::max_vertex_reached_exception();
        }
        return test::test_point_list::at(index);
    }
};

TEST_F(RendererSharingTest, RollbackAfterAStopOverwritesTheOrphanedVertices) {
    renderer->addStroke(line(0.0f, 10.0f, 0.0f));
    const std::uint32_t bundledEnd =
        renderer->bundles()->back().start + renderer->bundles()->back().count;
    const std::uint32_t blocks = blockCount();

    auto stopped = std::make_shared<test::test_stroke>();
    auto points = std::make_shared<budget_points>();
    for (int i = 0; i < 6; ++i) {
        points->points.push_back({20.0f + 5.0f * i, 0.0f, 1.0f, 0, 0});
    }
    points->stopAt = 4;
    stopped->list = points;
    // The exception does not leave addStroke; the stop shows only in the tessellation's stopped()
    // flag.
    renderer->addStroke(stopped);
    ASSERT_TRUE(renderer->tessellation().stopped());
    ASSERT_GT(renderer->tessellation().vertexEnd(),
              bundledEnd);            // vertices were written behind the bundles
    EXPECT_EQ(blockCount(), blocks);  // the stopped call added no block

    // Clears the stop and moves both the end and the commit position back to the end of the last
    // bundle, which gives up the vertices of the unfinished stroke.
    renderer->rollback();
    EXPECT_FALSE(renderer->tessellation().stopped());
    EXPECT_EQ(renderer->tessellation().vertexEnd(), bundledEnd);
    EXPECT_EQ(renderer->tessellation().vertexCommit(), bundledEnd);

    renderer->addStroke(line(0.0f, 10.0f, 30.0f));
    ASSERT_EQ(renderer->blocks()->size(), 2u);
    // The new block begins exactly where the orphaned vertices began, so they are overwritten and
    // leave no gap.
    EXPECT_EQ(renderer->blocks()->back().start, bundledEnd);
}

TEST_F(RendererSharingTest, ResetKeepsTheKeptGeometryOfASnapshot) {
    renderer->addStroke(line(0.0f, 10.0f, 0.0f));
    renderer->addStroke(line(0.0f, 10.0f, 20.0f));
    const std::uint32_t bundles = renderer->getInkData()->getBundleCount();
    // No updateStroke follows: reset alone must leave the kept blocks and bundles in place, as
    // they are replaced only by a live update.
    renderer->reset(line(0.0f, 1.0f, 0.0f));
    auto snapshot = renderer->getInkData();
    EXPECT_EQ(snapshot->getBundleCount(), bundles);
    EXPECT_EQ(snapshot->getBlockCount(0), 2u);
}

// A live update replaces every block of the renderer and rewrites its store from the start. Where
// an ink data shares those vectors and they hold more than the renderer's own live stroke, the
// renderer continues on copies: the ink data keeps its strokes and vertices.
TEST_F(RendererSharingTest, LiveUpdateOverSharedKeptGeometryLeavesTheOtherHolderAsItWas) {
    enum class setup { adoptedKept, keptAndSnapshot, adoptedLive, appendedToLiveView };
    struct row {
        const char* name;
        setup how;
    };
    for (const row& r :
         {row{"kept strokes adopted through setInkData", setup::adoptedKept},
          row{"kept strokes and a snapshot", setup::keptAndSnapshot},
          row{"another renderer's live stroke, adopted", setup::adoptedLive},
          row{"a view of the live stroke that was appended to", setup::appendedToLiveView}}) {
        SCOPED_TRACE(r.name);
        // A new renderer for each row, whereas the fixture's renderer carries its strokes from row
        // to row. The checks therefore compare with sizes taken in the row, not with fixed
        // numbers.
        auto live =
            std::dynamic_pointer_cast<ink_renderer>(createInkRenderer(configuration, engine));
        std::shared_ptr<iink_data> other;
        auto stroke = line(50.0f, 60.0f, 40.0f);
        switch (r.how) {
            case setup::adoptedKept:
                renderer->addStroke(line(0.0f, 10.0f, 0.0f));
                renderer->addStroke(line(0.0f, 10.0f, 20.0f));
                other = renderer->getInkData();
                live->setInkData(other);
                break;
            case setup::keptAndSnapshot:
                live->addStroke(line(0.0f, 10.0f, 0.0f));
                live->addStroke(line(0.0f, 10.0f, 20.0f));
                other = live->getInkData();
                break;
            case setup::adoptedLive:
                // The same stroke, continued by the adopting renderer: still the other's block.
                renderer->reset(stroke);
                renderer->updateStroke(stroke);
                other = renderer->getInkData();
                live->setInkData(other);
                // The block belongs to the other renderer even though the stroke object is the
                // same, so matching strokes alone must not count as ownership. The added point
                // makes the update produce different geometry.
                stroke->add(70.0f, 45.0f);
                break;
            case setup::appendedToLiveView: {
                live->reset(stroke);
                live->updateStroke(stroke);
                other = live->getInkData();
                auto kept = createInkData(configuration);
                renderer->addStroke(line(0.0f, 10.0f, 0.0f));
                kept->append(renderer->getInkData());
                // The view now holds a kept stroke besides the live one, so rewriting the shared
                // store from the start would destroy vertices that are not the live renderer's
                // own.
                other->append(kept);
                stroke = line(80.0f, 90.0f, 40.0f);
                break;
            }
        }
        const auto& data = *std::dynamic_pointer_cast<ink_data>(other);
        // A full copy of the vertices; a reference would later be compared with itself and could
        // never show a change.
        const ink_data::vertex_vector vertices = *data.vertices;
        const std::size_t blocks = data.blocks->size();
        const std::uint32_t bundles = other->getBundleCount();

        live->reset(stroke);
        live->updateStroke(stroke);

        ASSERT_EQ(data.blocks->size(), blocks);
        EXPECT_EQ(other->getBundleCount(), bundles);
        // Must come before the memcmp, which reads as many bytes from both vectors as the copy
        // holds.
        ASSERT_EQ(data.vertices->size(), vertices.size());
        EXPECT_EQ(std::memcmp(data.vertices->data(), vertices.data(),
                              vertices.size() * sizeof(ink_data::ink_vertex)),
                  0);
        // Different vectors prove that the renderer moved away from the shared ones, not merely
        // that it wrote equal contents.
        EXPECT_NE(live->blocks(), data.blocks);
        ASSERT_EQ(live->blocks()->size(), 1u);  // the live behaviour of the renderer itself
        EXPECT_EQ(live->blocks()->front().start, 0u);
        EXPECT_EQ(live->blocks()->front().stroke.lock(), stroke);
    }
}

TEST_F(RendererSharingTest, SnapshotOfAnOwnLiveStrokeKeepsFollowingIt) {
    auto stroke = line(0.0f, 10.0f, 0.0f);
    renderer->reset(stroke);
    renderer->updateStroke(stroke);
    auto view = renderer->getInkData();
    const auto& data = *std::dynamic_pointer_cast<ink_data>(view);
    // The count is copied out because the update changes the block that the view sees.
    const std::uint32_t before = data.blocks->front().count;

    stroke->add(20.0f, 5.0f);
    stroke->add(30.0f, 0.0f);
    renderer->updateStroke(stroke);

    // The opposite of the test above: the shared vectors hold only this renderer's live stroke, so
    // it keeps writing to them and the view grows along.
    EXPECT_EQ(data.blocks, renderer->blocks());
    ASSERT_EQ(data.blocks->size(), 1u);
    EXPECT_GT(data.blocks->front().count, before);
    EXPECT_EQ(view->getBundleCount(), renderer->bundles()->size());
}

// A view taken once of a renderer that draws only live strokes keeps following it: each new live
// stroke replaces the renderer's own earlier one, which is no other holder's geometry.
TEST_F(RendererSharingTest, ALongLivedViewOfALiveRendererShowsEachNewLiveStroke) {
    auto first = line(0.0f, 10.0f, 0.0f);
    renderer->reset(first);
    renderer->updateStroke(first);
    auto view = renderer->getInkData();
    const auto& data = *std::dynamic_pointer_cast<ink_data>(view);
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        // Length and height differ in each round: k = 1 runs to x = 11 at y = 10, k = 3 to x = 13
        // at y = 30.
        auto next = line(0.0f, 10.0f + static_cast<float>(k), 10.0f * static_cast<float>(k));
        renderer->reset(next);
        renderer->updateStroke(next);
        // The stroke object is new each round, yet the vectors must stay the same ones: had the
        // renderer taken its own earlier block for someone else's, it would go on with copies and
        // the view would stop at an old stroke.
        EXPECT_EQ(data.blocks, renderer->blocks());
        EXPECT_EQ(data.vertices, renderer->store().vertices());
        ASSERT_EQ(data.blocks->size(), 1u);
        EXPECT_EQ(data.blocks->front().stroke.lock(), next);
        EXPECT_EQ(view->getBundleCount(), renderer->bundles()->size());
    }
}

}  // namespace
}  // namespace zarn::ink
