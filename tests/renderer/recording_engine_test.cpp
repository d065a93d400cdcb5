/*
 * Exercises the recording engine on its own, since the renderer tests draw their conclusions from
 * what it logs and keeps. Each test creates an engine, calls it through the graphics interface and
 * then compares log text, bytes or pixels. The log numbers objects from 1 while the engine's
 * vectors count from 0, so "buffer#1" in the log is buffers[0].
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "tests/support/recording_engine.h"

namespace zarn::ink {
namespace {

using ::testing::ElementsAre;

TEST(RecordingEngine, ReadPixelsCopiesTopRowFirstAndClips) {
    auto engine = std::make_shared<test::recording_engine>();
    auto surface = std::dynamic_pointer_cast<test::recording_surface>(
        engine->createSurface(3, 2, 1, 2, 5, 0, 1, 0));
    ASSERT_NE(surface, nullptr);
    for (std::uint32_t y = 0; y < 2; ++y) {
        for (std::uint32_t x = 0; x < 3; ++x) {
            // The value encodes the position, so a swapped axis or row order shows: pixel (2, 1)
            // holds 12.
            surface->setPixel(x, y, 10 * y + x);
        }
    }
    auto texture =
        std::dynamic_pointer_cast<graphics::itexture>(std::shared_ptr<graphics::isurface>(surface));
    ASSERT_NE(texture, nullptr);

    std::uint32_t all[6] = {};
    texture->readPixels(0, 0, 0, 3, 2, all);
    EXPECT_THAT(all, ElementsAre(0, 1, 2, 10, 11, 12));

    // A rectangle hanging over the right and bottom edges: only the inside is written.
    std::uint32_t part[9];
    // 99 is held by no pixel, so entries that readPixels leaves alone stay visible. From (1, 1)
    // only the pixels 11 and 12 lie inside the 3 x 2 surface.
    std::fill(std::begin(part), std::end(part), 99u);
    texture->readPixels(0, 1, 1, 3, 3, part);
    EXPECT_THAT(part, ElementsAre(11, 12, 99, 99, 99, 99, 99, 99, 99));
    EXPECT_EQ(engine->log->lines().back(), "surface#1.readPixels(0, 1, 1, 3, 3)");
}

TEST(RecordingEngine, ColourClearFillsTheBoundFloatSurface) {
    auto engine = std::make_shared<test::recording_engine>();
    auto surface = engine->createSurface(2, 2, 1, 2, 5, 0, 1, 0);
    engine->setRenderSurfaces(surface, nullptr, false);
    // The full 0xff in bits 16 to 23 reads back as 1.0.
    engine->clear(1, 0x00ff0000, 1.0f, 0);
    EXPECT_EQ(engine->surfaces[0]->pixelFloat(1, 1), 1.0f);
    engine->clear(1, 0x00000000, 1.0f, 0);
    EXPECT_EQ(engine->surfaces[0]->pixelFloat(0, 0), 0.0f);
    EXPECT_THAT(
        engine->log->linesStartingWith("engine.clear"),
        ElementsAre("engine.clear(1, 0x00ff0000, 1, 0)", "engine.clear(1, 0x00000000, 1, 0)"));
}

TEST(RecordingEngine, BufferKeepsWhatWasWrittenAndLogsIt) {
    auto engine = std::make_shared<test::recording_engine>();
    auto buffer = engine->createVertexBuffer(32, 1, engine);
    void* address = nullptr;
    buffer->lock(&address, true);
    ASSERT_NE(address, nullptr);
    std::memset(address, 0xab, 32);
    buffer->unlock(true);
    EXPECT_EQ(engine->buffers[0]->bytes, std::vector<std::uint8_t>(32, 0xab));
    EXPECT_EQ(engine->log->calls.back().text, "buffer#1.unlock(true)");
    EXPECT_EQ(engine->log->calls.back().bytes, std::vector<std::uint8_t>(32, 0xab));
    // The buffer was already unlocked above, so this unlock has no lock to match.
    EXPECT_THROW(buffer->unlock(false), std::logic_error);
}

TEST(RecordingEngine, DrawPastTheBoundBufferIsAFault) {
    auto engine = std::make_shared<test::recording_engine>();
    auto buffer = engine->createVertexBuffer(16 * 5, 1, engine);
    // 80 bytes at a stride of 16 make five vertices, 0 to 4.
    engine->setVertexBuffer(0, buffer, 0, 16, false);
    EXPECT_NO_THROW(engine->draw(4, 0, 3, false));  // vertices 0..4
    EXPECT_NO_THROW(engine->draw(4, 2, 1, false));  // vertices 2..4
    // Three primitives take five vertices, here 1 to 5, and vertex 5 lies behind the buffer.
    EXPECT_THROW(engine->draw(4, 1, 3, false), std::logic_error);
}

TEST(RecordingEngine, EffectKeepsConstantsOfTheBlockSize) {
    auto engine = std::make_shared<test::recording_engine>();
    graphics::effect2_description description;
    description.name = L"e";
    description.constantBuffers.push_back({L"constants", 8, 5});
    auto effect = engine->cache->createEffect(
        engine, std::make_shared<graphics::effect2_description>(description));
    const std::uint8_t data[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // The block is declared with 8 bytes, so the last four of these 12 are not kept.
    effect->setConstants(L"constants", data, false);
    EXPECT_EQ(engine->effect(L"e")->constants.at(L"constants"),
              (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(engine->log->calls.back().text, "e.setConstants(constants, false)");
    EXPECT_THROW(effect->setConstants(L"other", data, false), std::logic_error);
}

TEST(RecordingEngine, InjectedFailureThrowsOnceAfterLogging) {
    auto engine = std::make_shared<test::recording_engine>();
    // failAt names the call without its arguments. The failing call is still logged and uses the
    // failure up, so the second call succeeds.
    engine->log->failAt = "engine.createVertexDeclaration";
    EXPECT_THROW(engine->createVertexDeclaration(), std::runtime_error);
    EXPECT_EQ(engine->log->count("engine.createVertexDeclaration()"), 1u);
    EXPECT_NO_THROW(engine->createVertexDeclaration());
}

}  // namespace
}  // namespace zarn::ink
