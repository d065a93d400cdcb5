/*
 * Checks the engine calls and bytes that drawing produces, using a recording engine that logs
 * calls as text with their bytes. Most tests lay out bundles by hand through the fixture, draw,
 * and compare log lines, constant bytes or uploaded vertex bytes; the last one feeds strokes
 * through addStroke and derives its expectations from the bundles that come out. Tests that loop
 * over rows reuse one renderer and engine, so they clear the log, and the bundles where they add
 * some, before each draw. Blocks do not keep their strokes alive, so a test must hold its stroke
 * pointers until the draw is done.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "tests/drawing/drawing_fixture.h"

namespace zarn::ink::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr std::array<float, 4> kBlack{0.0f, 0.0f, 0.0f, 1.0f};

// Pins the whole call sequence for one block of five vertices: upload, effect lookup, constants,
// render states, buffer binding, draw, end. The list is compared as a whole, so an extra, missing
// or moved call fails the test.
TEST_F(DrawingTest, OneBlockIssuesTheFullSequence) {
    struct row {
        bool renderStateB;
        bool passThrough;
    };
    // Both flags change together, yet their effects can be told apart: renderStateB adds one call,
    // while passThrough shows up as the last argument of the calls that take it.
    for (const row r : {row{false, false}, row{true, true}}) {
        SCOPED_TRACE(r.renderStateB);
        const std::string f = r.passThrough ? "true" : "false";
        configuration->renderStateB = r.renderStateB;
        renderer->bundles()->clear();
        engine->log->clear();
        auto s = stroke(7, 2, 1.0f);
        addBundle(0, {{s, 5}});
        // The empty viewport does no harm here, because a pass without ids sets no viewport.
        draw(false, 0, 0, {}, r.passThrough);

        std::vector<std::string> expected{
            "buffer#1.lock(" + f + ")",
            "buffer#1.unlock(" + f + ")",
            "engine.getResourceCache()",
            "cache.findEffect(ink_ballpen_effect)",
            "ink_ballpen_effect.setConstants(constants, " + f + ")",
            "ink_ballpen_effect.begin(engine, " + f + ")",
            "ink_ballpen_effect.applyState(blend, null, 0xffffffff, " + f + ")",
            "engine.setRenderStateC(0, " + f + ")",
            "engine.setRenderStateA(0, " + f + ")",
        };
        // The optional call belongs between setRenderStateA and setVertexBuffer, so it has to be
        // appended before the rest of the list.
        if (r.renderStateB) {
            expected.push_back("engine.setRenderStateB(1, " + f + ")");
        }
        expected.insert(expected.end(), {
                                            "engine.setVertexBuffer(0, buffer#1, 0, 16, " + f + ")",
                                            "engine.setVertexDeclaration(declaration#1, " + f + ")",
                                            "engine.draw(4, 0, 3, " + f + ")",
                                            "ink_ballpen_effect.end(engine, " + f + ")",
                                        });
        EXPECT_EQ(engine->log->lines(), expected);
        // Id 7 goes out as 8.0, width 1.0 gives the edge factor 0.1, and colour 2 is red in both
        // colour slots.
        EXPECT_THAT(constants(),
                    ElementsAre(constantBytes(shaderVector, 8.0f, 0.1f, {1.0f, 0.0f, 0.0f, 1.0f},
                                              {1.0f, 0.0f, 0.0f, 1.0f})));
        // Five vertices of 16 bytes make 80 bytes, which must match the store from vertex 0 on.
        EXPECT_THAT(uploads(5), ElementsAre(vertexBytes(0, 5)));
    }
}

// A stroke that writes each question into the engine's log, so that its order among the engine
// calls shows.
struct logged_stroke : test_stroke {
    // Must be set before the renderer asks the stroke anything, since the getters use it
    // unchecked. Sharing the engine's log puts questions and engine calls into one sequence.
    std::shared_ptr<recording_log> log;
    std::uint32_t getId() override {
        log->record("stroke.getId()");
        return test_stroke::getId();
    }
    std::shared_ptr<iink_point_list> getPoints() override {
        log->record("stroke.getPoints()");
        return test_stroke::getPoints();
    }
    bool isHighlighter() override {
        log->record("stroke.isHighlighter()");
        return test_stroke::isHighlighter();
    }
    std::uint32_t getColor() override {
        log->record("stroke.getColor()");
        return test_stroke::getColor();
    }
    float getWidth() override {
        log->record("stroke.getWidth()");
        return test_stroke::getWidth();
    }
};

// Fixes the order in which a block's stroke is questioned relative to the effect lookup and the
// constants upload. The points come first because they decide whether the block is drawn at all.
TEST_F(DrawingTest, AsksTheStrokeInOrderBeforeTheConstantsGoOut) {
    auto s = std::make_shared<logged_stroke>();
    s->log = engine->log;
    // One point is enough, but it is needed: a block whose stroke has no points is skipped before
    // the other questions are asked.
    s->add(1.0f, 2.0f);
    addBundle(0, {{s, 3}});
    for (const bool ids : {false, true}) {
        SCOPED_TRACE(ids);
        draw(ids);
        std::vector<std::string> asked;
        for (const std::string& line : engine->log->lines()) {
            // Constants lines begin with the name of the effect, so they are found by searching
            // inside the line, while the other two kinds are recognised by how they start.
            if (line.rfind("stroke.", 0) == 0 || line.find(".setConstants(") != std::string::npos ||
                line.rfind("cache.findEffect", 0) == 0) {
                asked.push_back(line);
            }
        }
        // The ids effect does not depend on the pen, so the pen is not asked in an ids pass.
        std::vector<std::string> expected{"stroke.getPoints()"};
        // The pen only matters for choosing between the ballpen and highlighter effects, so the
        // question falls between the points and the lookup.
        if (!ids) {
            expected.push_back("stroke.isHighlighter()");
        }
        const std::string effect = ids ? "ink_ids_effect" : "ink_ballpen_effect";
        expected.insert(expected.end(),
                        {"cache.findEffect(" + effect + ")", "stroke.getId()", "stroke.getColor()",
                         "stroke.getWidth()", effect + ".setConstants(constants, false)"});
        EXPECT_EQ(asked, expected);
        // The bundle stays in place for the ids pass; only the log is reset, so that the second
        // comparison sees its own calls alone.
        engine->log->clear();
    }
}

// Blocks of 0, 1 and 2 vertices must give 0 primitives; a plain unsigned subtraction would wrap to
// a huge count. Such blocks still issue a draw call. The start offsets 0, 0, 1, 3 and 6 are the
// running sums of the preceding counts.
TEST_F(DrawingTest, PrimitiveCountIsVerticesMinusTwo) {
    auto s = stroke(1);
    addBundle(0, {{s, 0}, {s, 1}, {s, 2}, {s, 3}, {s, 6}});
    draw();
    EXPECT_THAT(lines("engine.draw"),
                ElementsAre("engine.draw(4, 0, 0, false)", "engine.draw(4, 0, 0, false)",
                            "engine.draw(4, 1, 0, false)", "engine.draw(4, 3, 1, false)",
                            "engine.draw(4, 6, 4, false)"));
}

// Each row draws one block and compares its 48 constant bytes exactly. Colour 4 is the only code
// whose two colours differ, and codes outside 2 to 7 come out black. The edge factor falls as the
// width grows: 0.6 for 0.02f, 0.2 for 0.03f, 0.1 from 0.05f on, with NaN also ending at 0.1.
TEST_F(DrawingTest, ConstantsFollowIdColourAndWidth) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct row {
        const char* name;
        std::uint32_t id;
        std::uint32_t color;
        float width;
        bool ids;
        float idPlusOne;
        float edgeFactor;
        std::array<float, 4> colorA;
        std::array<float, 4> colorB;
    };
    // The large ids show that the id becomes a float before one is added. 16777217 rounds to
    // 16777216, and adding 1 rounds back to 16777216; adding first would have given 16777218. For
    // 0xffffffff an integer addition would wrap to 0, the value that stands for no id, whereas the
    // float sum stays at 4294967296.
    const row rows[] = {
        {"colour 0 is black", 3, 0, 1.0f, false, 4.0f, 0.1f, kBlack, kBlack},
        {"colour 1", 3, 1, 1.0f, false, 4.0f, 0.1f, kBlack, kBlack},
        {"colour 2", 3, 2, 1.0f, false, 4.0f, 0.1f, {1, 0, 0, 1}, {1, 0, 0, 1}},
        {"colour 3", 3, 3, 1.0f, false, 4.0f, 0.1f, {1, 1, 0, 1}, {1, 1, 0, 1}},
        {"colour 4 blends blue to red", 3, 4, 1.0f, false, 4.0f, 0.1f, {0, 0, 1, 1}, {1, 0, 0, 1}},
        {"colour 5", 3, 5, 1.0f, false, 4.0f, 0.1f, {0, 0, 1, 1}, {0, 0, 1, 1}},
        {"colour 6", 3, 6, 1.0f, false, 4.0f, 0.1f, {0, 0.5f, 0, 1}, {0, 0.5f, 0, 1}},
        {"colour 7", 3, 7, 1.0f, false, 4.0f, 0.1f, {1, 0, 1, 1}, {1, 0, 1, 1}},
        {"colour 8 is black", 3, 8, 1.0f, false, 4.0f, 0.1f, kBlack, kBlack},
        {"largest colour code is black", 3, 0xffffffffu, 1.0f, false, 4.0f, 0.1f, kBlack, kBlack},
        {"float nearest 0.02 lies below it", 0, 1, 0.02f, false, 1.0f, 0.6f, kBlack, kBlack},
        {"0.03", 0, 1, 0.03f, false, 1.0f, 0.2f, kBlack, kBlack},
        {"float nearest 0.05 lies above it", 0, 1, 0.05f, false, 1.0f, 0.1f, kBlack, kBlack},
        {"zero width", 0, 1, 0.0f, false, 1.0f, 0.6f, kBlack, kBlack},
        {"NaN width", 0, 1, nan, false, 1.0f, 0.1f, kBlack, kBlack},
        {"id 0 draws 1.0", 0, 1, 1.0f, false, 1.0f, 0.1f, kBlack, kBlack},
        {"id 0 draws 1.0 in the ids pass", 0, 1, 1.0f, true, 1.0f, 0.1f, kBlack, kBlack},
        {"id 2^24 rounds, then adds one", 16777217, 1, 1.0f, true, 16777216.0f, 0.1f, kBlack,
         kBlack},
        {"largest id", 0xffffffffu, 1, 1.0f, true, 4294967296.0f, 0.1f, kBlack, kBlack},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        renderer->bundles()->clear();
        engine->log->clear();
        auto s = stroke(r.id, r.color, r.width);
        addBundle(0, {{s, 3}});
        draw(r.ids);
        // ElementsAre with one element also checks that the block sends its constants exactly
        // once.
        EXPECT_THAT(constants(), ElementsAre(constantBytes(shaderVector, r.idPlusOne, r.edgeFactor,
                                                           r.colorA, r.colorB)));
    }
}

// In an ordinary pass the pen selects the effect; in an ids pass a highlighter and a ballpen both
// use the ids effect. The chosen effect must then receive the whole setConstants, begin,
// applyState, end sequence.
TEST_F(DrawingTest, EffectFollowsPassAndPen) {
    struct row {
        bool highlighter;
        bool ids;
        std::string effect;
    };
    for (const row& r :
         {row{false, false, "ink_ballpen_effect"}, row{true, false, "ink_highlighter_effect"},
          row{false, true, "ink_ids_effect"}, row{true, true, "ink_ids_effect"}}) {
        SCOPED_TRACE(r.effect);
        renderer->bundles()->clear();
        engine->log->clear();
        auto s = stroke(1, 1, 1.0f, r.highlighter);
        addBundle(0, {{s, 3}});
        draw(r.ids);
        EXPECT_THAT(lines("cache.findEffect"), ElementsAre("cache.findEffect(" + r.effect + ")"));
        // The lookup line starts with "cache.", so this prefix picks out only the calls made on an
        // effect itself.
        EXPECT_THAT(lines("ink_"),
                    ElementsAre(r.effect + ".setConstants(constants, false)",
                                r.effect + ".begin(engine, false)",
                                r.effect + ".applyState(blend, null, 0xffffffff, false)",
                                r.effect + ".end(engine, false)"));
    }
}

// An ids pass creates a surface whose size is the viewport's size cut down to whole pixels, while
// the stored viewport keeps its original floats. Sizes that do not fit an unsigned 32-bit integer
// become 0. Converting such a float directly is undefined behaviour in C++, so the range has to be
// tested before the conversion.
TEST_F(DrawingTest, IdsPassMakesAClearedTargetOfTheTruncatedSize) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct row {
        float width, height;
        const char* surface;
    };
    // The last two rows mark the upper limit: 4294967296 is 2^32 and no longer fits, so it becomes
    // 0, while 4294967040 is the largest float below it and is kept. Negative, NaN and infinite
    // sizes also become 0, and 100.9 becomes 100.
    const row rows[] = {
        {100.9f, 50.2f, "engine.createSurface(100, 50, 1, 2, 5, 0, 1, 0)"},
        {0.5f, 1.0f, "engine.createSurface(0, 1, 1, 2, 5, 0, 1, 0)"},
        {-1.0f, nan, "engine.createSurface(0, 0, 1, 2, 5, 0, 1, 0)"},
        {inf, -inf, "engine.createSurface(0, 0, 1, 2, 5, 0, 1, 0)"},
        {4294967296.0f, 3e10f, "engine.createSurface(0, 0, 1, 2, 5, 0, 1, 0)"},
        {4294967040.0f, 0.0f, "engine.createSurface(4294967040, 0, 1, 2, 5, 0, 1, 0)"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.surface);
        engine->log->clear();
        const graphics::viewport viewport{1.5f, 2.5f, r.width, r.height, 0.25f, 0.75f};
        draw(true, 0, 0, viewport, true);
        // No bundles were added, so the log holds just the four set-up calls.
        ASSERT_EQ(engine->log->lines().size(), 4u);
        EXPECT_EQ(engine->log->lines()[0], r.surface);
        // The engine is shared by all rows and gains a surface with each pass, so the number of
        // the newest surface equals the count so far.
        EXPECT_THAT(lines("engine.setRenderSurfaces"),
                    ElementsAre("engine.setRenderSurfaces(surface#" +
                                std::to_string(engine->surfaces.size()) + ", null, true)"));
        EXPECT_THAT(lines("engine.clear"), ElementsAre("engine.clear(1, 0x00000000, 1, 0)"));
        EXPECT_EQ(engine->log->lines()[1].substr(0, 18), "engine.setViewport");
        ASSERT_NE(renderer->resources().idTarget(), nullptr);
        EXPECT_EQ(renderer->resources().idTarget()->colorSurface, engine->surfaces.back());
        EXPECT_EQ(renderer->resources().idTarget()->depthSurface, nullptr);
        // Compared as bytes because one row has a NaN height, and NaN is not equal to itself.
        EXPECT_EQ(
            std::memcmp(&renderer->resources().idTarget()->viewport, &viewport, sizeof viewport),
            0);
    }
}

// A second pass with the same viewport must still build a new target instead of reusing the old
// one. The set-up has to come before the first upload, and the clear after the new surface is
// bound, or it would wipe whatever was bound before.
TEST_F(DrawingTest, IdsPassSetsUpBeforeDrawingAndReplacesTheTarget) {
    auto s = stroke(4);
    addBundle(0, {{s, 3}});
    draw(true, 0, 0, {0, 0, 100.9f, 50.2f, 0, 1});
    // Holding this pointer keeps the old target alive, so a new one cannot turn up at the same
    // address and spoil the comparison below.
    const auto first = renderer->resources().idTarget();
    draw(true, 0, 0, {0, 0, 100.9f, 50.2f, 0, 1});
    EXPECT_NE(renderer->resources().idTarget(), first);
    const auto all = engine->log->lines();
    ASSERT_GE(all.size(), 4u);
    EXPECT_THAT(std::vector<std::string>(all.begin(), all.begin() + 4),
                ElementsAre("engine.createSurface(100, 50, 1, 2, 5, 0, 1, 0)",
                            "engine.setViewport({0, 0, 100.9, 50.2, 0, 1}, false)",
                            "engine.setRenderSurfaces(surface#1, null, false)",
                            "engine.clear(1, 0x00000000, 1, 0)"));
    // The first bundle is uploaded only after the target is bound and cleared.
    EXPECT_EQ(all[4], "buffer#1.lock(false)");
    EXPECT_EQ(lines("engine.draw").size(), 2u);
}

// An ordinary pass draws into whatever surfaces the caller has bound, so it must neither touch the
// binding nor create an id target.
TEST_F(DrawingTest, OrdinaryDrawingBindsNoTarget) {
    auto s = stroke(4);
    addBundle(0, {{s, 3}});
    draw(false);
    EXPECT_THAT(lines("engine.createSurface"), IsEmpty());
    EXPECT_THAT(lines("engine.setViewport"), IsEmpty());
    EXPECT_THAT(lines("engine.setRenderSurfaces"), IsEmpty());
    EXPECT_THAT(lines("engine.clear"), IsEmpty());
    EXPECT_EQ(renderer->resources().idTarget(), nullptr);
}

// The first block index applies to the first drawn bundle only. Blocks of the second bundle lie at
// offsets 0, 3, 7 and 12, so starting at block 2 draws those at 7 and 12.
TEST_F(DrawingTest, StartsAtTheFirstBundleAndBlock) {
    auto a = stroke(1);
    auto b = stroke(2);
    addBundle(0, {{a, 3}, {a, 4}, {b, 5}});
    addBundle(12, {{a, 3}, {a, 4}, {b, 5}, {b, 6}});
    draw(false, 1, 2);
    EXPECT_THAT(lines("buffer#1."), ElementsAre("buffer#1.lock(false)", "buffer#1.unlock(false)"));
    // The whole bundle of 18 vertices is uploaded, including the two blocks that are passed over,
    // because draw offsets count from the start of the bundle.
    EXPECT_THAT(uploads(18), ElementsAre(vertexBytes(12, 18)));
    EXPECT_THAT(lines("engine.draw"),
                ElementsAre("engine.draw(4, 7, 3, false)", "engine.draw(4, 12, 4, false)"));

    // Later bundles start again at their first block.
    engine->log->clear();
    draw(false, 0, 2);
    EXPECT_THAT(lines("engine.draw"),
                ElementsAre("engine.draw(4, 7, 3, false)", "engine.draw(4, 0, 1, false)",
                            "engine.draw(4, 3, 2, false)", "engine.draw(4, 7, 3, false)",
                            "engine.draw(4, 12, 4, false)"));
}

// Start positions at or beyond the end are valid input and draw nothing. A block index equal to
// the number of blocks still lets the bundle be uploaded.
TEST_F(DrawingTest, PositionsPastTheEnd) {
    auto a = stroke(1);
    addBundle(0, {{a, 3}, {a, 4}});
    draw(false, 0, 2);  // the bundle is uploaded, none of its blocks drawn
    EXPECT_EQ(lines("buffer#1.lock").size(), 1u);
    EXPECT_THAT(lines("engine.draw"), IsEmpty());

    engine->log->clear();
    draw(true, 1, 0);  // no bundle drawn, but the id target is still replaced and cleared
    EXPECT_THAT(engine->log->lines(),
                ElementsAre("engine.createSurface(8, 4, 1, 2, 5, 0, 1, 0)",
                            "engine.setViewport({0, 0, 8, 4, 0, 1}, false)",
                            "engine.setRenderSurfaces(surface#1, null, false)",
                            "engine.clear(1, 0x00000000, 1, 0)"));
    EXPECT_EQ(renderer->resources().idTarget()->colorSurface, engine->surfaces[0]);

    engine->log->clear();
    // The largest indices must not wrap around to the beginning when the renderer steps on from
    // them.
    draw(false, 0xffffffffu, 0xffffffffu);
    EXPECT_THAT(engine->log->lines(), IsEmpty());
}

// A block is passed over if its stroke has been destroyed or has an empty point list. Its vertices
// still take up room in the bundle, so the kept blocks stay at offsets 3 and 12, the latter being
// 3 + 4 + 5.
TEST_F(DrawingTest, SkipsBlocksWithoutStrokeOrPoints) {
    auto kept = stroke(1);
    auto empty = stroke(2);
    empty->list->points.clear();
    auto gone = stroke(3);
    addBundle(0, {{gone, 3}, {kept, 4}, {empty, 5}, {kept, 6}});
    // Drops the last owner, so the block's reference to this stroke expires before the draw.
    gone.reset();
    draw();
    EXPECT_THAT(lines("engine.draw"),
                ElementsAre("engine.draw(4, 3, 2, false)", "engine.draw(4, 12, 4, false)"));
    // Skipping happens before the effect lookup, so the two dropped blocks leave no lookup and no
    // constants behind.
    EXPECT_EQ(lines("cache.findEffect").size(), 2u);
    EXPECT_EQ(constants().size(), 2u);
}

// Stopping the tessellation must not cut drawing short. The second bundle starts at vertex 3,
// inside the range of the first, which shows that each upload begins at its own bundle's start.
TEST_F(DrawingTest, StoppedRendererUploadsEveryBundle) {
    auto a = stroke(1);
    auto b = stroke(2);
    addBundle(0, {{a, 5}});
    addBundle(3, {{a, 4}, {b, 3}});
    renderer->tessellation().stop();
    draw();
    EXPECT_THAT(uploads(5), ElementsAre(vertexBytes(0, 5), vertexBytes(3, 5)));
    // Only the second bundle has seven vertices, so only its upload is compared at that length.
    ASSERT_EQ(uploads(7).size(), 2u);
    EXPECT_EQ(uploads(7)[1], vertexBytes(3, 7));
    EXPECT_THAT(lines("engine.draw"),
                ElementsAre("engine.draw(4, 0, 3, false)", "engine.draw(4, 0, 2, false)",
                            "engine.draw(4, 4, 1, false)"));
    // Drawing leaves the stopped state as it was.
    EXPECT_TRUE(renderer->tessellation().stopped());
}

// The buffer holds 100 vertices here. An upload is cut to that size, and a block is drawn only if
// it lies entirely inside. In the first bundle the blocks at 0 to 89 and 90 to 99 fit and the one
// starting at 100 is dropped; in the second, the block at 99 and 100 sticks out by one vertex and
// is dropped whole.
TEST_F(DrawingTest, UploadStaysInsideTheVertexBuffer) {
    // The configuration now promises bundles larger than the buffer made at creation.
    configuration->maxVerticesPerBundle = 300;
    auto a = stroke(1);
    addBundle(0, {{a, 90}, {a, 10}, {a, 150}});
    addBundle(200, {{a, 99}, {a, 2}});
    draw();
    EXPECT_THAT(uploads(100), ElementsAre(vertexBytes(0, 100), vertexBytes(200, 100)));
    EXPECT_THAT(lines("engine.draw"),
                ElementsAre("engine.draw(4, 0, 88, false)", "engine.draw(4, 90, 8, false)",
                            "engine.draw(4, 0, 97, false)"));
}

// The same rule at the end of the vertex store. The first bundle claims 13 vertices where only 10
// remain, so 10 are uploaded and its third block, at offset 10, is not drawn.
TEST_F(DrawingTest, UploadStaysInsideTheVertexStore) {
    const auto stored = static_cast<std::uint32_t>(renderer->store().vertices()->size());
    auto a = stroke(1);
    addBundle(stored - 10, {{a, 6}, {a, 4}, {a, 3}});
    // Starts exactly at the end of the store, so nothing is left to upload and the buffer is not
    // locked a second time.
    addBundle(stored, {{a, 3}});
    draw();
    EXPECT_THAT(lines("buffer#1.lock").size(), 1u);
    EXPECT_THAT(uploads(10), ElementsAre(vertexBytes(stored - 10, 10)));
    EXPECT_THAT(lines("engine.draw"),
                ElementsAre("engine.draw(4, 0, 4, false)", "engine.draw(4, 6, 2, false)"));
}

// Without vertices the buffer is never locked. A block with a count of 0 is still drawn, with 0
// primitives, while a bundle without blocks draws nothing.
TEST_F(DrawingTest, EmptyBundleIsNotUploaded) {
    auto a = stroke(1);
    addBundle(0, {});
    addBundle(0, {{a, 0}});
    draw();
    EXPECT_THAT(lines("buffer#1."), IsEmpty());
    EXPECT_THAT(lines("engine.draw"), ElementsAre("engine.draw(4, 0, 0, false)"));
}

// The call asks for an ids pass, which would normally create a target; the target staying null
// shows that the engine is checked before any state changes.
TEST_F(DrawingTest, MissingEngineIsRejectedAndChangesNothing) {
    auto a = stroke(1);
    addBundle(0, {{a, 3}});
    EXPECT_THROW(renderer->drawInk(nullptr, shaderVector, {}, 0, 0, false, true),
                 std::invalid_argument);
    EXPECT_EQ(renderer->resources().idTarget(), nullptr);
}

// The failure is set for the draw at offset 3, which is the second block. Both draws are found in
// the log, so a failing call is recorded before it throws, and the exception reaches the caller
// unchanged.
TEST_F(DrawingTest, EngineErrorsPassThroughAfterEarlierDraws) {
    auto a = stroke(1);
    addBundle(0, {{a, 3}, {a, 3}});
    engine->log->failAt = "engine.draw(4, 3";
    EXPECT_THROW(draw(), std::runtime_error);
    EXPECT_EQ(lines("engine.draw").size(), 2u);
}

}  // namespace
}  // namespace zarn::ink::test

namespace zarn::ink::test {
namespace {

// Builds a horizontal stroke at height y with points 3 units apart: three points lie at x = 0, 3
// and 6.
std::shared_ptr<test_stroke> line(std::uint32_t id, int points, float y) {
    auto s = std::make_shared<test_stroke>();
    s->id = id;
    for (int i = 0; i < points; ++i) {
        s->add(3.0f * static_cast<float>(i), y);
    }
    return s;
}

// Strokes from real intake, cut into bundles much smaller than the strokes, and a budget stop:
// every bundle is uploaded with its own vertices and every piece is drawn from inside it.
TEST(DrawingIntake, DrawsEveryBundleIntakeMadeAlsoWhenStopped) {
    auto configuration = std::make_shared<test_configuration>();
    // Has to be set before the renderer is created, because the vertex buffer is made at that
    // point.
    configuration->maxVerticesPerBundle = 24;
    auto engine = std::make_shared<recording_engine>();
    auto renderer =
        std::dynamic_pointer_cast<ink_renderer>(createInkRenderer(configuration, engine));
    std::vector<std::shared_ptr<test_stroke>> strokes{line(1, 6, 0.0f), line(2, 4, 10.0f),
                                                      line(3, 7, 20.0f)};
    for (const auto& s : strokes) {
        renderer->addStroke(s);
    }
    // Set only after the first three strokes are in, so that the stop falls in the fourth and the
    // others are complete.
    configuration->smoothingAnswersBeforeStop = 1;  // the host's budget ends at the second point
    auto stopped = line(4, 5, 30.0f);
    renderer->addStroke(stopped);
    ASSERT_TRUE(renderer->tessellation().stopped());
    const auto& bundles = *renderer->bundles();
    // Guards the test itself: with fewer bundles the loop below would say little about drawing
    // across bundle borders.
    ASSERT_GE(bundles.size(), 3u);

    // Removes the calls made during creation and intake, so that the log holds those of the draw
    // alone.
    engine->log->clear();
    renderer->drawInk(engine, {1.0f, 1.0f}, {}, 0, 0, false, false);

    std::vector<std::string> expectedDraws;
    std::vector<std::vector<std::uint8_t>> expectedUploads;
    // Taken after the last stroke was added, so it refers to the final vertices.
    const auto* store = reinterpret_cast<const std::uint8_t*>(renderer->store().vertices()->data());
    for (const auto& bundle : bundles) {
        // Keeps the bundle within the configured size, so that it can be uploaded without being
        // cut.
        ASSERT_LE(bundle.count, 24u);
        expectedUploads.emplace_back(store + bundle.start * 16u,
                                     store + (bundle.start + bundle.count) * 16u);
        for (const auto& block : bundle.blocks) {
            EXPECT_NE(block.stroke.lock(), stopped);  // the stopped stroke has no block
            // Offsets count from the start of the bundle, not of the store, and blocks with fewer
            // than three vertices have 0 primitives.
            expectedDraws.push_back("engine.draw(4, " + std::to_string(block.bundleOffset) + ", " +
                                    std::to_string(block.count >= 3 ? block.count - 2 : 0) +
                                    ", false)");
        }
    }
    std::vector<std::vector<std::uint8_t>> uploads;
    std::size_t bundle = 0;
    // Pairs the nth unlock with the nth bundle and trims the recorded bytes to that bundle's
    // length. This works only while no bundle is empty, since empty ones are not uploaded. A
    // surplus upload makes at() throw.
    for (const recorded_call& call : engine->log->calls) {
        if (call.text == "buffer#1.unlock(false)") {
            uploads.emplace_back(call.bytes.begin(),
                                 call.bytes.begin() + bundles.at(bundle++).count * 16u);
        }
    }
    EXPECT_EQ(uploads, expectedUploads);
    EXPECT_EQ(engine->log->linesStartingWith("engine.draw"), expectedDraws);
}

}  // namespace
}  // namespace zarn::ink::test
