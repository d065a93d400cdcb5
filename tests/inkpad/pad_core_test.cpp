#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

#include "tools/inkpad/canvas_view.h"
#include "tools/inkpad/frame_stats.h"
#include "tools/inkpad/input_script.h"
#include "tools/inkpad/redraw_areas.h"
#include "tools/inkpad/stroke_hits.h"

namespace zarn::ink::inkpad {
namespace {

// The drawing's view of a page point: where the engine puts geometry made relative to the frame.
float drawnX(const canvas_view& view, double pageX) {
    const graphics::viewport v = view.viewport();
    const auto geometryX = static_cast<float>(pageX - view.frameX());
    return v.left + geometryX * view.shaderVector().x * v.width / 2.0f;
}
float drawnY(const canvas_view& view, double pageY) {
    const graphics::viewport v = view.viewport();
    const auto geometryY = static_cast<float>(pageY - view.frameY());
    return v.top + geometryY * view.shaderVector().y * v.height / 2.0f;
}

// What every view must keep: the viewport starts at or left of and above the window's corner
// (nothing could be drawn before it), reaches its far edge and stays within the GL limit, and
// the drawing agrees with the mapping to the pixel.
void expectDrawable(const canvas_view& view, float maxViewport) {
    const graphics::viewport v = view.viewport();
    EXPECT_LE(v.left, 0.0f);
    EXPECT_LE(v.top, 0.0f);
    EXPECT_GE(v.left + v.width, view.width());
    EXPECT_GE(v.top + v.height, view.height());
    EXPECT_EQ(v.width, maxViewport);  // the same size at every pan: the same scale
    EXPECT_EQ(v.height, maxViewport);
    for (float screen : {0.0f, 333.0f, 799.0f}) {
        EXPECT_NEAR(drawnX(view, view.toPageX(screen)), screen, 0.05f);
        EXPECT_NEAR(drawnY(view, view.toPageY(screen * 0.75f)), screen * 0.75f, 0.05f);
    }
}

TEST(canvas_view, zoomKeepsThePagePointUnderThePointer) {
    canvas_view view;
    view.setWindow(800.0f, 600.0f, 16384.0f);
    view.zoomAround(0, 0, 4.0f);
    view.panBy(-613.0f, -207.0f);
    for (float factor : {1.1f, 3.0f, 0.5f, 0.9f}) {
        const float pageX = view.toPageX(321.0f), pageY = view.toPageY(123.0f);
        view.zoomAround(321.0f, 123.0f, factor);
        // The pan is rounded to whole pixels: the point stays within half a pixel (and the
        // float page coordinate's rounding).
        EXPECT_NEAR(view.toScreenX(pageX), 321.0f, 0.51f);
        EXPECT_NEAR(view.toScreenY(pageY), 123.0f, 0.51f);
        EXPECT_EQ(view.panX(), std::round(view.panX()));
        expectDrawable(view, 16384.0f);
    }
    view.zoomAround(0, 0, 1e9f);
    EXPECT_EQ(view.zoom(), canvas_view::maxZoom);
    view.zoomAround(0, 0, std::nanf(""));
    EXPECT_EQ(view.zoom(), canvas_view::maxZoom);
}

// Past 8x near the far corner of a 2,048-unit page the viewport from the page's origin would
// exceed the GL limit: the frame moves instead, and the point under the pointer stays.
TEST(canvas_view, zoomAnywhereOnAnUnboundedPage) {
    canvas_view view;
    view.setWindow(800.0f, 600.0f, 16384.0f);
    view.fit({1900.0f, 1900.0f, 2048.0f, 2048.0f}, 0.0f);
    const std::uint64_t serial = view.frameSerial();
    for (int step = 0; step < 30; ++step) {
        const float pageX = view.toPageX(700.0f), pageY = view.toPageY(500.0f);
        view.zoomAround(700.0f, 500.0f, 1.25f);
        EXPECT_NEAR(view.toScreenX(pageX), 700.0f, 0.51f) << "step " << step;
        EXPECT_NEAR(view.toScreenY(pageY), 500.0f, 0.51f) << "step " << step;
        expectDrawable(view, 16384.0f);
    }
    EXPECT_GT(view.frameSerial(), serial);
    // Far away and left of the origin alike: a pan goes anywhere, a pixel at a time.
    for (int i = 0; i < 100; ++i) {
        view.panBy(3000.0f, 2000.0f);
        expectDrawable(view, 16384.0f);
    }
    const float pageX = view.toPageX(10.0f);
    view.panBy(1.0f, 0.0f);
    EXPECT_NEAR(view.toPageX(11.0f), pageX, 1e-3f * std::fabs(pageX) + 1e-3f);
}

TEST(canvas_view, panAddsUpFractionsAndKeepsTheFrameWhileItCan) {
    canvas_view view;
    view.setWindow(800.0f, 600.0f, 4096.0f);
    // Many small moves add up to their sum, not to a sum of roundings.
    for (int i = 0; i < 20; ++i) {
        view.panBy(-0.5f, -2.5f);
    }
    EXPECT_EQ(view.panX(), -10.0f);
    EXPECT_EQ(view.panY(), -50.0f);
    EXPECT_EQ(view.frameSerial(), 0u);
    EXPECT_EQ(view.toPageX(0.0f), 10.0f);
    // Past the page's origin the frame moves; the mapping goes on as before.
    view.panBy(100.0f, 100.0f);
    EXPECT_EQ(view.toPageX(0.0f), -90.0f);
    EXPECT_EQ(view.toPageY(0.0f), -50.0f);
    EXPECT_EQ(view.frameSerial(), 1u);
    expectDrawable(view, 4096.0f);
    // Panning back within the range keeps the frame: a new one would mean new geometry.
    view.panBy(-200.0f, -200.0f);
    EXPECT_EQ(view.frameSerial(), 1u);
    EXPECT_EQ(view.toPageX(0.0f), 110.0f);
    // Where the frame must move and the origin can serve, the frame is the origin again.
    view.panBy(-3000.0f, 0.0f);
    EXPECT_EQ(view.frameSerial(), 2u);
    EXPECT_EQ(view.frameX(), 0.0);
    EXPECT_EQ(view.toPageX(0.0f), 3110.0f);
}

struct fit_case {
    const char* name;
    page_rect page;
    float top, bottom;  // the tool bar's and the status line's insets
    float zoom;
    float centreX, centreY;  // where the page's centre lands
};

class canvas_fit : public ::testing::TestWithParam<fit_case> {};

TEST_P(canvas_fit, showsThePageWholeAndCentredBetweenTheBars) {
    const fit_case& c = GetParam();
    canvas_view view;
    view.setWindow(800.0f, 600.0f, 16384.0f);
    view.setInsets(c.top, c.bottom);
    view.fit(c.page, 0.0f);
    EXPECT_FLOAT_EQ(view.zoom(), c.zoom);
    EXPECT_NEAR(view.toScreenX((c.page.x1 + c.page.x2) / 2.0), c.centreX, 0.5f);
    EXPECT_NEAR(view.toScreenY((c.page.y1 + c.page.y2) / 2.0), c.centreY, 0.5f);
    EXPECT_GE(view.toScreenY(c.page.y1), c.top - 0.5f);  // nothing under the tool bar
    EXPECT_LE(view.toScreenY(c.page.y2), 600.0f - c.bottom + 0.5f);
    expectDrawable(view, 16384.0f);
}

INSTANTIATE_TEST_SUITE_P(
    pages, canvas_fit,
    ::testing::Values(
        fit_case{"wideInTheMiddle", {100, 50, 300, 150}, 0, 0, 4.0f, 400, 300},
        fit_case{"atTheOriginSmallerThanTheWindow", {0, 0, 100, 100}, 0, 0, 6.0f, 400, 300},
        fit_case{"nearTheCornerBelowATallBar", {0, 0, 10, 10}, 100, 20, 48.0f, 400, 340},
        fit_case{"tabletUnitsFarFromTheOrigin",
                 {20000, 3000, 21700, 4000},
                 50,
                 0,
                 800.0f / 1700.0f,
                 400,
                 325},
        fit_case{"leftOfAndAboveTheOrigin", {-500, -400, -100, -100}, 0, 0, 2.0f, 400, 300}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(canvas_view, resetShowsTheOriginAtZoomOne) {
    canvas_view view;
    view.setWindow(800.0f, 600.0f, 16384.0f);
    view.fit({5000, 5000, 5100, 5100}, 0.0f);
    view.reset();
    EXPECT_EQ(view.zoom(), 1.0f);
    EXPECT_EQ(view.toScreenX(0.0), 0.0f);
    EXPECT_EQ(view.toScreenY(0.0), 0.0f);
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

std::vector<page_rect> boundsOf(const std::vector<stroke_ptr>& strokes) {
    std::vector<page_rect> bounds;
    for (const stroke_ptr& s : strokes) {
        bounds.push_back(inkBounds(*s));
    }
    return bounds;
}

TEST_P(eraser_hits, findTheStrokesWhoseInkThePathTouches) {
    const hit_case& c = GetParam();
    const auto page = hitPage();
    const auto bounds = boundsOf(page);
    EXPECT_EQ(strokesNearSegment({page, bounds}, c.x1, c.y1, c.x2, c.y2, c.radius), c.expected);
    // Without bounds to skip by, the same answer from the points alone.
    EXPECT_EQ(strokesNearSegment({page, {}}, c.x1, c.y1, c.x2, c.y2, c.radius), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    cases, eraser_hits,
    ::testing::Values(hit_case{"onTheLine", 50, 0, 50, 0, 0, {1}},
                      hit_case{"withinHalfWidthPlusRadius", 50, 4.9f, 50, 4.9f, 3, {1}},
                      hit_case{"beyondIt", 50, 5.1f, 50, 5.1f, 3, {}},
                      hit_case{"pastTheEndCap", 104, 0, 104, 0, 1, {}},
                      hit_case{"pathCrossingBetweenPoints", 30, -40, 30, 40, 0, {1}},
                      hit_case{"aDot", 53, 50, 53, 50, 0, {2}},
                      // Pressure 0 draws at the floor, 0.8 of the width: the ink shows there.
                      hit_case{"lowPressureDrawsAtTheFloor", 50, 107.9f, 50, 107.9f, 0, {3}},
                      hit_case{"beyondTheFloor", 50, 108.1f, 50, 108.1f, 0, {}},
                      // The fault: a tap 15 from the centre of a wide stroke drawn lightly.
                      hit_case{"tapOnTheEdgeOfWideLightInk", 50, 115, 50, 115, 8, {3}},
                      hit_case{"everything", 50, -10, 50, 110, 0, {1, 2, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(selection_hits, rectangleFindsInkInsideOrCrossingIt) {
    const auto strokes = hitPage();
    const auto bounds = boundsOf(strokes);
    const page_strokes page{strokes, bounds};
    EXPECT_EQ(strokesInRect(page, {40, -10, 60, 10}), (std::set<std::uint32_t>{1}));  // no point in
    EXPECT_EQ(strokesInRect(page, {60, 60, 40, 40}), (std::set<std::uint32_t>{2}));   // any corners
    EXPECT_EQ(strokesInRect(page, {55, 55, 70, 70}),
              (std::set<std::uint32_t>{}));  // dot's reach ends
    EXPECT_EQ(strokesInRect(page, {-1000, -1000, 1000, 1000}), (std::set<std::uint32_t>{1, 2, 3}));
    // The wide light stroke: its floor reaches 8 beyond the line.
    EXPECT_EQ(strokesInRect(page, {40, 107, 60, 120}), (std::set<std::uint32_t>{3}));
    EXPECT_EQ(segmentDistance(0, 0, 10, 10, 0, 10, 10, 0), 0.0f);
    EXPECT_EQ(segmentDistance(0, 0, 10, 0, 0, 3, 10, 3), 3.0f);
}

TEST(selection_hits, lassoTakesStrokesMostlyInside) {
    const auto strokes = hitPage();
    const auto bounds = boundsOf(strokes);
    const page_strokes page{strokes, bounds};
    // A triangle around the dot and the line's right end: one of the line's two points is half.
    const std::vector<page_point> lasso = {{30, -20}, {140, -20}, {50, 80}};
    EXPECT_EQ(strokesInLasso(page, lasso), (std::set<std::uint32_t>{1, 2}));
    const std::vector<page_point> around = {{-10, 90}, {110, 90}, {110, 110}, {-10, 110}};
    EXPECT_EQ(strokesInLasso(page, around), (std::set<std::uint32_t>{3}));
    EXPECT_EQ(strokesInLasso(page, {{0, 0}, {100, 100}}), (std::set<std::uint32_t>{}));
}

struct merge_case {
    const char* name;
    std::vector<pixel_rect> areas;
    std::vector<pixel_rect> expected;
};

class redraw_merges : public ::testing::TestWithParam<merge_case> {};

bool sameAreas(std::vector<pixel_rect> a, std::vector<pixel_rect> b) {
    auto key = [](const pixel_rect& r) { return std::tuple(r.x1, r.y1, r.x2, r.y2); };
    auto less = [&](const pixel_rect& p, const pixel_rect& q) { return key(p) < key(q); };
    std::sort(a.begin(), a.end(), less);
    std::sort(b.begin(), b.end(), less);
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](const pixel_rect& p, const pixel_rect& q) { return key(p) == key(q); });
}

TEST_P(redraw_merges, joinAreasWhereTheJoinWastesLittle) {
    const std::vector<pixel_rect> merged = mergeAreas(GetParam().areas);
    EXPECT_TRUE(sameAreas(merged, GetParam().expected));
    // Whatever was asked for is still drawn.
    for (const pixel_rect& a : GetParam().areas) {
        if (a.empty()) {
            continue;
        }
        EXPECT_TRUE(std::any_of(merged.begin(), merged.end(),
                                [&](const pixel_rect& m) {
                                    return m.x1 <= a.x1 && m.y1 <= a.y1 && m.x2 >= a.x2 &&
                                           m.y2 >= a.y2;
                                }))
            << a.x1 << "," << a.y1;
    }
}

std::vector<pixel_rect> farApart(int n) {
    std::vector<pixel_rect> areas;
    for (int i = 0; i < n; ++i) {
        areas.push_back({i * 200, 0, i * 200 + 30, 30});
    }
    return areas;
}

INSTANTIATE_TEST_SUITE_P(
    cases, redraw_merges,
    ::testing::Values(merge_case{"nothing", {}, {}},
                      merge_case{"emptyAreasGo", {{5, 5, 5, 9}, {0, 0, 4, 4}}, {{0, 0, 4, 4}}},
                      merge_case{"mostlyOverlappingJoin",
                                 {{0, 0, 100, 100}, {10, 10, 110, 110}},
                                 {{0, 0, 110, 110}}},
                      // Two passes draw the overlap twice, one pass the two empty corners: here the
                      // corners cost more.
                      merge_case{"crossingCornersStayApart",
                                 {{0, 0, 100, 100}, {50, 50, 150, 150}},
                                 {{0, 0, 100, 100}, {50, 50, 150, 150}}},
                      merge_case{"neighboursAlongAStripJoin",
                                 {{0, 0, 30, 30}, {0, 30, 30, 60}, {0, 60, 30, 90}},
                                 {{0, 0, 30, 90}}},
                      merge_case{"farApartStayApart",
                                 {{0, 0, 20, 20}, {500, 500, 520, 520}},
                                 {{0, 0, 20, 20}, {500, 500, 520, 520}}},
                      merge_case{"manyFarApartBecomeEight", farApart(9),
                                 [] {
                                     auto a = farApart(9);
                                     a[0] = around(a[0], a[1]);
                                     a.erase(a.begin() + 1);
                                     return a;
                                 }()}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zarn::ink::inkpad
