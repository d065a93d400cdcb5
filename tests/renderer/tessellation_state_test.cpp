#include <gtest/gtest.h>

#include <cmath>

#include "ink_renderer/renderer/tessellation_state.h"

namespace zarn::ink {
namespace {

TEST(TessellationState, StartsWithNothingWrittenAndTheIdentityRotation) {
    const tessellation_state state;
    EXPECT_EQ(state.pointIndex(), 0u);
    EXPECT_EQ(state.vertexEnd(), 0u);
    EXPECT_EQ(state.vertexCommit(), 0u);
    EXPECT_FALSE(state.stopped());
    EXPECT_EQ(state.dotRotationSegments(), 0u);
    EXPECT_EQ(state.dotRotation().c, 1.0f);
    EXPECT_EQ(state.dotRotation().s, 0.0f);
    EXPECT_EQ(state.lastNormal().x, 0.0f);
    EXPECT_EQ(state.tailNormal().y, 0.0f);
    EXPECT_EQ(state.lastSample().x, 0.0f);
}

// The steps of two points of one call: each rewrites from the commit, and only what it made
// final stays when the next one restarts.
TEST(TessellationState, EachPointRewritesFromTheCommit) {
    tessellation_state state;
    state.continueAt(10);
    state.restartAtCommit();
    state.wrote(4);
    state.commit();
    state.wrote(6);  // a provisional tail
    state.pointDone();
    EXPECT_EQ(state.vertexCommit(), 14u);
    EXPECT_EQ(state.vertexEnd(), 20u);

    state.restartAtCommit();
    EXPECT_EQ(state.vertexEnd(), 14u);
    state.wrote(9);
    state.pointDone();
    EXPECT_EQ(state.vertexCommit(), 14u);
    EXPECT_EQ(state.vertexEnd(), 23u);
    EXPECT_EQ(state.pointIndex(), 2u);
}

TEST(TessellationState, RepositioningKeepsWhatItDoesNotName) {
    tessellation_state state;
    state.continueAt(8);
    state.wrote(3);
    state.pointDone();
    state.stop();

    state.continueAt(5);  // setInkData, rollback: the end of the adopted or bundled geometry
    EXPECT_EQ(state.vertexEnd(), 5u);
    EXPECT_EQ(state.vertexCommit(), 5u);
    EXPECT_EQ(state.pointIndex(), 1u);
    EXPECT_TRUE(state.stopped());

    state.rewindPoints();  // a new kept stroke
    EXPECT_EQ(state.pointIndex(), 0u);
    EXPECT_EQ(state.vertexEnd(), 5u);

    state.pointDone();
    state.restart();  // a new live stroke
    EXPECT_EQ(state.pointIndex(), 0u);
    EXPECT_EQ(state.vertexEnd(), 0u);
    EXPECT_EQ(state.vertexCommit(), 0u);
    EXPECT_TRUE(state.stopped());  // the renderer clears the stop itself
    state.clearStop();
    EXPECT_FALSE(state.stopped());
}

// The rotation follows the segment count brought in, and 0 segments give the identity (no
// NaN from a turn by 2 pi / 0).
TEST(TessellationState, DotRotationFollowsTheSegmentCount) {
    tessellation_state state;
    state.useSegments(8);
    EXPECT_EQ(state.dotRotationSegments(), 8u);
    float2 r{1.0f, 0.0f};
    for (int k = 0; k < 8; ++k) {
        r = state.dotRotation().apply(r);
    }
    EXPECT_NEAR(r.x, 1.0f, 1e-5f);
    EXPECT_NEAR(r.y, 0.0f, 1e-5f);
    EXPECT_LT(state.dotRotation().c, 1.0f);

    state.useSegments(0);
    EXPECT_EQ(state.dotRotationSegments(), 0u);
    EXPECT_EQ(state.dotRotation().c, 1.0f);
    EXPECT_EQ(state.dotRotation().s, 0.0f);
}

}  // namespace
}  // namespace zarn::ink
