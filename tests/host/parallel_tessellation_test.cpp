#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "host/ink_configuration.h"
#include "host/parallel_tessellation.h"
#include "ink_renderer/ink_data/ink_data.h"
#include "tests/support/recording_engine.h"

namespace zarn::ink::host {
namespace {

// Handwriting-like strokes of 0 to 120 points (a random walk), dots and empty strokes among them.
std::vector<std::shared_ptr<ink_stroke>> makeStrokes(std::size_t count, unsigned seed) {
    // The same seed gives the same strokes on every run, so a failing case can be repeated.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> length(0, 120);
    std::uniform_real_distribution<float> step(-4.0f, 4.0f), pressure(0.1f, 1.0f);
    std::vector<std::shared_ptr<ink_stroke>> strokes;
    for (std::size_t i = 0; i < count; ++i) {
        auto stroke = std::make_shared<ink_stroke>(static_cast<std::uint32_t>(i));
        // Widths cycle through 0.5 to 4.5, and every seventh stroke from index 3 is a highlighter,
        // so neighbouring strokes differ in their settings.
        stroke->setWidth(0.5f + static_cast<float>(i % 5));
        stroke->setHighlighter(i % 7 == 3);
        // Every eleventh stroke is forced to be tiny: index 0 gets no points, 11 gets two and 22
        // gets one. Random lengths alone would seldom produce these edge cases.
        const int points = i % 11 == 0 ? static_cast<int>(i % 3) : length(random);
        float x = static_cast<float>(random() % 1000), y = static_cast<float>(random() % 1000);
        for (int p = 0; p < points; ++p) {
            stroke->append(x, y, pressure(random));
            x += step(random);
            y += step(random);
        }
        strokes.push_back(stroke);
    }
    return strokes;
}

// Gives a new engine on each call, so the sequential renderer shares none with the engines that
// tessellateStrokes requests through options.makeEngine.
std::shared_ptr<graphics::iengine> makeEngine() {
    return std::make_shared<test::recording_engine>();
}

void expectSameBlock(const ink_data::ink_block& a, const ink_data::ink_block& b) {
    EXPECT_EQ(a.start, b.start);
    EXPECT_EQ(a.bundleOffset, b.bundleOffset);
    EXPECT_EQ(a.count, b.count);
    // Compares identity: both blocks must refer to the very same stroke object, which works
    // because both ways are given the same list.
    EXPECT_EQ(a.stroke.lock(), b.stroke.lock());
}

struct parallel_case {
    const char* name;
    bool smoothing;
    std::uint32_t bundleCapacity;
    std::size_t strokes;
    unsigned threads;
    float sampleSpacing = 1.0f;
};

class parallel_tessellation : public ::testing::TestWithParam<parallel_case> {};

TEST_P(parallel_tessellation, givesTheGeometryOfAddStrokeOneByOne) {
    const parallel_case& c = GetParam();
    auto configuration = std::make_shared<ink_configuration>();
    configuration->setSmoothing(c.smoothing);
    configuration->setMaxVerticesPerBundle(c.bundleCapacity);
    configuration->setInitialVertexCount(64);  // the one-by-one store grows many times
    configuration->setSampleSpacing(c.sampleSpacing);
    const auto strokes = makeStrokes(c.strokes, 17);

    auto sequential = createInkRenderer(configuration, makeEngine());
    for (const auto& stroke : strokes) {
        sequential->addStroke(stroke);
    }
    auto expected = std::static_pointer_cast<ink_data>(sequential->getInkData());

    tessellation_options options;
    options.threads = c.threads;
    options.minPointsPerWorker = 1;  // every thread takes part, even on few strokes
    options.minThreadsToSplit = 1;
    options.makeEngine = makeEngine;
    const tessellated_ink ink = tessellateStrokes(strokes, configuration, options);
    auto actual = std::static_pointer_cast<ink_data>(ink.data);

    EXPECT_EQ(ink.workers, std::max<std::size_t>(std::min<std::size_t>(c.threads, c.strokes), 1));
    EXPECT_FALSE(ink.stopped);
    ASSERT_EQ(actual->blocks->size(), expected->blocks->size());
    for (std::size_t i = 0; i < expected->blocks->size(); ++i) {
        SCOPED_TRACE("block " + std::to_string(i));
        expectSameBlock((*actual->blocks)[i], (*expected->blocks)[i]);
    }
    const std::uint32_t used =
        expected->blocks->empty() ? 0
                                  : expected->blocks->back().start + expected->blocks->back().count;
    ASSERT_GE(actual->vertices->size(), used);
    EXPECT_EQ(std::memcmp(actual->vertices->data(), expected->vertices->data(),
                          used * sizeof(ink_data::ink_vertex)),
              0);
    ASSERT_EQ(actual->bundles->size(), expected->bundles->size());
    for (std::size_t b = 0; b < expected->bundles->size(); ++b) {
        SCOPED_TRACE("bundle " + std::to_string(b));
        const auto& x = (*actual->bundles)[b];
        const auto& y = (*expected->bundles)[b];
        EXPECT_EQ(x.start, y.start);
        EXPECT_EQ(x.count, y.count);
        ASSERT_EQ(x.blocks.size(), y.blocks.size());
        for (std::size_t i = 0; i < y.blocks.size(); ++i) {
            expectSameBlock(x.blocks[i], y.blocks[i]);
        }
    }
    EXPECT_EQ(std::memcmp(&actual->bounds, &expected->bounds, sizeof(rectangle)), 0);
    EXPECT_EQ(std::memcmp(&ink.bounds, &sequential->getBounds(), sizeof(rectangle)), 0);

    // Each stroke's extent alone, without joining: that of its block's vertices one by one.
    const std::vector<std::optional<vertex_extent>> found =
        strokeExtents(strokes, configuration, options);
    ASSERT_EQ(found.size(), strokes.size());
    std::size_t block = 0;
    for (std::size_t s = 0; s < strokes.size(); ++s) {
        SCOPED_TRACE("stroke " + std::to_string(s));
        std::optional<vertex_extent> extent;
        if (strokes[s]->points()->size() != 0) {
            const auto& b = (*expected->blocks)[block++];
            for (std::uint32_t i = 0; i < b.count; ++i) {
                const auto& v = (*expected->vertices)[std::size_t{b.start} + i];
                if (!extent) {
                    extent = vertex_extent{v.x, v.y, v.x, v.y};
                }
                extent->left = std::min(extent->left, v.x);
                extent->right = std::max(extent->right, v.x);
                extent->top = std::min(extent->top, v.y);
                extent->bottom = std::max(extent->bottom, v.y);
            }
        }
        ASSERT_EQ(found[s].has_value(), extent.has_value());
        if (extent) {
            EXPECT_EQ(found[s]->left, extent->left);
            EXPECT_EQ(found[s]->top, extent->top);
            EXPECT_EQ(found[s]->right, extent->right);
            EXPECT_EQ(found[s]->bottom, extent->bottom);
        }
    }

    // The same measured in ink data a renderer of the host's own holds, empty strokes and
    // blocks cut across bundles among them.
    const std::vector<std::optional<vertex_extent>> held =
        strokeExtentsIn(*sequential->getInkData(), strokes);
    ASSERT_EQ(held.size(), strokes.size());
    for (std::size_t s = 0; s < strokes.size(); ++s) {
        SCOPED_TRACE("held stroke " + std::to_string(s));
        ASSERT_EQ(held[s].has_value(), found[s].has_value());
        if (held[s]) {
            EXPECT_EQ(std::memcmp(&*held[s], &*found[s], sizeof(vertex_extent)), 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    cases, parallel_tessellation,
    ::testing::Values(parallel_case{"smoothedOnOneThread", true, 65536, 120, 1},
                      parallel_case{"smoothedOnThreeThreads", true, 65536, 240, 3},
                      parallel_case{"simpleOnFourThreads", false, 65536, 240, 4},
                      // Blocks cut across bundles where the runs meet.
                      parallel_case{"smallBundles", true, 97, 150, 5},
                      parallel_case{"moreThreadsThanStrokes", true, 65536, 6, 64},
                      parallel_case{"noStrokes", true, 65536, 0, 8},
                      parallel_case{"zeroThreadsIsOne", false, 300, 30, 0},
                      // More vertices a point than the file's store is reserved for: the
                      // chunks past it wait for the join, which grows the store.
                      parallel_case{"denseSamplingOutgrowsTheReserve", true, 65536, 240, 6, 0.1f},
                      parallel_case{"denseSimpleSamplingOnManyThreads", false, 500, 400, 12, 0.2f}),
    [](const ::testing::TestParamInfo<parallel_case>& info) {
        return std::string(info.param.name);
    });

// Here minPointsPerWorker keeps its default, unlike in the comparison above, so eight permitted
// threads still come down to one worker.
TEST(parallel_tessellation_options, fewPointsStayOnOneWorkerAndEmptyArgumentsAreRefused) {
    auto configuration = std::make_shared<ink_configuration>();
    tessellation_options options;
    options.threads = 8;
    options.makeEngine = makeEngine;
    const auto strokes = makeStrokes(50, 3);  // some 3,000 points: below one worker's share
    EXPECT_EQ(tessellateStrokes(strokes, configuration, options).workers, 1u);
    EXPECT_THROW(tessellateStrokes(strokes, nullptr, options), std::invalid_argument);
    // Cleared last, since the earlier calls need it; with a valid configuration passed again, only
    // the absent factory can cause this exception.
    options.makeEngine = nullptr;
    EXPECT_THROW(tessellateStrokes(strokes, configuration, options), std::invalid_argument);
}

// The cap counts every worker's store and the result's: one too small is refused, whichever
// worker reaches it, and one with room leaves the geometry as it is without a cap.
TEST(parallel_tessellation_options, theVertexCapRefusesOnEveryWorkerAndRoomChangesNothing) {
    auto configuration = std::make_shared<ink_configuration>();
    configuration->setInitialVertexCount(64);
    const auto strokes = makeStrokes(240, 5);
    for (const unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        tessellation_options options;
        options.threads = threads;
        options.minPointsPerWorker = 1;
        options.minThreadsToSplit = 1;
        options.makeEngine = makeEngine;
        const tessellated_ink free = tessellateStrokes(strokes, configuration, options);
        const auto expected = std::static_pointer_cast<ink_data>(free.data);
        const std::uint32_t used = expected->blocks->back().start + expected->blocks->back().count;

        options.maxVertices = used / 2;
        const tessellated_ink refused = tessellateStrokes(strokes, configuration, options);
        EXPECT_TRUE(refused.stopped);
        EXPECT_GT(refused.refusedVertices, options.maxVertices);

        options.maxVertices = 4 * std::uint64_t{used};
        const tessellated_ink room = tessellateStrokes(strokes, configuration, options);
        EXPECT_EQ(room.workers, threads);
        const auto actual = std::static_pointer_cast<ink_data>(room.data);
        EXPECT_FALSE(room.stopped);
        EXPECT_EQ(room.refusedVertices, 0u);
        ASSERT_EQ(actual->blocks->size(), expected->blocks->size());
        ASSERT_GE(actual->vertices->size(), used);
        EXPECT_EQ(std::memcmp(actual->vertices->data(), expected->vertices->data(),
                              used * sizeof(ink_data::ink_vertex)),
                  0);
    }
}

// Under any cap, the result is the one worker's: where the split's stores do not fit beside the
// file's (or the reserve falls short and the rest does not fit), one worker does it again.
TEST(parallel_tessellation_options, aCapGivesTheOneWorkersResultOnAnyThreadCount) {
    auto configuration = std::make_shared<ink_configuration>();
    configuration->setSampleSpacing(0.2f);  // more vertices than reserved for
    const auto strokes = makeStrokes(300, 41);
    std::uint64_t points = 0;
    for (const auto& stroke : strokes) {
        points += stroke->points()->size();
    }
    const std::uint64_t whole = reservedVertexCount(points, strokes.size(), true);
    for (const std::uint64_t cap : {whole / 2, whole, whole + whole / 2, 2 * whole, 8 * whole}) {
        SCOPED_TRACE("cap " + std::to_string(cap));
        tessellation_options options;
        options.minPointsPerWorker = 1;
        options.minThreadsToSplit = 1;
        options.makeEngine = makeEngine;
        options.maxVertices = cap;
        options.threads = 1;
        const tessellated_ink one = tessellateStrokes(strokes, configuration, options);
        options.threads = 7;
        const tessellated_ink seven = tessellateStrokes(strokes, configuration, options);
        EXPECT_EQ(seven.stopped, one.stopped);
        EXPECT_EQ(seven.refusedVertices, one.refusedVertices);
        const auto a = std::static_pointer_cast<ink_data>(one.data);
        const auto b = std::static_pointer_cast<ink_data>(seven.data);
        ASSERT_EQ(b->blocks->size(), a->blocks->size());
        for (std::size_t i = 0; i < a->blocks->size(); ++i) {
            expectSameBlock((*b->blocks)[i], (*a->blocks)[i]);
        }
        const std::uint64_t used =
            a->blocks->empty() ? 0 : a->blocks->back().start + a->blocks->back().count;
        ASSERT_GE(b->vertices->size(), used);
        EXPECT_EQ(std::memcmp(b->vertices->data(), a->vertices->data(),
                              used * sizeof(ink_data::ink_vertex)),
                  0);
        EXPECT_EQ(std::memcmp(&seven.bounds, &one.bounds, sizeof(rectangle)), 0);
    }
}

// The result outlives the call: appending to it, which grows its store and asks its
// configuration, works on every thread count and cap (a configuration that still counted
// against the call's cap would reach a cap that is gone).
TEST(parallel_tessellation_options, theResultTakesAppendsAfterTheCall) {
    auto configuration = std::make_shared<ink_configuration>();
    const auto strokes = makeStrokes(200, 43);
    for (const unsigned threads : {1u, 4u}) {
        for (const std::uint64_t cap : {std::uint64_t{0}, std::uint64_t{1} << 30}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, cap " + std::to_string(cap));
            tessellation_options options;
            options.threads = threads;
            options.minPointsPerWorker = 1;
            options.makeEngine = makeEngine;
            options.maxVertices = cap;
            const tessellated_ink ink = tessellateStrokes(strokes, configuration, options);
            const auto data = std::static_pointer_cast<ink_data>(ink.data);
            const std::size_t blocks = data->blocks->size();
            const std::uint64_t used = data->blocks->back().start + data->blocks->back().count;
            // Twice the vertices: more than the store holds, so it grows.
            ASSERT_LT(data->vertices->size(), 2 * used);
            data->append(ink.data);
            ASSERT_EQ(data->blocks->size(), 2 * blocks);
            EXPECT_EQ(std::memcmp(data->vertices->data() + used, data->vertices->data(),
                                  used * sizeof(ink_data::ink_vertex)),
                      0);
        }
    }
}

// Batches: every stroke's block holds the vertices of addStroke one by one, bit for bit, in
// stroke order across the batches, whether the stores are refilled by workers ahead of the
// reader or on its own thread, with batches of a stroke or of many, and stores that grow.
struct batch_case {
    const char* name;
    bool smoothing;
    unsigned workers;
    std::uint64_t batchVertices;
    std::uint32_t bundleCapacity;
};

class parallel_tessellation_batches : public ::testing::TestWithParam<batch_case> {};

TEST_P(parallel_tessellation_batches, handOutEachStrokesGeometryInStrokeOrder) {
    const batch_case& c = GetParam();
    auto configuration = std::make_shared<ink_configuration>();
    configuration->setSmoothing(c.smoothing);
    configuration->setMaxVerticesPerBundle(c.bundleCapacity);
    configuration->setInitialVertexCount(64);  // the stores start small and grow
    const auto strokes = makeStrokes(300, 23);
    auto sequential = createInkRenderer(configuration, makeEngine());
    for (const auto& stroke : strokes) {
        sequential->addStroke(stroke);
    }
    const auto expected = std::static_pointer_cast<ink_data>(sequential->getInkData());

    tessellation_batches::options_type options;
    options.workers = c.workers;
    options.batchVertices = c.batchVertices;
    options.makeEngine = makeEngine;
    tessellation_batches batches(strokes, configuration, options);
    std::size_t block = 0;
    std::uint64_t vertices = 0;
    std::size_t handedOut = 0;
    while (const std::shared_ptr<iink_data> next = batches.next()) {
        ++handedOut;
        const auto batch = std::static_pointer_cast<ink_data>(next);
        std::uint32_t end = 0;
        for (const ink_data::ink_block& b : *batch->blocks) {
            ASSERT_LT(block, expected->blocks->size());
            const ink_data::ink_block& e = (*expected->blocks)[block++];
            EXPECT_EQ(b.start, end);  // each batch's blocks from its store's first vertex
            EXPECT_EQ(b.count, e.count);
            EXPECT_EQ(b.stroke.lock(), e.stroke.lock());
            ASSERT_LE(std::size_t{b.start} + b.count, batch->vertices->size());
            EXPECT_EQ(
                std::memcmp(batch->vertices->data() + b.start, expected->vertices->data() + e.start,
                            std::size_t{b.count} * sizeof(ink_data::ink_vertex)),
                0);
            end = b.start + b.count;
            vertices += b.count;
        }
        // Bundled: the bundles run from the store's first vertex to the last block's end.
        ASSERT_EQ(batch->bundles->empty(), end == 0);
        if (end != 0) {
            EXPECT_EQ(batch->bundles->front().start, 0u);
            EXPECT_EQ(batch->bundles->back().start + batch->bundles->back().count, end);
        }
        for (const ink_data::ink_bundle& bundle : *batch->bundles) {
            EXPECT_LE(bundle.count, c.bundleCapacity);
        }
    }
    EXPECT_EQ(block, expected->blocks->size());
    EXPECT_EQ(batches.vertices(), vertices);
    EXPECT_EQ(batches.refusedVertices(), 0u);
    EXPECT_FALSE(batches.next());
    if (c.batchVertices <= 1024) {
        EXPECT_GT(handedOut, 10u);  // the stores were used again
    }
}

INSTANTIATE_TEST_SUITE_P(
    cases, parallel_tessellation_batches,
    ::testing::Values(batch_case{"onTheReadersThread", true, 0, 1024, 65536},
                      batch_case{"oneWorkerAhead", true, 1, 1024, 65536},
                      batch_case{"twoWorkersSimple", false, 2, 1024, 65536},
                      batch_case{"aStrokeABatch", true, 3, 1, 65536},
                      batch_case{"oneBatch", true, 2, std::uint64_t{1} << 40, 65536},
                      batch_case{"smallBundles", true, 2, 4096, 97}),
    [](const ::testing::TestParamInfo<batch_case>& info) { return std::string(info.param.name); });

// The cap is on the file's geometry: one below it stops the batches and says how many were
// needed, one at it lets every batch through; a reader that stops early leaves the workers to
// be stopped and joined by the destructor.
TEST(parallel_tessellation_batch_cap, refusesAFileThatNeedsMoreAndLetsThroughOneThatFits) {
    auto configuration = std::make_shared<ink_configuration>();
    const auto strokes = makeStrokes(300, 29);
    std::uint64_t total = 0;
    {
        tessellation_batches::options_type options;
        options.makeEngine = makeEngine;
        tessellation_batches batches(strokes, configuration, options);
        while (batches.next()) {
        }
        total = batches.vertices();
    }
    ASSERT_GT(total, 4096u);
    for (const unsigned workers : {0u, 2u}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        tessellation_batches::options_type options;
        options.workers = workers;
        options.batchVertices = 1024;
        options.makeEngine = makeEngine;
        options.maxVertices = total - 1;
        tessellation_batches refused(strokes, configuration, options);
        while (refused.next()) {
        }
        EXPECT_GT(refused.refusedVertices(), options.maxVertices);

        options.maxVertices = total;
        tessellation_batches fits(strokes, configuration, options);
        while (fits.next()) {
        }
        EXPECT_EQ(fits.refusedVertices(), 0u);
        EXPECT_EQ(fits.vertices(), total);

        options.maxVertices = 0;
        tessellation_batches left(strokes, configuration, options);
        EXPECT_TRUE(left.next());  // the others are never asked for
    }
    tessellation_batches::options_type options;
    EXPECT_THROW(tessellation_batches(strokes, configuration, options), std::invalid_argument);
    options.makeEngine = makeEngine;
    EXPECT_THROW(tessellation_batches(strokes, nullptr, options), std::invalid_argument);
}

}  // namespace
}  // namespace zarn::ink::host
