#include <gtest/gtest.h>

#include <cfloat>
#include <stdexcept>

#include "tests/support/test_host.h"

namespace zarn::ink {
namespace {

TEST(InkData, CreatedEmptyWithStoreOfInitialSize) {
    struct row {
        std::uint32_t initial;
    };
    for (const row r : {row{0}, row{1}, row{1000}}) {
        auto configuration = std::make_shared<test::test_configuration>();
        configuration->initialVertexCount = r.initial;
        auto data = std::dynamic_pointer_cast<ink_data>(createInkData(configuration));
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->vertices->size(), r.initial);
        for (const auto& v : *data->vertices) {
            ASSERT_EQ(v.x, 0.0f);
            ASSERT_EQ(v.edge, 0.0f);
        }
        EXPECT_TRUE(data->blocks->empty());
        EXPECT_EQ(data->getBundleCount(), 0u);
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

}  // namespace
}  // namespace zarn::ink
