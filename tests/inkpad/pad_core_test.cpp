/*
 * Tests the parts of the ink pad that work on plain values, without a window: the mapping between
 * page and screen, pressure derived from speed, frame time summaries, script parsing and stroke
 * hit testing. Most expectations are small sums that can be redone by hand. Script errors and
 * eraser hits run as parameterised tables, and the eraser and selection tests share the three
 * strokes built by hitPage.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tools/inkpad/canvas_view.h"
#include "tools/inkpad/frame_stats.h"
#include "tools/inkpad/input_script.h"
#include "tools/inkpad/speed_pressure.h"
#include "tools/inkpad/stroke_hits.h"

namespace zarn::ink::inkpad {
namespace {

// Starts panned well away from the page's corner, where the pan would be held at 0 and the point
// would slip. The factors multiply to 1.1, 3.3, 1.65 and 1.485, so zooming out never brings the
// pan back to that limit.
TEST(canvas_view, zoomKeepsThePagePointUnderThePointer) {
    canvas_view view;
    view.setWindow(800.0f, 600.0f, 16384.0f);
    view.zoomAround(0, 0, 4.0f);
    view.panBy(-613.0f, -207.0f);
    for (float factor : {1.1f, 3.0f, 0.5f, 0.9f}) {
        // Read afresh in each round, so that the rounding of one zoom does not add to the
        // tolerance of the next.
        const float pageX = view.toPageX(321.0f), pageY = view.toPageY(123.0f);
        view.zoomAround(321.0f, 123.0f, factor);
        // The pan is rounded to whole pixels: the point stays within half a pixel.
        EXPECT_NEAR(view.toScreenX(pageX), 321.0f, 0.5f);
        EXPECT_NEAR(view.toScreenY(pageY), 123.0f, 0.5f);
        EXPECT_EQ(view.panX(), std::round(view.panX()));
    }
    view.zoomAround(0, 0, 1e9f);
    EXPECT_EQ(view.zoom(), canvas_view::maxZoom);
    // NaN fails ordinary range comparisons, so it needs handling of its own; the zoom must remain
    // a usable number.
    view.zoomAround(0, 0, std::nanf(""));
    EXPECT_EQ(view.zoom(), canvas_view::maxZoom);
}

TEST(canvas_view, panStopsAtThePageCornerAndTheViewportLimit) {
    canvas_view view;
    view.setWindow(800.0f, 600.0f, 4096.0f);
    // Many small moves add up to their sum, not to a sum of roundings.
    for (int i = 0; i < 20; ++i) {
        // Rounding each move with std::round would give -1 and -3 per step, ending at -20 and -60;
        // the exact sums are -10 and -50.
        view.panBy(-0.5f, -2.5f);
    }
    EXPECT_EQ(view.panX(), -10.0f);
    EXPECT_EQ(view.panY(), -50.0f);
    view.panBy(100.0f, 100.0f);  // the page's corner stays at the window's
    EXPECT_EQ(view.panX(), 0.0f);
    EXPECT_EQ(view.panY(), 0.0f);
    view.panBy(-1e6f, -1e6f);  // the viewport, from the corner to the far edge, stays drawable
    EXPECT_EQ(view.viewport().width, 4096.0f);
    EXPECT_EQ(view.viewport().height, 4096.0f);
    // The viewport's width is the window's plus the distance panned, so a limit of 4096 stops the
    // pan at -3296.
    EXPECT_EQ(view.panX(), 800.0f - 4096.0f);
}

TEST(canvas_view, fitShowsThePageAndTheEngineMapsItThere) {
    canvas_view view;
    view.setWindow(800.0f, 600.0f, 16384.0f);
    view.fit({100.0f, 50.0f, 300.0f, 150.0f}, 0.0f);
    EXPECT_EQ(view.zoom(), 4.0f);  // 200 x 100 into 800 x 600: the width decides
    EXPECT_EQ(view.toScreenX(100.0f), 0.0f);
    EXPECT_EQ(view.toScreenX(300.0f), 800.0f);
    EXPECT_EQ(view.toScreenY(100.0f), 300.0f);  // the page's middle row is the window's
    // What the engine makes of it: pixel = left + (x * sx) * width / 2.
    const graphics::viewport v = view.viewport();
    // At zoom 4 the page's corner lies at (-400, -100), so the viewport measures 1200 by 700. The
    // horizontal scale is then 2 * 4 / 1200, and page x 300 lands at -400 + 300 * 4 = 800.
    const float2 s = view.shaderVector();
    EXPECT_FLOAT_EQ(v.left + 300.0f * s.x * v.width / 2.0f, 800.0f);
    EXPECT_FLOAT_EQ(v.top + 100.0f * s.y * v.height / 2.0f, 300.0f);
    EXPECT_EQ(v.left + v.width, 800.0f);  // the viewport reaches the window's far edge
    EXPECT_EQ(v.top + v.height, 600.0f);
    // A page at the origin, smaller than the window, keeps its corner at the window's.
    view.fit({0.0f, 0.0f, 100.0f, 100.0f}, 0.0f);
    // Height decides the zoom here, 600 / 100 = 6. Centring the 600 pixel wide page would need a
    // pan of 100, but the pan may not go above 0.
    EXPECT_EQ(view.panX(), 0.0f);
    EXPECT_EQ(view.zoom(), 6.0f);
}

TEST(speed_pressure, slowIsWideFastIsThinAndOffIsOne) {
    EXPECT_EQ(speed_pressure::pressureAtSpeed(0.0f), 1.0f);
    EXPECT_NEAR(speed_pressure::pressureAtSpeed(0.5f), 0.816f, 0.001f);
    EXPECT_NEAR(speed_pressure::pressureAtSpeed(3.0f), 0.438f, 0.001f);
    EXPECT_GT(speed_pressure::pressureAtSpeed(1000.0f), speed_pressure::floor - 1e-6f);

    // Moves at a constant speed with one event per millisecond and returns the last pressure.
    // Sixty events are enough for the smoothed value to come within 0.001 of the curve.
    auto settle = [](float pixelsPerMs, bool enabled) {
        speed_pressure p(enabled);
        float pressure = p.begin(0, 0, 0);
        for (int i = 1; i <= 60; ++i) {
            pressure = p.next(pixelsPerMs * static_cast<float>(i), 0, i);
        }
        return pressure;
    };
    EXPECT_GT(settle(0.2f, true), settle(1.0f, true));
    EXPECT_GT(settle(1.0f, true), settle(5.0f, true));
    EXPECT_NEAR(settle(3.0f, true), speed_pressure::pressureAtSpeed(3.0f), 0.001f);
    EXPECT_EQ(settle(3.0f, false), 1.0f);

    // Events at the same time keep the speed: no division by zero.
    speed_pressure p;
    p.begin(0, 0, 5);
    EXPECT_TRUE(std::isfinite(p.next(10, 0, 5)));
}

TEST(frame_stats, summaryOfSamples) {
    summary s = summarize({5, 1, 3, 2, 4});
    EXPECT_EQ(s.count, 5u);
    EXPECT_EQ(s.median, 3.0);
    EXPECT_EQ(s.max, 5.0);
    EXPECT_EQ(s.p99, 5.0);
    // The outliers stand first, so the ranks come out right only if the samples are sorted.
    std::vector<double> many(200, 1.0);
    many[0] = 50.0;
    many[1] = 40.0;
    many[2] = 30.0;
    s = summarize(many);
    EXPECT_EQ(s.median, 1.0);
    EXPECT_EQ(s.p99, 30.0);  // rank 198 of 200: the third largest
    EXPECT_EQ(summarize({}).count, 0u);
}

TEST(input_script, dragBecomesPressMovesAndRelease) {
    auto events = parseScript(R"({"events": [
        {"t": 5, "do": "tool", "value": "eraser"},
        {"t": 10, "do": "drag", "from": [0, 0], "to": [100, 50], "steps": 4, "duration": 40,
         "pressure": 0.5},
        {"do": "key", "key": "space", "down": false},
        {"t": 60, "do": "save", "path": "a.json"},
        {"do": "smoothing", "value": false}]})",
                              "s.json");
    // The drag expands into six events, a press, four moves and a release, at indices 1 to 6; the
    // other four entries give one each. Its last move comes at 10 + 40 = 50 ms, which the key
    // event without a time then inherits.
    ASSERT_EQ(events.size(), 10u);
    EXPECT_EQ(events[0].what, input_event::kind::command);
    EXPECT_EQ(events[0].text, "eraser");
    EXPECT_EQ(events[1].what, input_event::kind::press);
    EXPECT_EQ(events[1].timeMs, 10.0);
    EXPECT_EQ(events[1].pressure, 0.5f);
    EXPECT_EQ(events[5].what, input_event::kind::move);
    EXPECT_EQ(events[5].x, 100.0f);
    EXPECT_EQ(events[5].timeMs, 50.0);
    EXPECT_EQ(events[6].what, input_event::kind::release);
    EXPECT_EQ(events[7].timeMs, 50.0);  // no "t": the time of the event before
    EXPECT_FALSE(events[7].down);
    EXPECT_EQ(events[8].text, "a.json");
    EXPECT_EQ(events[9].number, 0.0);
}

struct bad_script {
    const char* name;
    const char* text;
    // Only a part of the expected text, looked up with find. Places in it count events from 0.
    const char* message;
};

class input_script_errors : public ::testing::TestWithParam<bad_script> {};

TEST_P(input_script_errors, nameTheFileAndThePlace) {
    try {
        parseScript(GetParam().text, "bad.json");
        // Reached only if parsing accepts the bad script; an exception of another type is not
        // caught here and fails the test too.
        ADD_FAILURE() << "no error";
    } catch (const script_error& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos)
            << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    cases, input_script_errors,
    ::testing::Values(
        bad_script{"notJson", "{", "bad.json: not JSON"},
        bad_script{"noEvents", R"({"e": []})", "\"events\" array"},
        bad_script{"unknownDo", R"({"events": [{"do": "fly"}]})", "/events/0: unknown \"do\""},
        bad_script{"timeBackwards",
                   R"({"events": [{"t": 5, "do": "undo"}, {"t": 4, "do": "undo"}]})",
                   "/events/1: \"t\" goes back"},
        bad_script{"missingX", R"({"events": [{"do": "press", "y": 1}]})", "\"x\" is missing"},
        bad_script{"pressureRange",
                   R"({"events": [{"do": "move", "x": 1, "y": 1, "pressure": 2}]})",
                   "\"pressure\" must be from 0 to 1"},
        bad_script{"badButton", R"({"events": [{"do": "press", "x": 1, "y": 1, "button": 4}]})",
                   "\"button\""},
        bad_script{"dragSteps",
                   R"({"events": [{"do": "drag", "from": [0, 0], "to": [1, 1], "steps": 0}]})",
                   "\"steps\""},
        bad_script{"flagType", R"({"events": [{"do": "ui", "value": 1}]})", "true or false"}),
    [](const auto& info) { return std::string(info.param.name); });

// Three strokes: a horizontal line of half width 2 from (0, 0) to (100, 0) with two points, a
// dot at (50, 50) of half width 4, and a thin line at pressure 0 (drawn at a tenth of its width).
std::vector<stroke_ptr> hitPage() {
    auto line = std::make_shared<host::ink_stroke>(1);
    // The width set here acts as the distance from the centre line to the edge, so the ink spans 4
    // units at pressure 1.
    line->setWidth(2.0f);
    line->append(0, 0, 1.0f);
    line->append(100, 0, 1.0f);
    auto dot = std::make_shared<host::ink_stroke>(2);
    dot->setWidth(4.0f);
    dot->append(50, 50, 1.0f);
    auto thin = std::make_shared<host::ink_stroke>(3);
    thin->setWidth(10.0f);
    thin->append(0, 100, 0.0f);
    thin->append(100, 100, 0.0f);
    return {line, dot, thin};
}

struct hit_case {
    const char* name;
    // The eraser's path and its radius; equal end points stand for a touch without movement.
    float x1, y1, x2, y2, radius;
    std::set<std::uint32_t> expected;
};

class eraser_hits : public ::testing::TestWithParam<hit_case> {};

TEST_P(eraser_hits, findTheStrokesWhoseInkThePathTouches) {
    const hit_case& c = GetParam();
    EXPECT_EQ(strokesNearSegment(hitPage(), c.x1, c.y1, c.x2, c.y2, c.radius), c.expected);
}

// A stroke is hit when its distance to the path is within its half width plus the radius. The line
// reaches 2 + 3 = 5, so 4.9 hits and 5.1 misses; past its end the reach is 2 + 1 = 3, so 4 misses.
// The thin line keeps 10 * 0.1 = 1, enough for 0.9. The crossing path passes far from both end
// points, so testing points alone would miss it.
INSTANTIATE_TEST_SUITE_P(
    cases, eraser_hits,
    ::testing::Values(hit_case{"onTheLine", 50, 0, 50, 0, 0, {1}},
                      hit_case{"withinHalfWidthPlusRadius", 50, 4.9f, 50, 4.9f, 3, {1}},
                      hit_case{"beyondIt", 50, 5.1f, 50, 5.1f, 3, {}},
                      hit_case{"pastTheEndCap", 104, 0, 104, 0, 1, {}},
                      hit_case{"pathCrossingBetweenPoints", 30, -40, 30, 40, 0, {1}},
                      hit_case{"aDot", 53, 50, 53, 50, 0, {2}},
                      hit_case{"thinEndsKeepATenth", 50, 100.9f, 50, 100.9f, 0, {3}},
                      hit_case{"everything", 50, -10, 50, 110, 0, {1, 2, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(selection_hits, rectangleFindsInkInsideOrCrossingIt) {
    const auto page = hitPage();
    EXPECT_EQ(strokesInRect(page, {40, -10, 60, 10}), (std::set<std::uint32_t>{1}));  // no point in
    EXPECT_EQ(strokesInRect(page, {60, 60, 40, 40}), (std::set<std::uint32_t>{2}));   // any corners
    // The nearest corner is about 7.07 from the dot's centre, beyond its half width of 4.
    EXPECT_EQ(strokesInRect(page, {55, 55, 70, 70}),
              (std::set<std::uint32_t>{}));  // dot's reach ends
    EXPECT_EQ(strokesInRect(page, {-1000, -1000, 1000, 1000}), (std::set<std::uint32_t>{1, 2, 3}));
    // Crossing segments have distance 0 even though their end points lie 10 apart; the parallel
    // pair below gives the plain gap.
    EXPECT_EQ(segmentDistance(0, 0, 10, 10, 0, 10, 10, 0), 0.0f);
    EXPECT_EQ(segmentDistance(0, 0, 10, 0, 0, 3, 10, 3), 3.0f);
}

}  // namespace
}  // namespace zarn::ink::inkpad
