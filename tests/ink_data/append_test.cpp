/*
 * Builds ink data by hand with known vertices, appends one to another and checks the store size,
 * the copied vertices, the shifted block starts, the bundles and the bounds. The function makeData
 * gives every used vertex a recognizable value, and data_state records what append could change,
 * for the cases where nothing may change. Call counters in the test configuration show whether
 * append asked for growth or bundling, so tests set them to zero after makeData, which bundles
 * too. The last test checks the growth arithmetic directly, with values too large to allocate.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

#include "ink_renderer/ink_data/bundling.h"
#include "ink_renderer/ink_data/ink_data.h"
#include "ink_renderer/ink_data/vertex_growth.h"
#include "tests/ink_data/bundle_view.h"
#include "tests/support/test_host.h"

namespace zarn::ink {
namespace {

using ink_block = ink_data::ink_block;
using ink_vertex = ink_data::ink_vertex;

// An ink data whose store holds `storeSize` vertices, with blocks of the given counts from
// vertex 0 (bundled), each used vertex distinct: x = tag + index.
struct fixture_data {
    std::shared_ptr<ink_data> data;
    // Owns the strokes. Blocks refer to them weakly, so without this vector the lock() calls in
    // the tests would return null.
    std::vector<std::shared_ptr<iink_stroke>> strokes;
};

// The counts may add up to at most `storeSize`, since the vertices are written straight into the
// store. Different tags, such as 1000 and 5000, make it visible which data a copied vertex came
// from.
fixture_data makeData(const std::shared_ptr<test::test_configuration>& configuration,
                      std::uint32_t storeSize, const std::vector<std::uint32_t>& counts,
                      float tag) {
    // Set on the configuration that was passed in, which keeps the value. Two calls with one
    // configuration each set their own size before their data is created.
    configuration->initialVertexCount = storeSize;
    fixture_data result;
    result.data = std::dynamic_pointer_cast<ink_data>(createInkData(configuration));
    std::uint32_t start = 0;
    for (const std::uint32_t count : counts) {
        result.strokes.push_back(std::make_shared<test::test_stroke>());
        ink_block block;
        block.stroke = result.strokes.back();
        block.start = start;
        block.count = count;
        result.data->blocks->push_back(block);
        start += count;
    }
    // After the loop above `start` is the sum of all counts: with counts 70 and 50 it is 120, and
    // vertices 120 and up keep what the store was created with.
    for (std::uint32_t i = 0; i < start; ++i) {
        (*result.data->vertices)[i] = {tag + static_cast<float>(i), -static_cast<float>(i), 0.5f,
                                       1.0f};
    }
    bundleBlocks(configuration, result.data->blocks, 0, result.data->bundles);
    return result;
}

// Compares bits, not values, so 0.0 and -0.0 count as different. Vertex 0 of makeData has y =
// -0.0, and a copy has to keep even that sign.
bool sameVertex(const ink_vertex& a, const ink_vertex& b) {
    return std::memcmp(&a, &b, sizeof(ink_vertex)) == 0;
}

// Everything append may change, to show that a refused or empty append changed nothing.
struct data_state {
    std::size_t storeSize;
    std::vector<ink_vertex> used;
    std::vector<std::uint32_t> blockFields;  // start, bundleOffset, count of each block
    std::vector<test::bundle_view> bundles;
    float bounds[4];

    // Blocks lie one after another from vertex 0, so the end of the last one is the number of used
    // vertices; with no blocks it is 0.
    explicit data_state(const ink_data& data) : storeSize(data.vertices->size()) {
        std::uint32_t end = 0;
        for (const ink_block& block : *data.blocks) {
            blockFields.insert(blockFields.end(), {block.start, block.bundleOffset, block.count});
            end = block.start + block.count;
        }
        // Blocks may claim more than the store holds, as in the index range test below. Then
        // `used` stays empty instead of being read past the end of the store.
        if (end <= data.vertices->size()) {
            used.assign(data.vertices->begin(), data.vertices->begin() + end);
        }
        bundles = test::viewBundles(*data.bundles, {});
        bounds[0] = data.bounds.left;
        bounds[1] = data.bounds.top;
        bounds[2] = data.bounds.right;
        bounds[3] = data.bounds.bottom;
    }
    bool operator==(const data_state& other) const {
        return storeSize == other.storeSize &&
               std::equal(used.begin(), used.end(), other.used.begin(), other.used.end(),
                          sameVertex) &&
               blockFields == other.blockFields && bundles == other.bundles &&
               std::memcmp(bounds, other.bounds, sizeof(bounds)) == 0;
    }
};

TEST(Append, GrowsCopiesRebasesAndBundlesAsInTheExample) {
    // Blocks ending at 120 in a store of 150; the other data uses 60 vertices in 2 blocks.
    auto configuration = std::make_shared<test::test_configuration>();
    configuration->vertexGrowthPercent = 50;
    configuration->maxVerticesPerBundle = 100;
    fixture_data target = makeData(configuration, 150, {70, 50}, 1000.0f);
    fixture_data source = makeData(configuration, 60, {25, 35}, 5000.0f);
    (*source.data->blocks)[1].bundleOffset = 7;  // left as it is by the copy
    // Values that do not follow from any vertex, so that a recomputed or merged rectangle would
    // show up in the checks at the end.
    target.data->bounds = {1.0f, 2.0f, 3.0f, 4.0f};
    const data_state sourceBefore(*source.data);

    target.data->append(source.data);

    EXPECT_EQ(configuration->vertexGrowthPercentCalls, 1);
    ASSERT_EQ(target.data->vertices->size(), 270u);  // (50 + 100) * 180 / 100
    const auto& vertices = *target.data->vertices;
    for (std::uint32_t i = 0; i < 120; ++i) {
        ASSERT_EQ(vertices[i].x, 1000.0f + static_cast<float>(i)) << i;
    }
    for (std::uint32_t i = 0; i < 60; ++i) {
        ASSERT_TRUE(sameVertex(vertices[120 + i], (*source.data->vertices)[i])) << i;
    }
    // The 90 vertices between the 180 used and the 270 stored are zero.
    for (std::uint32_t i = 180; i < 270; ++i) {
        ASSERT_TRUE(sameVertex(vertices[i], ink_vertex{0.0f, 0.0f, 0.0f, 0.0f})) << i;
    }

    const auto& blocks = *target.data->blocks;
    ASSERT_EQ(blocks.size(), 4u);
    // Starts are shifted by the 120 vertices already used, not by the store size of 150: 0 becomes
    // 120 and 25 becomes 145.
    EXPECT_EQ(blocks[2].start, 120u);
    EXPECT_EQ(blocks[2].count, 25u);
    EXPECT_EQ(blocks[2].bundleOffset, 0u);
    EXPECT_EQ(blocks[3].start, 145u);
    EXPECT_EQ(blocks[3].count, 35u);
    EXPECT_EQ(blocks[3].bundleOffset, 7u);
    EXPECT_EQ(blocks[2].stroke.lock(), source.strokes[0]);
    EXPECT_EQ(blocks[3].stroke.lock(), source.strokes[1]);

    // Bundling went on from the first new block: the second bundle is filled further.
    const std::vector<std::shared_ptr<iink_stroke>> strokes = {
        target.strokes[0], target.strokes[1], source.strokes[0], source.strokes[1]};
    // With a capacity of 100 the first bundle takes 70 vertices and 30 of the next block, which
    // ends it at vertex 100. The rest of that block begins again at 98, repeating two vertices,
    // and so has 120 - 98 = 22. The new blocks follow at offsets 22 and 47, which gives 22 + 25 +
    // 35 = 82.
    const std::vector<test::bundle_view> expected = {
        {0, 100, {{0, 0, 70, 0}, {1, 70, 30, 70}}},
        {98, 82, {{1, 98, 22, 0}, {2, 120, 25, 22}, {3, 145, 35, 47}}}};
    EXPECT_EQ(test::viewBundles(*target.data->bundles, strokes), expected);

    EXPECT_EQ(target.data->bounds.left, 1.0f);
    EXPECT_EQ(target.data->bounds.top, 2.0f);
    EXPECT_EQ(target.data->bounds.right, 3.0f);
    EXPECT_EQ(target.data->bounds.bottom, 4.0f);
    EXPECT_TRUE(data_state(*source.data) == sourceBefore);
}

TEST(Append, GrowthFollowsTheRule) {
    // Growth is due when the used vertices plus the 40 new ones exceed `store`. In the first row
    // 40 are needed, and 150 * 40 / 100 gives 60. In the exact fit 60 + 40 equals the store of
    // 100, so the percentage is not even asked for.
    struct row {
        const char* name;
        std::uint32_t store;
        std::vector<std::uint32_t> targetCounts;
        std::uint32_t percent;
        std::uint32_t expectedStore;
        int expectedPercentCalls;
    };
    // The source always uses 40 vertices in blocks of 15 and 25.
    const row rows[] = {
        {"into empty data", 0, {}, 50, 60, 1},
        {"exact fit does not grow", 100, {30, 30}, 50, 100, 0},
        {"larger store does not grow", 500, {60}, 50, 500, 0},
        {"percent 0 grows to exactly what is needed", 80, {30, 30}, 0, 100, 1},
        {"percent 100 doubles what is needed", 80, {60}, 100, 200, 1},
        {"truncated quotient", 10, {1}, 33, 54, 1},  // 133 * 41 / 100 = 54.53
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        auto configuration = std::make_shared<test::test_configuration>();
        configuration->vertexGrowthPercent = r.percent;
        configuration->maxVerticesPerBundle = 1000;
        fixture_data target = makeData(configuration, r.store, r.targetCounts, 1000.0f);
        fixture_data source = makeData(configuration, 40, {15, 25}, 5000.0f);
        // Read before the append, which adds blocks and so moves the end. Empty data has no last
        // block to ask, hence the separate 0.
        const std::uint32_t offset =
            target.data->blocks->empty()
                ? 0u
                : target.data->blocks->back().start + target.data->blocks->back().count;
        const std::size_t targetBlocks = target.data->blocks->size();
        configuration->vertexGrowthPercentCalls = 0;

        target.data->append(source.data);

        EXPECT_EQ(configuration->vertexGrowthPercentCalls, r.expectedPercentCalls);
        ASSERT_EQ(target.data->vertices->size(), r.expectedStore);
        for (std::uint32_t i = 0; i < 40; ++i) {
            ASSERT_TRUE(
                sameVertex((*target.data->vertices)[offset + i], (*source.data->vertices)[i]))
                << i;
        }
        ASSERT_EQ(target.data->blocks->size(), targetBlocks + 2);
        EXPECT_EQ((*target.data->blocks)[targetBlocks].start, offset);
        EXPECT_EQ((*target.data->blocks)[targetBlocks + 1].start, offset + 15);
        // With a capacity of 1000 everything lies in one bundle, the new blocks at its end.
        ASSERT_EQ(target.data->bundles->size(), 1u);
        const auto& pieces = target.data->bundles->front().blocks;
        ASSERT_EQ(pieces.size(), targetBlocks + 2);
        // The single bundle begins at vertex 0, so an offset within it equals the index in the
        // store.
        EXPECT_EQ(pieces[targetBlocks].bundleOffset, offset);
        EXPECT_EQ(target.data->bundles->front().count, offset + 40);
    }
}

TEST(Append, GrowsAndBundlesByItsOwnConfiguration) {
    auto own = std::make_shared<test::test_configuration>();
    own->vertexGrowthPercent = 100;
    own->maxVerticesPerBundle = 30;
    auto others = std::make_shared<test::test_configuration>();
    others->vertexGrowthPercent = 0;
    others->maxVerticesPerBundle = 1000;
    fixture_data target = makeData(own, 10, {10}, 1000.0f);
    fixture_data source = makeData(others, 40, {40}, 5000.0f);
    others->vertexGrowthPercentCalls = 0;
    others->maxVerticesPerBundleCalls = 0;

    target.data->append(source.data);

    // The other configuration's 0 percent would have given 50 vertices.
    EXPECT_EQ(target.data->vertices->size(), 100u);  // (100 + 100) * 50 / 100
    EXPECT_EQ(others->vertexGrowthPercentCalls, 0);
    EXPECT_EQ(others->maxVerticesPerBundleCalls, 0);
    // The target's capacity of 30 splits the new block: 20 vertices fit after the first 10, and
    // the rest starts at 28 with two repeated, 40 - 20 + 2 = 22. The source's capacity of 1000
    // would have left one bundle.
    const std::vector<test::bundle_view> expected = {{0, 30, {{0, 0, 10, 0}, {1, 10, 20, 10}}},
                                                     {28, 22, {{1, 28, 22, 0}}}};
    EXPECT_EQ(test::viewBundles(*target.data->bundles, {target.strokes[0], source.strokes[0]}),
              expected);
}

TEST(Append, EmptyDataKeepsTheEmptyBounds) {
    auto configuration = std::make_shared<test::test_configuration>();
    fixture_data target = makeData(configuration, 0, {}, 0.0f);
    fixture_data source = makeData(configuration, 10, {10}, 0.0f);
    // The first append goes into data without blocks, the second behind existing ones. Neither
    // derives bounds from the copied vertices, so all four sides keep their starting extremes.
    target.data->append(source.data);
    target.data->append(source.data);
    EXPECT_EQ(target.data->blocks->size(), 2u);
    EXPECT_EQ(target.data->bounds.left, FLT_MAX);
    EXPECT_EQ(target.data->bounds.top, -FLT_MAX);
    EXPECT_EQ(target.data->bounds.right, -FLT_MAX);
    EXPECT_EQ(target.data->bounds.bottom, FLT_MAX);
}

TEST(Append, SourceWithoutUsedVerticesChangesNothing) {
    // No block at all, one empty block and two empty blocks. Blocks without vertices are not
    // carried over either, so the target's block list stays as it was.
    const std::vector<std::uint32_t> sources[] = {{}, {0}, {0, 0}};
    for (const auto& counts : sources) {
        SCOPED_TRACE(counts.size());
        auto configuration = std::make_shared<test::test_configuration>();
        fixture_data target = makeData(configuration, 30, {30}, 1000.0f);
        fixture_data source = makeData(configuration, 0, counts, 0.0f);
        const data_state before(*target.data);
        configuration->vertexGrowthPercentCalls = 0;
        configuration->maxVerticesPerBundleCalls = 0;

        target.data->append(source.data);

        EXPECT_TRUE(data_state(*target.data) == before);
        EXPECT_EQ(configuration->vertexGrowthPercentCalls, 0);
        EXPECT_EQ(configuration->maxVerticesPerBundleCalls, 0);  // no bundling
    }
}

TEST(Append, ToItselfOrASharingDataDoublesTheGeometry) {
    for (const bool snapshot : {false, true}) {
        SCOPED_TRACE(snapshot ? "data sharing the vectors" : "itself");
        auto configuration = std::make_shared<test::test_configuration>();
        configuration->vertexGrowthPercent = 0;
        configuration->maxVerticesPerBundle = 50;
        // The store is used up, so it must grow (and move) before the copy.
        fixture_data target = makeData(configuration, 70, {20, 30, 20}, 1000.0f);
        std::shared_ptr<ink_data> other = target.data;
        if (snapshot) {
            // A separate object on the same three vectors, so comparing the two objects' addresses
            // would not reveal that source and target are the same geometry.
            other = std::make_shared<ink_data>(configuration);
            other->vertices = target.data->vertices;
            other->blocks = target.data->blocks;
            other->bundles = target.data->bundles;
        }
        // A copy of the vertices, because growing moves the store and the source is that same
        // store. Reading through a pointer taken before the growth would read freed memory.
        const std::vector<ink_vertex> original(target.data->vertices->begin(),
                                               target.data->vertices->end());

        target.data->append(other);

        const auto& vertices = *target.data->vertices;
        ASSERT_EQ(vertices.size(), 140u);
        for (std::uint32_t i = 0; i < 140; ++i) {
            ASSERT_TRUE(sameVertex(vertices[i], original[i % 70])) << i;
        }
        const auto& blocks = *target.data->blocks;
        ASSERT_EQ(blocks.size(), 6u);
        // Three new blocks, although the source's block list is the list being extended. The
        // number to copy has to be fixed before the first one is added.
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(blocks[i + 3].start, blocks[i].start + 70);
            EXPECT_EQ(blocks[i + 3].count, blocks[i].count);
            EXPECT_EQ(blocks[i + 3].stroke.lock(), target.strokes[i]);
        }

        // The same as bundling the six blocks afresh.
        auto fresh = std::make_shared<std::vector<ink_data::ink_bundle>>();
        bundleBlocks(configuration, target.data->blocks, 0, fresh);
        const std::vector<std::shared_ptr<iink_stroke>> strokes = target.strokes;
        EXPECT_EQ(test::viewBundles(*target.data->bundles, strokes),
                  test::viewBundles(*fresh, strokes));
        // The other data sees the doubled list too, because append extended the shared vector
        // instead of replacing it.
        EXPECT_EQ(other->blocks->size(), 6u);
    }
}

TEST(Append, GrowthProductDoesNotWrap) {
    // (percent + 100) * needed = 2^31 * 2 wraps to 0 in 32 bits, which would leave the store
    // smaller than the copy. Grown without wrapping it holds 2^32 / 100 vertices (687 MB).
    auto configuration = std::make_shared<test::test_configuration>();
    // The sum percent + 100 is 2^31 and still fits in 32 bits. Multiplying by the two needed
    // vertices is what passes the range.
    configuration->vertexGrowthPercent = (1u << 31) - 100u;
    fixture_data target = makeData(configuration, 1, {1}, 1000.0f);
    fixture_data source = makeData(configuration, 1, {1}, 5000.0f);

    target.data->append(source.data);

    // 2^32 / 100 is 42949672.96, truncated.
    ASSERT_EQ(target.data->vertices->size(), 42949672u);
    EXPECT_TRUE(sameVertex((*target.data->vertices)[1], (*source.data->vertices)[0]));
    EXPECT_EQ(target.data->blocks->back().start, 1u);
}

TEST(Append, BeyondTheIndexRangeThrowsLengthErrorAndChangesNothing) {
    auto configuration = std::make_shared<test::test_configuration>();
    fixture_data target = makeData(configuration, 20, {20}, 1000.0f);
    fixture_data source = makeData(configuration, 20, {20}, 5000.0f);
    // Claims nearly the whole index range without holding the vertices; only the sizes matter,
    // since the check comes before anything is touched.
    ink_block huge;
    huge.start = 20;
    // The last block now ends at 20 + 4294967265 = 4294967285. Adding 20 gives 4294967305, ten
    // above the largest index value; in 32 bits it would wrap to 9 and seem to fit into the store
    // of 20.
    huge.count = std::numeric_limits<std::uint32_t>::max() - 30;
    target.data->blocks->push_back(huge);
    const data_state before(*target.data);
    configuration->vertexGrowthPercentCalls = 0;

    EXPECT_THROW(target.data->append(source.data), std::length_error);

    EXPECT_TRUE(data_state(*target.data) == before);
    // The range check comes before the growth percentage is asked for.
    EXPECT_EQ(configuration->vertexGrowthPercentCalls, 0);
}

// A valid implementation of the interface that is not an ink_data. It has no vertices or blocks
// that append could read, so it must be refused by its type.
struct foreign_data : iink_data {
    void append(std::shared_ptr<iink_data>) override {}
    std::uint32_t getBundleCount() const override { return 0; }
    std::uint32_t getBlockCount(std::uint32_t) const override { return 0; }
};

TEST(Append, RejectsEmptyOrForeignDataAndChangesNothing) {
    auto configuration = std::make_shared<test::test_configuration>();
    fixture_data target = makeData(configuration, 20, {20}, 1000.0f);
    const data_state before(*target.data);

    EXPECT_THROW(target.data->append(nullptr), std::invalid_argument);
    EXPECT_THROW(target.data->append(std::make_shared<foreign_data>()), std::invalid_argument);

    EXPECT_TRUE(data_state(*target.data) == before);
}

// The range limits growth in two ways: a needed count within it is met and spare room above it is
// cut off, while a needed count beyond it is an error.
TEST(VertexGrowth, NeverWrapsNeverFallsShortAndStopsAtTheIndexRange) {
    struct row {
        std::uint64_t needed;
        std::uint32_t percent;
        std::uint32_t expected;
    };
    constexpr std::uint32_t max = std::numeric_limits<std::uint32_t>::max();
    // In the fifth row the sum percent + 100 alone reaches 2^32, so it has to be formed in 64 bits
    // as well as the product. In the sixth row (2^32 - 1 + 100) * 100 / 100 lies above the largest
    // index and is cut to it, which still covers the 100 needed.
    const row rows[] = {
        {180, 50, 270},
        {7, 0, 7},
        {1, 10, 1},                        // 110 / 100 truncates to what is needed
        {2, (1u << 31) - 100u, 42949672},  // product 2^32
        {1, max - 99u, 42949672},          // percent + 100 = 2^32
        {100, max, max},                   // larger than the index range: capped
        {max, 50, max},
    };
    for (const row& r : rows) {
        EXPECT_EQ(grownVertexCount(r.needed, r.needed, r.percent), r.expected)
            << r.needed << " at " << r.percent << "%";
    }
    // Needs one vertex more than an index can count. Capping would return less than is needed, so
    // it throws even at 0 percent.
    EXPECT_THROW(grownVertexCount(std::uint64_t{max} + 1, std::uint64_t{max} + 1, 0),
                 std::length_error);
}

}  // namespace
}  // namespace zarn::ink
