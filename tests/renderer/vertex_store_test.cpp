#include <gtest/gtest.h>

#include <cfloat>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

#include "ink_renderer/ink_data/ink_data.h"
#include "ink_renderer/renderer/vertex_store.h"
#include "tests/support/test_host.h"

namespace zarn::ink {
namespace {

// The store gets a capacity of 10 but no vertices: allocate() has to run before slots exist.
struct VertexStoreTest : ::testing::Test {
    test::test_configuration configuration;
    vertex_store store{10};
};

TEST_F(VertexStoreTest, StartsEmptyAndIsSizedToItsCapacityOnAllocation) {
    EXPECT_TRUE(store.vertices()->empty());
    EXPECT_EQ(store.capacity(), 10u);
    // Empty bounds are inverted, so the first included point replaces every side.
    EXPECT_EQ(store.bounds().left, FLT_MAX);
    EXPECT_EQ(store.bounds().top, -FLT_MAX);
    store.allocate();
    EXPECT_EQ(store.vertices()->size(), 10u);
}

// The vector is shared: what another holder did to its size counts, and the store never
// shrinks it back to a stale capacity.
TEST_F(VertexStoreTest, SlotTakesTheCapacityFromTheSharedVector) {
    store.allocate();
    store.vertices()->resize(50);
    EXPECT_EQ(store.capacity(), 10u);
    EXPECT_EQ(store.slot(20, configuration), store.vertices()->data() + 20);
    EXPECT_EQ(store.capacity(), 50u);
    EXPECT_EQ(configuration.vertexGrowthPercentCalls, 0);

    // The last slot is handed out as it is (the writer grows the store before writing there); a
    // slot beyond the store grows it, by the percentage, asked once.
    configuration.vertexGrowthPercent = 50;
    EXPECT_EQ(store.slot(49, configuration), store.vertices()->data() + 49);
    EXPECT_EQ(configuration.vertexGrowthPercentCalls, 0);
    store.slot(50, configuration);
    EXPECT_EQ(configuration.vertexGrowthPercentCalls, 1);
    EXPECT_EQ(store.vertices()->size(), 75u);
    EXPECT_EQ(store.capacity(), 75u);
}

TEST_F(VertexStoreTest, GrowthBeyondThe32BitRangeThrowsAndChangesNothing) {
    store.allocate();
    // The sum is formed in 64 bits; in 32 bits it would wrap to 0.
    EXPECT_THROW(
        store.grow(std::uint64_t{std::numeric_limits<std::uint32_t>::max()} + 1u, configuration),
        std::length_error);
    EXPECT_EQ(store.vertices()->size(), 10u);
    EXPECT_EQ(store.capacity(), 10u);
}

TEST_F(VertexStoreTest, AdoptTakesTheSizeAsCapacityAndReplaceKeepsIt) {
    auto adopted = std::make_shared<ink_data::vertex_vector>(30);
    store.adopt(adopted);
    EXPECT_EQ(store.vertices(), adopted);
    EXPECT_EQ(store.capacity(), 30u);

    auto copy = std::make_shared<ink_data::vertex_vector>(*adopted);
    store.replace(copy);
    EXPECT_EQ(store.vertices(), copy);
    EXPECT_EQ(store.capacity(), 30u);
    EXPECT_EQ(adopted.use_count(), 1);

    store.release();
    EXPECT_EQ(store.vertices(), nullptr);
}

TEST_F(VertexStoreTest, BoundsWidenStrictlyAndIgnoreNaN) {
    store.include(1.0f, -1.0f);
    store.include(-2.0f, 5.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Comparisons with NaN are false, so no side moves.
    store.include(nan, nan);
    EXPECT_EQ(store.bounds().left, -2.0f);
    EXPECT_EQ(store.bounds().right, 1.0f);
    EXPECT_EQ(store.bounds().bottom, -1.0f);
    EXPECT_EQ(store.bounds().top, 5.0f);
    store.clearBounds();
    EXPECT_EQ(store.bounds().left, FLT_MAX);
    EXPECT_EQ(store.bounds().right, -FLT_MAX);
}

}  // namespace
}  // namespace zarn::ink
