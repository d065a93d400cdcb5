/*
 * Checks the state an ink renderer carries between calls: the shared vertex, block and bundle
 * vectors, the accumulated bounds, the tessellation counters and the current stroke. The fixture
 * builds a renderer on a recording engine, and addGeometry and pointsDone bring it to known
 * counters without running a stroke through intake. The tests then construct, snapshot, adopt,
 * reset or roll back, and compare what changed as well as what has to stay. A snapshot shares the
 * vectors but copies the bounds, and adopting one derives the counters from its last block. The
 * final test stands apart from the fixture and records the order in which a dying renderer lets go
 * of what it holds.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <stdexcept>
#include <string>
#include <vector>

#include "ink_renderer/ink_data/ink_data.h"
#include "ink_renderer/renderer/renderer.h"
#include "tests/support/recording_engine.h"
#include "tests/support/release_log.h"
#include "tests/support/test_host.h"

namespace zarn::ink {
namespace {

using block = ink_data::ink_block;
using bundle = ink_data::ink_bundle;

// The empty rectangle is inverted, so that the first point merged into it by minimum and maximum
// replaces all four sides. The y axis points up here: top is the largest y and therefore starts at
// -FLT_MAX, while bottom starts at FLT_MAX.
void expectEmptyBounds(const rectangle& r) {
    EXPECT_EQ(r.left, FLT_MAX);
    EXPECT_EQ(r.top, -FLT_MAX);
    EXPECT_EQ(r.right, -FLT_MAX);
    EXPECT_EQ(r.bottom, FLT_MAX);
}

// Exact comparison is right because these rectangles are stored and copied, not computed.
// Comparing side by side lets a failure name the side.
void expectBounds(const rectangle& r, const rectangle& expected) {
    EXPECT_EQ(r.left, expected.left);
    EXPECT_EQ(r.top, expected.top);
    EXPECT_EQ(r.right, expected.right);
    EXPECT_EQ(r.bottom, expected.bottom);
}

// The members are initialised in the order they are declared, and the renderer takes the other two
// as arguments, so it has to stay last.
struct RendererStateTest : ::testing::Test {
    std::shared_ptr<test::test_configuration> configuration =
        std::make_shared<test::test_configuration>();
    std::shared_ptr<test::recording_engine> engine = std::make_shared<test::recording_engine>();
    // The factory returns the interface; the cast gives the tests access to the store, the
    // tessellation and the resources. The factory also runs initResources, so the vertex store
    // already has its initial size here.
    std::shared_ptr<ink_renderer> renderer =
        std::dynamic_pointer_cast<ink_renderer>(createInkRenderer(configuration, engine));

    // Counts the current stroke's points as tessellated, up to `count`.
    void pointsDone(std::uint32_t count) {
        // Rewinding first makes the count absolute: pointsDone(5) after pointsDone(3) ends at 5,
        // not at 8.
        renderer->tessellation().rewindPoints();
        for (std::uint32_t i = 0; i < count; ++i) {
            renderer->tessellation().pointDone();
        }
    }

    // Puts geometry into the renderer the way intake leaves it: `blocks` committed and bundled
    // into one bundle, the counters behind them. The blocks and the bundle go into the
    // renderer's own vectors through a snapshot, which the renderer then adopts: that puts the
    // counters behind the last block and counts every block as bundled.
    void addGeometry(std::initializer_list<block> blocks, std::uint32_t pointIndex = 3) {
        // The snapshot holds the same vectors as the renderer, so the push_backs below write
        // straight into the renderer's geometry. The bounds are a copy and reach the renderer
        // through setInkData.
        auto data = std::dynamic_pointer_cast<ink_data>(renderer->getInkData());
        bundle b;
        for (const block& k : blocks) {
            data->blocks->push_back(k);
            b.blocks.push_back(k);
        }
        // The bundle runs from the start of its first block to the end of its last. Blocks of 10
        // vertices at 0 and 20 vertices at 10 give start 0 and count 10 + 20 - 0 = 30. The list
        // must not be empty, because front() and back() need an element.
        b.start = b.blocks.front().start;
        b.count = b.blocks.back().start + b.blocks.back().count - b.start;
        data->bundles->push_back(b);
        // Four different values, with top above bottom, so that a swapped or forgotten side shows
        // up in the comparisons.
        data->bounds = {1.0f, 9.0f, 7.0f, -2.0f};
        renderer->setInkData(data);
        // setInkData leaves the point index alone, so it is set separately. With pointIndex 0,
        // getBounds keeps answering zeros in spite of the rectangle above.
        pointsDone(pointIndex);
    }
};

// Uses the constructor directly instead of the factory, so initResources has not run on this
// renderer: the vectors exist but are empty, the capacity is already known, and the engine objects
// are null.
TEST_F(RendererStateTest, ConstructionGivesTheInitialState) {
    configuration->initialVertexCount = 64;
    ink_renderer fresh(configuration);
    EXPECT_EQ(configuration->initialVertexCountCalls, 2);  // once for the fixture, once here
    EXPECT_EQ(fresh.stroke(), nullptr);
    // Cosine 1 and sine 0 belong to the angle zero, which is a rotation that turns nothing.
    EXPECT_EQ(fresh.tessellation().dotRotation().c, 1.0f);
    EXPECT_EQ(fresh.tessellation().dotRotation().s, 0.0f);
    EXPECT_FALSE(fresh.tessellation().stopped());
    expectEmptyBounds(fresh.store().bounds());
    expectBounds(fresh.getBounds(), {0.0f, 0.0f, 0.0f, 0.0f});  // no point processed yet
    EXPECT_EQ(fresh.tessellation().pointIndex(), 0u);
    EXPECT_EQ(fresh.tessellation().vertexEnd(), 0u);
    EXPECT_EQ(fresh.tessellation().vertexCommit(), 0u);
    EXPECT_EQ(fresh.tessellation().lastNormal().x, 0.0f);
    EXPECT_EQ(fresh.tessellation().tailNormal().y, 0.0f);
    EXPECT_EQ(fresh.tessellation().lastSample().x, 0.0f);
    EXPECT_EQ(fresh.tessellation().lastSample().y, 0.0f);
    EXPECT_EQ(fresh.bundledBlocks(), 0u);
    ASSERT_NE(fresh.blocks(), nullptr);
    ASSERT_NE(fresh.bundles(), nullptr);
    ASSERT_NE(fresh.store().vertices(), nullptr);
    EXPECT_TRUE(fresh.blocks()->empty());
    EXPECT_TRUE(fresh.bundles()->empty());
    EXPECT_TRUE(fresh.store().vertices()->empty());  // sized by initResources, not before
    EXPECT_EQ(fresh.store().capacity(), 64u);
    EXPECT_EQ(fresh.resources().idTarget(), nullptr);
    EXPECT_EQ(fresh.resources().vertexDeclaration(), nullptr);
    EXPECT_EQ(fresh.resources().vertexBuffer(), nullptr);
    // Comparing addresses shows that the renderer refers to the caller's configuration object and
    // holds no copy of it.
    EXPECT_EQ(&fresh.configuration(), configuration.get());
    EXPECT_EQ(configuration->maxVerticesPerBundleCalls, 1);  // the fixture's initResources only
}

TEST_F(RendererStateTest, ConstructionWithoutConfigurationIsRefused) {
    EXPECT_THROW(ink_renderer{nullptr}, std::invalid_argument);
}

// getBounds returns a reference to one of two objects: a fixed zero rectangle while the point
// index is 0, and the store's own rectangle after that. A caller who wants to keep the values must
// copy them, since the store's rectangle goes on changing behind the reference.
TEST_F(RendererStateTest, BoundsAreZeroUntilAPointIsProcessed) {
    renderer->store().setBounds({1.0f, 2.0f, 3.0f, 4.0f});
    const rectangle& none = renderer->getBounds();
    EXPECT_NE(&none, &renderer->store().bounds());
    expectBounds(none, {0.0f, 0.0f, 0.0f, 0.0f});
    pointsDone(1);
    const rectangle& some = renderer->getBounds();
    EXPECT_EQ(&some, &renderer->store().bounds());
    // This has to be a copy, because `some` refers to the store's member that setBounds is about
    // to overwrite.
    rectangle wider = some;
    wider.left = -5.0f;
    renderer->store().setBounds(wider);
    EXPECT_EQ(some.left, -5.0f);  // the reference follows the member
    // Rollback sets the point index back to 0, and that alone switches getBounds to the zero
    // rectangle; the store keeps its own bounds.
    renderer->rollback();
    EXPECT_EQ(&renderer->getBounds(), &none);  // the same zeros again, not a copy
}

TEST_F(RendererStateTest, InkDataSharesTheVectorsAndCopiesTheBounds) {
    addGeometry({block{{}, 0, 0, 10}});
    const auto endBefore = renderer->tessellation().vertexEnd();
    auto data = std::dynamic_pointer_cast<ink_data>(renderer->getInkData());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->vertices, renderer->store().vertices());
    EXPECT_EQ(data->blocks, renderer->blocks());
    EXPECT_EQ(data->bundles, renderer->bundles());
    EXPECT_EQ(data->configuration, configuration);
    expectBounds(data->bounds, {1.0f, 9.0f, 7.0f, -2.0f});
    // Taking a snapshot is a pure read: neither the vertex counters nor the point index may move.
    EXPECT_EQ(renderer->tessellation().vertexEnd(), endBefore);
    EXPECT_EQ(renderer->tessellation().pointIndex(), 3u);
}

TEST_F(RendererStateTest, InkDataDoesNotAllocateAStoreOfItsOwn) {
    // A snapshot must cost the same whatever the initial store size: it neither asks for that
    // size nor allocates a store only to drop it.
    const int asked = configuration->initialVertexCountCalls;
    // The address of the elements is compared, not just the vector, so a reallocation inside the
    // same vector would be noticed too.
    const auto storeBefore = renderer->store().vertices()->data();
    auto data = std::dynamic_pointer_cast<ink_data>(renderer->getInkData());
    EXPECT_EQ(configuration->initialVertexCountCalls, asked);
    EXPECT_EQ(data->vertices->data(), storeBefore);
}

// The snapshot takes the store's rectangle and not the answer of getBounds. An inverted rectangle
// adds nothing to a union, whereas zeros would pull the origin into it.
TEST_F(RendererStateTest, InkDataCopiesAccumulatedBoundsAlsoWithoutPoints) {
    auto data = std::dynamic_pointer_cast<ink_data>(renderer->getInkData());
    expectEmptyBounds(data->bounds);  // not the zeros getBounds shows
    EXPECT_EQ(data->getBundleCount(), 0u);
    // The vertex vector has its full initial size even with no geometry, so its size says nothing
    // about how many vertices are in use. The blocks tell that.
    EXPECT_EQ(data->vertices->size(), configuration->initialVertexCount);
}

// This follows from sharing the vectors: a bundle added later appears in a snapshot taken earlier,
// while the copied rectangle stays at its old values.
TEST_F(RendererStateTest, SnapshotSeesLaterGeometryButKeepsItsBounds) {
    addGeometry({block{{}, 0, 0, 10}});
    auto snapshot = renderer->getInkData();
    // More geometry after the snapshot: a second bundle and a wider rectangle.
    addGeometry({block{{}, 10, 0, 6}}, 5);
    // addGeometry writes the same rectangle both times, so a different one is needed to tell the
    // snapshot's copy from the store's member.
    renderer->store().setBounds({-50.0f, 60.0f, 70.0f, -80.0f});
    EXPECT_EQ(snapshot->getBundleCount(), 2u);
    EXPECT_EQ(snapshot->getBlockCount(1), 1u);
    expectBounds(std::dynamic_pointer_cast<ink_data>(snapshot)->bounds, {1.0f, 9.0f, 7.0f, -2.0f});
}

// The adopted values come from different places. The capacity 600 is the size of the vertex
// vector, the counters 300 + 200 = 500 are the end of the last block, and bundledBlocks is the
// number of blocks, 2, even though the bundle vector is empty.
TEST_F(RendererStateTest, SetInkDataAdoptsVectorsAndCountersFromTheLastBlock) {
    auto data = std::dynamic_pointer_cast<ink_data>(createInkData(configuration));
    data->vertices->resize(600);
    data->blocks->push_back(block{{}, 0, 0, 300});
    data->blocks->push_back(block{{}, 300, 0, 200});
    data->bounds = {-1.0f, 2.0f, 3.0f, -4.0f};
    // A smoothed stroke leaves the smoothed path's state behind; reset keeps it.
    configuration->smoothing = true;
    // The middle point lies off the straight line, so the smoothed path ends with a slanted
    // normal. The assertion on its x keeps the later comparison from passing with the initial
    // zeros.
    auto curve = std::make_shared<test::test_stroke>();
    curve->add(0.0f, 0.0f);
    curve->add(10.0f, 5.0f);
    curve->add(20.0f, 0.0f);
    renderer->addStroke(curve);
    const float2 lastNormal = renderer->tessellation().lastNormal();
    ASSERT_NE(lastNormal.x, 0.0f);
    auto stroke = std::make_shared<test::test_stroke>();
    // Reset has to come before stop and pointsDone, because it clears the stopped flag and the
    // point index that this test wants to see preserved.
    renderer->reset(stroke);
    renderer->tessellation().stop();
    pointsDone(7);
    auto oldVertices = renderer->store().vertices();

    renderer->setInkData(data);

    EXPECT_EQ(renderer->store().vertices(), data->vertices);
    EXPECT_EQ(renderer->blocks(), data->blocks);
    EXPECT_EQ(renderer->bundles(), data->bundles);
    EXPECT_EQ(oldVertices.use_count(), 1);  // the renderer let go of its own store
    expectBounds(renderer->store().bounds(), {-1.0f, 2.0f, 3.0f, -4.0f});
    EXPECT_EQ(renderer->store().capacity(), 600u);
    EXPECT_EQ(renderer->bundledBlocks(), 2u);
    EXPECT_EQ(renderer->tessellation().vertexEnd(), 500u);
    EXPECT_EQ(renderer->tessellation().vertexCommit(), 500u);
    // Untouched.
    EXPECT_EQ(renderer->tessellation().pointIndex(), 7u);
    EXPECT_TRUE(renderer->tessellation().stopped());
    EXPECT_EQ(renderer->stroke(), stroke);
    EXPECT_EQ(renderer->tessellation().lastNormal().x, lastNormal.x);
    EXPECT_EQ(renderer->tessellation().lastNormal().y, lastNormal.y);
    // The seven points still count, so getBounds shows the adopted rectangle and not zeros.
    expectBounds(renderer->getBounds(), {-1.0f, 2.0f, 3.0f, -4.0f});
}

// With no last block to read there is no end to continue from, so the counters become 0. The
// geometry added first puts them at 10, which makes the fall to 0 visible. The capacity 40 comes
// from the new data's own vertex vector.
TEST_F(RendererStateTest, SetInkDataWithoutBlocksStartsAtZero) {
    addGeometry({block{{}, 0, 0, 10}}, 0);
    configuration->initialVertexCount = 40;
    auto data = std::dynamic_pointer_cast<ink_data>(createInkData(configuration));
    renderer->setInkData(data);
    EXPECT_EQ(renderer->bundledBlocks(), 0u);
    EXPECT_EQ(renderer->tessellation().vertexEnd(), 0u);
    EXPECT_EQ(renderer->tessellation().vertexCommit(), 0u);
    EXPECT_EQ(renderer->store().capacity(), 40u);
    expectEmptyBounds(renderer->store().bounds());
    expectBounds(renderer->getBounds(), {0.0f, 0.0f, 0.0f, 0.0f});  // no point since the reset
}

// Three kinds of bad data are tried: a null pointer, another implementation of the interface, and
// an ink_data without its block vector. The checks have to finish before the first assignment, or
// a refused call would leave the renderer with a mixture of old and new state.
TEST_F(RendererStateTest, SetInkDataRefusesEmptyAndForeignDataAndChangesNothing) {
    // Fulfils the interface but is no ink_data, so it has no vectors the renderer could adopt.
    struct foreign_data : iink_data {
        void append(std::shared_ptr<iink_data>) override {}
        std::uint32_t getBundleCount() const override { return 0; }
        std::uint32_t getBlockCount(std::uint32_t) const override { return 0; }
    };
    auto hollow = std::make_shared<ink_data>(configuration);
    hollow->blocks.reset();  // an ink data whose vectors were taken away
    addGeometry({block{{}, 0, 0, 10}});
    const auto vertices = renderer->store().vertices();
    const auto blocks = renderer->blocks();
    const auto bundles = renderer->bundles();
    for (const std::shared_ptr<iink_data>& bad :
         {std::shared_ptr<iink_data>{},
          std::shared_ptr<iink_data>{std::make_shared<foreign_data>()},
          std::shared_ptr<iink_data>{hollow}}) {
        EXPECT_THROW(renderer->setInkData(bad), std::invalid_argument);
        EXPECT_EQ(renderer->store().vertices(), vertices);
        EXPECT_EQ(renderer->blocks(), blocks);
        EXPECT_EQ(renderer->bundles(), bundles);
        EXPECT_EQ(renderer->tessellation().vertexEnd(), 10u);
        EXPECT_EQ(renderer->tessellation().vertexCommit(), 10u);
        EXPECT_EQ(renderer->bundledBlocks(), 1u);
        EXPECT_EQ(renderer->store().capacity(), configuration->initialVertexCount);
        expectBounds(renderer->store().bounds(), {1.0f, 9.0f, 7.0f, -2.0f});
    }
}

// Reset zeroes the counters and empties the bounds but leaves blocks, bundles and store in place.
// Afterwards the vertex end is 0 although two blocks covering 18 vertices remain, so the counters
// can't be used to find the end of the kept geometry.
TEST_F(RendererStateTest, ResetStartsALiveStrokeAndKeepsTheGeometry) {
    addGeometry({block{{}, 0, 0, 10}, block{{}, 10, 0, 8}});
    renderer->tessellation().wrote(6);  // provisional vertices behind the commit
    renderer->tessellation().stop();
    auto snapshot = renderer->getInkData();
    auto stroke = std::make_shared<test::test_stroke>();

    renderer->reset(stroke);

    expectEmptyBounds(renderer->store().bounds());
    expectBounds(renderer->getBounds(), {0.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_EQ(renderer->tessellation().pointIndex(), 0u);
    EXPECT_EQ(renderer->tessellation().vertexEnd(), 0u);
    EXPECT_EQ(renderer->tessellation().vertexCommit(), 0u);
    EXPECT_FALSE(renderer->tessellation().stopped());
    EXPECT_EQ(renderer->stroke(), stroke);
    EXPECT_EQ(renderer->bundledBlocks(), 2u);
    EXPECT_EQ(renderer->blocks()->size(), 2u);
    EXPECT_EQ(renderer->store().capacity(), configuration->initialVertexCount);
    EXPECT_EQ(snapshot->getBundleCount(), 1u);
}

// Rollback differs from reset in where it lands: the vertex counters return to the end of the last
// bundle, 10 + 20 = 30, and the bounds stay. Both set the point index to 0 and clear the stopped
// flag, so the stroke can be taken in again from its first point.
TEST_F(RendererStateTest, RollbackReturnsToTheEndOfTheLastBundle) {
    auto stroke = std::make_shared<test::test_stroke>();
    renderer->reset(stroke);
    // Added after the reset, which would otherwise have cleared the counters and the bounds again.
    addGeometry({block{{}, 0, 0, 10}, block{{}, 10, 0, 20}});
    // An intake that stopped on the budget left vertices behind the last bundle.
    renderer->tessellation().continueAt(45);
    // Commit and end now both lie past 30 and differ from each other, so the test sees whether
    // each of them is brought back.
    renderer->tessellation().wrote(7);
    renderer->tessellation().stop();

    renderer->rollback();

    EXPECT_EQ(renderer->tessellation().vertexCommit(), 30u);
    EXPECT_EQ(renderer->tessellation().vertexEnd(), 30u);
    EXPECT_EQ(renderer->tessellation().pointIndex(), 0u);
    EXPECT_FALSE(renderer->tessellation().stopped());
    EXPECT_EQ(renderer->bundledBlocks(), 2u);
    EXPECT_EQ(renderer->stroke(), stroke);
    expectBounds(renderer->store().bounds(), {1.0f, 9.0f, 7.0f, -2.0f});
    EXPECT_EQ(renderer->blocks()->size(), 2u);
}

// Without a bundle there is no end to return to, so both vertex counters fall to 0.
TEST_F(RendererStateTest, RollbackWithoutBundlesReturnsToZero) {
    renderer->tessellation().continueAt(12);
    renderer->tessellation().wrote(3);
    pointsDone(4);
    renderer->rollback();
    EXPECT_EQ(renderer->tessellation().vertexCommit(), 0u);
    EXPECT_EQ(renderer->tessellation().vertexEnd(), 0u);
    EXPECT_EQ(renderer->tessellation().pointIndex(), 0u);
}

TEST_F(RendererStateTest, VectorsOutliveTheRendererInTheirSnapshot) {
    addGeometry({block{{}, 0, 0, 10}});
    (*renderer->store().vertices())[3] = {1.0f, 2.0f, 0.5f, 1.0f};
    auto snapshot = std::dynamic_pointer_cast<ink_data>(renderer->getInkData());
    // This is the shared pointer's reset, which destroys the renderer, and not
    // ink_renderer::reset, which starts a stroke.
    renderer.reset();
    EXPECT_EQ(snapshot->getBundleCount(), 1u);
    EXPECT_EQ((*snapshot->vertices)[3].pressure, 0.5f);
}

// Pins the release order, which depends on the renderer's member order and destructor. Reordering
// either can change this list. The logged objects note their own release, so the test must give up
// its own references first or an entry would be late or absent.
TEST(RendererDestruction, ReleasesResourcesThenGeometryThenTheStroke) {
    struct quiet_buffer : graphics::ivertex_buffer {
        void lock(void**, bool) override {}
        void unlock(bool) override {}
    };
    struct quiet_declaration : graphics::ivertex_declaration {
        void reserve(std::uint32_t) override {}
        void addElement(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                        std::uint32_t) override {}
        void create(const void*, std::uint32_t) override {}
    };
    struct quiet_surface : graphics::isurface {};
    // Hands out objects whose release the log records; once the engine is gone, the renderer
    // holds the only references to them.
    struct logging_engine : test::recording_engine {
        // A plain pointer to the test's log, which has to be set before initResources asks this
        // engine for objects.
        test::release_log* log = nullptr;
        std::shared_ptr<graphics::ivertex_buffer> createVertexBuffer(
            std::uint32_t, std::uint32_t, const std::shared_ptr<graphics::iengine>&) override {
            return log->make<quiet_buffer>("vertexBuffer");
        }
        std::shared_ptr<graphics::ivertex_declaration> createVertexDeclaration() override {
            return log->make<quiet_declaration>("vertexDeclaration");
        }
        std::shared_ptr<graphics::isurface> createSurface(std::uint32_t, std::uint32_t,
                                                          std::uint32_t, std::uint32_t,
                                                          std::uint32_t, std::uint32_t,
                                                          std::uint32_t, std::uint32_t) override {
            return log->make<quiet_surface>("idTarget");
        }
    };

    // Declared before the objects it makes, so it still exists when the last of them is released.
    test::release_log log;
    auto configuration = log.make<test::test_configuration>("configuration");
    auto renderer = std::make_shared<ink_renderer>(configuration);
    {
        // The scope ends the engine before the release is measured. While it lived, its resource
        // cache would hold a second reference to the vertex declaration.
        auto engine = std::make_shared<logging_engine>();
        engine->log = &log;
        renderer->initResources(engine);
        // The ids pass makes the id target.
        renderer->drawInk(engine, {}, {0.0f, 0.0f, 4.0f, 4.0f, 0.0f, 1.0f}, 0, 0, false, true);
    }
    ASSERT_NE(renderer->resources().idTarget(), nullptr);
    // Replaces the renderer's vectors with logged ones. The ink_data is a temporary that dies with
    // this statement, which leaves the renderer as the owner of all three.
    renderer->setInkData(std::make_shared<ink_data>(
        configuration, log.make<ink_data::vertex_vector>("vertices"),
        log.make<std::vector<ink_data::ink_block>>("blocks"),
        log.make<std::vector<ink_data::ink_bundle>>("bundles"), rectangle{}));
    // Gives up the test's own reference, so that the configuration is released with the renderer
    // and not at the end of the test.
    configuration.reset();
    renderer->reset(log.make<test::test_stroke>("stroke"));
    // Still empty here, which proves that the renderer holds each logged object up to the next
    // step.
    ASSERT_TRUE(log.order->empty());

    renderer.reset();
    EXPECT_EQ(*log.order,
              (std::vector<std::string>{"configuration", "vertexBuffer", "vertexDeclaration",
                                        "idTarget", "vertices", "bundles", "blocks", "stroke"}));
}

}  // namespace
}  // namespace zarn::ink
