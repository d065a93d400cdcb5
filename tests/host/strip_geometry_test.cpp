/*
 * Compares the strip geometry readers, which work through the ink data interface, with the vectors
 * inside the concrete ink_data. One test lets a renderer build the ink from strokes and then
 * checks blocks, boxes and counts against that record; the other fills the vertex store by hand to
 * reach non-finite vertices and ranges past its end.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

#include "host/ink_configuration.h"
#include "host/ink_stroke.h"
#include "host/strip_geometry.h"
#include "ink_renderer/ink_data/ink_data.h"
#include "tests/support/recording_engine.h"

namespace zarn::ink::host {
namespace {

// The reader against the library's own record of a renderer's ink: a stroke across several
// bundles, a dot, and a stroke without points (no block).
TEST(strip_geometry, readsTheBlocksVerticesAndBoxesOfARenderersInk) {
    auto configuration = std::make_shared<ink_configuration>();
    configuration->setMaxVerticesPerBundle(40);
    auto renderer = createInkRenderer(configuration, std::make_shared<test::recording_engine>());
    for (std::uint32_t id = 0; id < 3; ++id) {
        auto stroke = std::make_shared<ink_stroke>(id);
        stroke->setWidth(2.0f);
        const int points = id == 0 ? 30 : id == 1 ? 1 : 0;
        for (int k = 0; k < points; ++k) {
            // x runs from 10 to 97 over 30 points while y steps through 20 to 23, so the stroke's
            // box has extent both ways.
            stroke->append(10.0f + 3.0f * k, 20.0f + (k % 4), 1.0f);
        }
        renderer->addStroke(stroke);
    }
    const auto data = renderer->getInkData();
    const auto& record = static_cast<const ink_data&>(*data);
    // The loop below indexes the record with the reader's count, so a mismatch must end the test
    // here.
    ASSERT_EQ(blockCount(*data), record.blocks->size());
    ASSERT_EQ(blockCount(*data), 2u);
    for (std::uint32_t k = 0; k < blockCount(*data); ++k) {
        const strip_block block = blockAt(*data, k);
        EXPECT_EQ(block.start, (*record.blocks)[k].start);
        EXPECT_EQ(block.count, (*record.blocks)[k].count);
        const auto box = stripExtent(*data, block);
        ASSERT_TRUE(box.has_value());
        for (std::uint32_t v = block.start; v < block.start + block.count; ++v) {
            const auto& p = (*record.vertices)[v];
            EXPECT_TRUE(p.x >= box->left && p.x <= box->right && p.y >= box->top &&
                        p.y <= box->bottom);
        }
    }
    const strip_block last = blockAt(*data, 1);
    EXPECT_EQ(usedVertexCount(*data), last.start + last.count);
    EXPECT_EQ(storedVertexCount(*data), record.vertices->size());
    // Equal addresses, not just equal values: the reader hands out the store's own memory,
    // starting at the first vertex's x.
    EXPECT_EQ(vertexFloats(*data), &record.vertices->front().x);
    EXPECT_THROW(blockAt(*data, 2), std::out_of_range);
}

TEST(strip_geometry, boxesLeaveOutVerticesThatAreNotFinite) {
    auto configuration = std::make_shared<ink_configuration>();
    const auto empty = createInkData(configuration);
    EXPECT_EQ(blockCount(*empty), 0u);
    EXPECT_EQ(usedVertexCount(*empty), 0u);

    ink_data data(configuration);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    *data.vertices = {{1, 2, 1, 1}, {nan, 9, 1, 1}, {5, -3, 1, 1}, {nan, nan, 1, 1}};
    // The second vertex is dropped whole: its y of 9 is finite, yet bottom stays 2, from the first
    // vertex.
    const auto box = stripExtent(data, {0, 3});
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->left, 1.0f);
    EXPECT_EQ(box->top, -3.0f);
    EXPECT_EQ(box->right, 5.0f);
    EXPECT_EQ(box->bottom, 2.0f);
    EXPECT_FALSE(stripExtent(data, {3, 1}).has_value()) << "no finite vertex";
    // Vertices 2 to 4 are asked for and only four are stored, so there is no box at all, although
    // vertex 2 is finite.
    EXPECT_FALSE(stripExtent(data, {2, 3}).has_value()) << "beyond the store";
}

}  // namespace
}  // namespace zarn::ink::host
