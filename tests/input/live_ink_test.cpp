// The object hosts plug in: the live renderer holds the real stroke, the tail renderer the
// provisional tail, drawn ahead of it while the pen moves and not at all after pen-up.

#include <gtest/gtest.h>

#include <memory>

#include "host/ink_configuration.h"
#include "host/input/live_ink.h"
#include "tests/support/recording_engine.h"

namespace zarn::ink::input {
namespace {

TEST(live_ink, drawsTheStrokeAndItsTailAheadOfItUntilPenUp) {
    auto engine = std::make_shared<test::recording_engine>();
    auto configuration = std::make_shared<host::ink_configuration>();
    auto live = createInkRenderer(configuration, engine);
    auto tail = createInkRenderer(configuration, engine);
    live_ink ink(live, tail);

    // A pen moving right at 0.6 px/ms, events at 120 Hz, a frame every 16.7 ms.
    ink.begin({0.0, 10.0f, 50.0f, 0.5f}, std::make_shared<host::ink_stroke>(3));
    double frame = 1000.0 / 60.0;
    for (double t = 1000.0 / 120.0; t <= 300.0; t += 1000.0 / 120.0) {
        ink.move({t, static_cast<float>(10.0 + 0.6 * t), 50.0f, 0.5f});
        if (t >= frame) {
            ink.update(t);
            frame += 1000.0 / 60.0;
        }
    }
    ink.update(300.0);
    ASSERT_TRUE(ink.hasTail());
    const rectangle drawn = live->getBounds(), ahead = tail->getBounds();
    EXPECT_GT(ahead.right, drawn.right + 5.0f) << "the tail runs ahead of the stroke";
    EXPECT_LE(ahead.left, drawn.right) << "and starts where it ends";
    EXPECT_EQ(ink.tailStroke()->getWidth(), ink.input().stroke()->getWidth());
    EXPECT_EQ(ink.tailStroke()->getId(), 3u);

    engine->log->clear();
    const graphics::viewport area{0.0f, 0.0f, 400.0f, 200.0f, 0.0f, 1.0f};
    ink.draw(engine, {2.0f / 400.0f, 2.0f / 200.0f}, area);
    EXPECT_EQ(engine->log->count("engine.draw"), 2u) << "the stroke, then its tail";

    const auto kept = ink.end();
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(ink.hasTail());
    engine->log->clear();
    ink.draw(engine, {2.0f / 400.0f, 2.0f / 200.0f}, area);
    EXPECT_EQ(engine->log->count("engine.draw"), 0u) << "nothing live is drawn after pen-up";

    EXPECT_THROW(live_ink(nullptr, tail), std::invalid_argument);
}

}  // namespace
}  // namespace zarn::ink::input
