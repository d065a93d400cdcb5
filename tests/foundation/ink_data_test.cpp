/*
 * Tests ink_data, the object that holds the vertices, blocks and bundles of the ink with a shared
 * configuration, and the starting position of an ink_point. The cases cover the state after
 * creation, the refusal of bad arguments and the order in which the members are released.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "ink_renderer/ink_data/ink_data.h"
#include "tests/support/release_log.h"
#include "tests/support/test_host.h"

namespace zarn::ink {
namespace {

TEST(InkData, CreatedEmptyWithStoreOfInitialSize) {
    struct row {
        std::uint32_t initial;
    };
    for (const row r : {row{0}, row{1}, row{1000}}) {
        // Each row gets a configuration of its own, so the count of calls checked below starts
        // from zero.
        auto configuration = std::make_shared<test::test_configuration>();
        configuration->initialVertexCount = r.initial;
        auto data = std::dynamic_pointer_cast<ink_data>(createInkData(configuration));
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->vertices->size(), r.initial);
        for (const auto& v : *data->vertices) {
            ASSERT_EQ(v.x, 0.0f);
            ASSERT_EQ(v.y, 0.0f);
            ASSERT_EQ(v.pressure, 0.0f);
            ASSERT_EQ(v.edge, 0.0f);
        }
        EXPECT_TRUE(data->blocks->empty());
        EXPECT_EQ(data->getBundleCount(), 0u);
        // Empty bounds are inside out, left above right and top below bottom, so widening them by
        // a first point at x 3, with the smaller for left and the larger for right, gives exactly
        // 3 and 3.
        EXPECT_EQ(data->bounds.left, FLT_MAX);
        EXPECT_EQ(data->bounds.top, -FLT_MAX);
        EXPECT_EQ(data->bounds.right, -FLT_MAX);
        EXPECT_EQ(data->bounds.bottom, FLT_MAX);
        EXPECT_EQ(configuration->initialVertexCountCalls, 1);
        EXPECT_EQ(data->configuration, configuration);
    }
}

TEST(InkData, RejectsEmptyConfiguration) {
    EXPECT_THROW(createInkData(nullptr), std::invalid_argument);
}

TEST(InkData, BlockCountCountsPiecesAndRejectsBadIndex) {
    auto data = std::dynamic_pointer_cast<ink_data>(
        createInkData(std::make_shared<test::test_configuration>()));
    ink_data::ink_bundle bundle;
    bundle.blocks.resize(2);  // the end of one block and the start of the next
    data->bundles->push_back(bundle);
    EXPECT_EQ(data->getBundleCount(), 1u);
    EXPECT_EQ(data->getBlockCount(0), 2u);
    EXPECT_THROW(data->getBlockCount(1), std::out_of_range);
}

TEST(InkData, DestructionReleasesBundlesBlocksVerticesThenTheConfiguration) {
    test::release_log log;
    auto data = std::make_shared<ink_data>(log.make<test::test_configuration>("configuration"));
    // These assignments replace the stores made by the constructor with ones that log their name
    // on release.
    data->vertices = log.make<ink_data::vertex_vector>("vertices");
    data->blocks = log.make<std::vector<ink_data::ink_block>>("blocks");
    data->bundles = log.make<std::vector<ink_data::ink_bundle>>("bundles");

    // This is the only owner, so the reset destroys the object at once. The configuration must go
    // last, after all the stores.
    data.reset();
    EXPECT_EQ(*log.order,
              (std::vector<std::string>{"bundles", "blocks", "vertices", "configuration"}));
}

// A default point lies at (0, 0) whatever the memory held before.
TEST(InkPoint, DefaultPositionIsTheOrigin) {
    alignas(ink_point) unsigned char memory[sizeof(ink_point)];
    // Four bytes of 0xff read as a float are NaN, which equals nothing, so a coordinate left unset
    // cannot pass as 0.
    std::memset(memory, 0xff, sizeof memory);
    // Written without braces or parentheses, which would zero any member that has no initializer
    // of its own and so hide a missing one.
    const ink_point* point = new (memory) ink_point;
    EXPECT_EQ(point->x, 0.0f);
    EXPECT_EQ(point->y, 0.0f);
    const ink_point given{1.0f, 2.0f, 0.5f, 7u, 9u};  // the host's aggregate form still works
    EXPECT_EQ(given.aux2, 9u);
}

}  // namespace
}  // namespace zarn::ink
