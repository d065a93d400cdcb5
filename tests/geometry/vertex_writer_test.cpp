#include <cfloat>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

#include "ink_renderer/renderer/vertex_writer.h"
#include "tests/geometry/geometry_fixture.h"
#include "tests/support/renderer_primitives.h"

namespace zarn::ink::test {
namespace {

struct vertex_writer : geometry_test {
    // Writes one vertex at `index` the way the primitives do.
    void writeAt(std::uint32_t index, float x, float y) {
        vertex* pos = r().store().vertices()->data() + index;
        pos->pressure = 0.25f;
        pos->edge = 2.0f;
        renderer_primitives::emitVertex(r(), pos, x, y);
        ASSERT_EQ(pos, r().store().vertices()->data() + index + 1);
        const vertex& v = (*r().store().vertices())[index];
        EXPECT_THAT(v, VertexBitsAre(vertex{x, y, 0.25f, 2.0f}));
    }
};

TEST_F(vertex_writer, GrowsBeforeTheLastSlotIsWritten) {
    configuration->initialVertexCount = 1000;
    configuration->vertexGrowthPercent = 50;
    writeAt(998, 1, 2);
    EXPECT_EQ(r().store().vertices()->size(), 1000u);
    EXPECT_EQ(r().store().capacity(), 1000u);
    writeAt(999, 3, 4);
    EXPECT_EQ(r().store().vertices()->size(), 1500u);
    EXPECT_EQ(r().store().capacity(), 1500u);
    // What was written before the growth is kept.
    EXPECT_THAT((*r().store().vertices())[998], VertexBitsAre(vertex{1, 2, 0.25f, 2.0f}));
}

// Every configuration leaves room for at least one vertex beyond the one written.
TEST_F(vertex_writer, GrowthAlwaysLeavesAVertexBeyondTheOneWritten) {
    struct row {
        std::uint32_t initial, percent;
    };
    const row rows[] = {
        {0, 50},  // an empty store, which no percentage enlarges
        {1, 50},  // 150 % of one vertex is still one
        {10, 0},  // no growth at all
        {10, 5},  // 5 % of 10 vertices is less than one vertex
        {2, 99},
    };
    for (const row& c : rows) {
        configuration->initialVertexCount = c.initial;
        configuration->vertexGrowthPercent = c.percent;
        renderer.reset();
        // A stroke of many points writes through every growth step of the store.
        auto stroke = std::make_shared<test_stroke>();
        for (int k = 0; k < 40; ++k) {
            stroke->add(static_cast<float>(k * 3), 0.0f);
        }
        r().addStroke(stroke);
        const std::uint32_t end = r().tessellation().vertexEnd();
        EXPECT_GT(end, 40u);
        EXPECT_GT(r().store().vertices()->size(), end) << c.initial << " " << c.percent;
        EXPECT_EQ(r().store().capacity(), r().store().vertices()->size());
        ASSERT_EQ(r().blocks()->size(), 1u);
        EXPECT_EQ((*r().blocks())[0].count, end);
    }
}

TEST_F(vertex_writer, BoundsGrowStrictlyWithEveryVertex) {
    const rectangle empty{FLT_MAX, -FLT_MAX, -FLT_MAX, FLT_MAX};
    r().store().setBounds(empty);
    writeAt(0, 1, -1);
    writeAt(1, -2, 5);
    writeAt(2, 0, 0);
    const rectangle b = r().store().bounds();
    EXPECT_EQ(b.left, -2.0f);
    EXPECT_EQ(b.right, 1.0f);
    EXPECT_EQ(b.bottom, -1.0f);
    EXPECT_EQ(b.top, 5.0f);
    // A NaN coordinate fails every comparison and leaves the bounds as they were.
    writeAt(3, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(r().store().bounds().left, -2.0f);
    EXPECT_EQ(r().store().bounds().top, 5.0f);
}

TEST_F(vertex_writer, SlotBeyondThe32BitRangeThrowsLengthErrorAndChangesNothing) {
    const std::size_t size = r().store().vertices()->size();
    EXPECT_THROW(vertexSlot(r(), std::numeric_limits<std::uint32_t>::max() - 1u),
                 std::length_error);
    EXPECT_EQ(r().store().vertices()->size(), size);
    EXPECT_EQ(r().store().capacity(), size);
}

TEST_F(vertex_writer, SlotTakesTheCapacityFromTheStoreAndNeverShrinksIt) {
    configuration->initialVertexCount = 100;
    r().store().vertices()->resize(5000);  // grown by another holder of the shared store
    EXPECT_EQ(r().store().capacity(), 100u);
    vertex* pos = vertexSlot(r(), 120);
    EXPECT_EQ(r().store().capacity(), 5000u);
    EXPECT_EQ(r().store().vertices()->size(), 5000u);
    EXPECT_EQ(pos, r().store().vertices()->data() + 120);
    // The store's last vertex is handed out without growth; a slot beyond it grows the store to
    // room for the vertex after it.
    vertexSlot(r(), 4999);
    EXPECT_EQ(r().store().vertices()->size(), 5000u);
    vertexSlot(r(), 5000);
    EXPECT_GE(r().store().vertices()->size(), 5002u);
}

// Moving to the commit skips the store while it is unchanged; a store another holder resized (a
// new buffer, a new size) must be taken up again.
TEST_F(vertex_writer, MoveToFollowsAStoreAnotherHolderResized) {
    configuration->initialVertexCount = 100;
    zarn::ink::vertex_writer writer(r(), 10);
    EXPECT_EQ(writer.cursor(), r().store().vertices()->data() + 10);
    EXPECT_FALSE(writer.fits(200));
    r().store().vertices()->resize(5000);
    writer.moveTo(10);
    EXPECT_EQ(writer.cursor(), r().store().vertices()->data() + 10);
    EXPECT_TRUE(writer.fits(4000));
    // Replaced by a copy of the same size (as a renderer detaching from shared geometry does).
    r().store().replace(std::make_shared<ink_data::vertex_vector>(*r().store().vertices()));
    writer.moveTo(20);
    EXPECT_EQ(writer.cursor(), r().store().vertices()->data() + 20);
}

}  // namespace
}  // namespace zarn::ink::test
