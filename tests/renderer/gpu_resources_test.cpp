#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/graphics.h"
#include "ink_renderer/ink_data/ink_data.h"
#include "ink_renderer/renderer/gpu_resources.h"
#include "tests/support/recording_engine.h"
#include "tests/support/test_host.h"

namespace zarn::ink {
namespace {

using ::testing::ElementsAre;

ink_data::ink_bundle bundleAt(std::uint32_t start, std::uint32_t count) {
    ink_data::ink_bundle bundle;
    bundle.start = start;
    bundle.count = count;
    return bundle;
}

struct GpuResourcesTest : ::testing::Test {
    test::test_configuration configuration;
    std::shared_ptr<test::recording_engine> engine = std::make_shared<test::recording_engine>();
    gpu_resources resources;
};

TEST_F(GpuResourcesTest, NothingIsUploadedBeforeCreation) {
    const ink_data::vertex_vector vertices(16);
    EXPECT_EQ(resources.upload(&vertices, bundleAt(0, 8), false), 0u);
    EXPECT_EQ(resources.vertexBuffer(), nullptr);
    EXPECT_EQ(resources.vertexBufferCapacity(), 0u);
}

// A bundle is cut to what both the buffer (made for the capacity at creation) and the store hold;
// one that starts beyond the store, or a store that is gone, locks nothing.
TEST_F(GpuResourcesTest, UploadCopiesWhatBothTheBufferAndTheStoreHold) {
    configuration.maxVerticesPerBundle = 8;
    resources.create(engine, configuration);
    ASSERT_NE(resources.vertexBuffer(), nullptr);
    EXPECT_EQ(resources.vertexBufferCapacity(), 8u);
    configuration.maxVerticesPerBundle = 100;  // later answers do not change the buffer
    const ink_data::vertex_vector vertices(12);
    engine->log->clear();
    EXPECT_EQ(resources.upload(&vertices, bundleAt(0, 20), false), 8u);
    EXPECT_EQ(resources.upload(&vertices, bundleAt(6, 8), true), 6u);
    EXPECT_EQ(resources.upload(&vertices, bundleAt(12, 3), false), 0u);
    EXPECT_EQ(resources.upload(nullptr, bundleAt(0, 3), false), 0u);
    EXPECT_THAT(engine->log->linesStartingWith("buffer#1.lock"),
                ElementsAre("buffer#1.lock(false)", "buffer#1.lock(true)"));
}

TEST_F(GpuResourcesTest, BindSetsTheBufferAndTheDeclaration) {
    resources.create(engine, configuration);
    resources.bind(*engine, false);
    EXPECT_EQ(engine->boundBuffer, resources.vertexBuffer());
    EXPECT_EQ(engine->boundDeclaration, resources.vertexDeclaration());
    EXPECT_EQ(engine->boundStride, 16u);
}

// The id target has the viewport's whole pixels; a size that no 32-bit count holds gives none.
TEST_F(GpuResourcesTest, IdTargetTakesTheViewportsWholePixels) {
    resources.beginIds(*engine, {0.0f, 0.0f, 3.7f, NAN, 0.0f, 1.0f}, false);
    ASSERT_NE(resources.idTarget(), nullptr);
    EXPECT_EQ(resources.idTargetWidth(), 3u);
    EXPECT_EQ(resources.idTargetHeight(), 0u);
    EXPECT_THAT(engine->log->linesStartingWith("engine.createSurface"),
                ElementsAre("engine.createSurface(3, 0, 1, 2, 5, 0, 1, 0)"));
    EXPECT_EQ(engine->boundColorSurface, resources.idTarget()->colorSurface);

    const auto first = resources.idTarget();
    resources.beginIds(*engine, {0.0f, 0.0f, 5.0f, 2.0f, 0.0f, 1.0f}, false);
    EXPECT_NE(resources.idTarget(), first);  // every ids pass gets a new target
    EXPECT_EQ(resources.idTargetWidth(), 5u);
    EXPECT_EQ(resources.idTargetHeight(), 2u);
}

TEST_F(GpuResourcesTest, ReleaseLetsGoOfEverything) {
    resources.create(engine, configuration);
    resources.beginIds(*engine, {0.0f, 0.0f, 4.0f, 4.0f, 0.0f, 1.0f}, false);
    resources.release();
    EXPECT_EQ(resources.vertexBuffer(), nullptr);
    EXPECT_EQ(resources.vertexDeclaration(), nullptr);
    EXPECT_EQ(resources.idTarget(), nullptr);
}

}  // namespace
}  // namespace zarn::ink
