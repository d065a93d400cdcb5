/*
 * Feeds short JSON texts to parseJsonInk and compares the ink_document that comes back: its
 * strokes, canvas, warnings, notes and point times. Bad input has to arrive as an ink_file_error
 * whose message starts with the file name passed in, which is why the tests hand over made-up
 * names such as "f.json". Accepted layouts, rejected texts and point times are written as tables,
 * so a new case there is usually one more row. One test goes through readJsonInk and readInkFile
 * with real paths instead of text. The tests share no state, and each parses its own documents, so
 * they can run in any order.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "host/formats/format_registry.h"
#include "host/formats/json_reader.h"
#include "host/ink_document.h"

namespace zarn::ink::host {
namespace {

// The first stroke spells out its fields and the second gives nothing but points, so one document
// shows both the values taken from the file and the defaults. Values here are exact in binary
// (2.5, 3.25, 0.75), which lets EXPECT_EQ compare floats directly.
TEST(json_reader, readsEveryFieldAndDefaultsWhatIsLeftOut) {
    ink_document d = parseJsonInk(R"({
        "canvas": {"width": 640, "height": 480},
        "strokes": [
            {"id": 42, "width": 2.5, "color": 3, "highlighter": true,
             "points": [[1, 2, 0.5], [3.25, 4, 0.75]]},
            {"points": [[10, 20], [30, 40, 0]]}
        ]})",
                                  "a.json");
    EXPECT_TRUE(d.warnings.empty());
    EXPECT_TRUE(d.canvas.given);
    EXPECT_EQ(d.canvas.width, 640.0f);
    EXPECT_EQ(d.canvas.height, 480.0f);
    EXPECT_EQ(d.canvas.x, 0.0f);
    // Fatal on a mismatch, because the lines below index strokes 0 and 1 and would read past the
    // end otherwise.
    ASSERT_EQ(d.strokes.size(), 2u);

    auto& first = *d.strokes[0];
    EXPECT_EQ(first.getId(), 42u);
    EXPECT_EQ(first.getWidth(), 2.5f);
    EXPECT_EQ(first.getColor(), 3u);
    EXPECT_TRUE(first.isHighlighter());
    ASSERT_EQ(first.getPoints()->size(), 2u);
    EXPECT_EQ(first.getPoints()->at(1).x, 3.25f);
    EXPECT_EQ(first.getPoints()->at(1).pressure, 0.75f);

    auto& second = *d.strokes[1];
    EXPECT_EQ(second.getId(), 1u);  // its index
    // getWidth() answers 1 for a stroke whose file gave no width. The json_forms cases use
    // hasWidth() to tell that default from a width that was really given.
    EXPECT_EQ(second.getWidth(), 1.0f);
    EXPECT_EQ(second.getColor(), 1u);
    EXPECT_FALSE(second.isHighlighter());
    EXPECT_EQ(second.getPoints()->at(0).pressure, 1.0f);  // two numbers: pressure 1
    // A written pressure of 0 is kept as 0; the default of 1 applies when the third number is
    // absent, not when it is zero.
    EXPECT_EQ(second.getPoints()->at(1).pressure, 0.0f);
    EXPECT_EQ(second.getPoints()->at(1).aux1, 0u);
}

// Without a canvas in the file, the canvas is the bounding box of the points grown by the margin
// on every side, and given stays false so that callers can tell it was computed.
TEST(json_reader, canvasWithoutOneSurroundsTheInkWithAMargin) {
    ink_document d = parseJsonInk(
        R"({"strokes": [{"width": 2, "points": [[100, 50, 1.5], [300, 250, 0.2]]}]})", "b.json");
    EXPECT_FALSE(d.canvas.given);
    // Margin: the largest half width at its pressure (2 * 1.5) plus 8.
    EXPECT_EQ(d.canvas.x, 89.0f);
    // The margin is 3 + 8 = 11, so y starts at 50 - 11 = 39 and x at 100 - 11 = 89. The box is 200
    // on both sides, and 200 + 2 * 11 = 222.
    EXPECT_EQ(d.canvas.y, 39.0f);
    EXPECT_EQ(d.canvas.width, 222.0f);
    EXPECT_EQ(d.canvas.height, 222.0f);

    ink_document empty = parseJsonInk(R"({"strokes": []})", "c.json");
    EXPECT_TRUE(empty.strokes.empty());
    // With no points there is no box to surround, so a fixed 256 by 256 canvas is used.
    EXPECT_EQ(empty.canvas.width, 256.0f);
    EXPECT_EQ(empty.canvas.height, 256.0f);
}

TEST(json_reader, unknownKeysAreIgnoredWithOneWarningEach) {
    ink_document d = parseJsonInk(R"({"version": 2, "strokes": [
        {"points": [], "pen": "x"}, {"points": [], "pen": "y"}]})",
                                  "w.json");
    // Three unknown keys stand in the text but two warnings are expected: "pen" is reported at its
    // first place, /strokes/0/pen, and not again for stroke 1. The count is fatal because the next
    // lines index both warnings.
    ASSERT_EQ(d.warnings.size(), 2u);
    EXPECT_EQ(d.warnings[0], "w.json:/version: unknown key ignored");
    EXPECT_EQ(d.warnings[1], "w.json:/strokes/0/pen: unknown key ignored");
    EXPECT_EQ(d.strokes.size(), 2u);
}

// Messages locate a fault in two ways. Text that breaks JSON syntax gets a line and column counted
// from 1, while well-formed JSON with a wrong value gets a path such as /strokes/0/points/0/1,
// with array indexes counted from 0. The number 1e999 gets the file name alone.
TEST(json_reader, faultsNameTheFileThePlaceAndTheFault) {
    struct fault {
        const char* text;
        const char* expected;  // how the message starts
    };
    // Some rows sit right at a limit. An id of 4294967296 is one more than 32 bits can hold. In
    // the scene with x 9999999, each number is within 1e7 by itself, but the second point lands at
    // 9999999 + 5 = 10000004, so the range has to be checked again after the offset is added. The
    // row of opening brackets is also unfinished JSON, yet it must be reported as too deep, so
    // depth is checked before the end of the text is reached.
    const fault faults[] = {
        {"{\"strokes\": [\n  {\"points\": [[1, 2]", "f.json:2:"},
        {"", "f.json:1:1: not valid JSON"},
        {R"({"strokes": [{"points": [[NaN, 2]]}]})", "f.json:1:27: not valid JSON"},
        {R"({"strokes": [{"points": [["NaN", 2]]}]})",
         "f.json:/strokes/0/points/0/0: expected a number, found a string"},
        {R"({"strokes": [{"points": [[1, 1e999]]}]})", "f.json: cannot be read as JSON"},
        {R"({"strokes": [{"points": [[1, 2e7]]}]})",
         "f.json:/strokes/0/points/0/1: number out of range (at most 1e7 in magnitude)"},
        {R"({"strokes": [{"points": [[1]]}]})",
         "f.json:/strokes/0/points/0: expected [x, y, ...] or {\"x\": x, \"y\": y}, found an "
         "array of 1 values"},
        {R"({"strokes": [{"points": [7]}]})",
         "f.json:/strokes/0/points/0: expected [x, y, ...] or {\"x\": x, \"y\": y}, found a "
         "number"},
        {R"({"strokes": [{"points": [[1, 2, "hard"]]}]})",
         "f.json:/strokes/0/points/0/2: expected a number, found a string"},
        {R"({"strokes": [{"points": [{"x": 1}]}]})",
         "f.json:/strokes/0/points/0: missing \"y\" in a point"},
        {R"({"strokes": [{"points": [{"x": 1, "y": 2, "p": true}]}]})",
         "f.json:/strokes/0/points/0/p: expected a number, found a boolean"},
        {R"([[1, 2], 7])", "f.json:/1: expected [x, y, ...] or {\"x\": x, \"y\": y}"},
        {R"([[[1, 2]], 7])", "f.json:/1: expected an array of points, found a number"},
        {R"({"type": "excalidraw"})", "f.json:/: missing \"elements\""},
        {R"({"type": "excalidraw", "elements": [{"type": "freedraw", "x": 1}]})",
         "f.json:/elements/0: missing \"points\""},
        {R"({"type": "excalidraw", "elements": [{"type": "freedraw", "points": [[0, 0]],
             "pressures": 0.5}]})",
         "f.json:/elements/0/pressures: expected an array, found a number"},
        {R"({"type": "excalidraw", "elements": [{"type": "freedraw", "x": 9999999,
             "points": [[0, 0], [5, 0]]}]})",
         "f.json:/elements/0/points/1: point out of range"},
        {R"({"type": "excalidraw", "elements": [{"type": "freedraw", "strokeColor": "#12",
             "points": []}]})",
         "f.json:/elements/0/strokeColor: expected a colour such as \"#rrggbb\", found \"#12\""},
        {R"({"strokes": [{"width": 1}]})", "f.json:/strokes/0: missing \"points\""},
        {R"({"strokes": {}})", "f.json:/strokes: expected an array, found an object"},
        {R"({"canvas": {"width": 10, "height": 10}})", "f.json:/: missing \"strokes\""},
        {R"("ink")", "f.json:/: expected an object or an array at the top, found a string"},
        {R"({"strokes": [{"id": -1, "points": []}]})",
         "f.json:/strokes/0/id: expected a whole number from 0 to 4294967295"},
        {R"({"strokes": [{"id": 4294967296, "points": []}]})",
         "f.json:/strokes/0/id: expected a whole number from 0 to 4294967295"},
        {R"({"strokes": [{"color": 1.5, "points": []}]})",
         "f.json:/strokes/0/color: expected a whole number from 0 to 4294967295"},
        {R"({"strokes": [{"color": "mauve", "points": []}]})",
         "f.json:/strokes/0/color: expected a colour code or a colour such as \"#rrggbb\", "
         "found \"mauve\""},
        {R"({"strokes": [{"color": true, "points": []}]})",
         "f.json:/strokes/0/color: expected a whole number, found a boolean"},
        {R"({"strokes": [{"highlighter": 1, "points": []}]})",
         "f.json:/strokes/0/highlighter: expected true or false, found a number"},
        {R"({"strokes": [{"width": -2, "points": []}]})",
         "f.json:/strokes/0/width: width must not be negative"},
        {R"({"canvas": {"width": 0, "height": 5}, "strokes": []})",
         "f.json:/canvas/width: must be greater than 0 and at most 1000000"},
        {R"({"canvas": {"width": 5}, "strokes": []})", "f.json:/canvas: missing \"height\""},
        {"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[",
         "f.json:/: nested deeper than 32 levels"},
    };
    // ADD_FAILURE records a failure without leaving the loop, so one accepted text does not hide
    // the rows after it. An exception of another type is not caught here and ends the test as
    // failed.
    for (const fault& f : faults) {
        SCOPED_TRACE(f.text);
        try {
            parseJsonInk(f.text, "f.json");
            ADD_FAILURE() << "accepted";
        } catch (const ink_file_error& error) {
            // rfind with position 0 can match only at the start, so this is a prefix test. Rows
            // may therefore stop early, as "f.json:2:" does to leave the column open.
            EXPECT_EQ(std::string(error.what()).rfind(f.expected, 0), 0u) << error.what();
            EXPECT_EQ(error.file(), "f.json");
        }
    }
}

// What one parsed stroke should look like. An empty points list is a valid expectation: a stroke
// without points is kept and still takes up an id.
struct expected_stroke {
    std::uint32_t id;
    std::optional<float> width;  // none: the file gives no width
    std::uint32_t color;
    bool highlighter;
    std::vector<std::array<float, 3>> points;  // x, y, pressure
};

// One accepted layout of the JSON. The name becomes part of the test's name, so it must be unique
// and made of letters, digits and underscores.
struct form_case {
    const char* name;
    const char* text;
    std::vector<expected_stroke> strokes;
    std::size_t warnings;
};

class json_forms : public ::testing::TestWithParam<form_case> {};

TEST_P(json_forms, readsTheStrokesAsTheApplicationDrewThem) {
    const form_case& c = GetParam();
    const ink_document d = parseJsonInk(c.text, "app.json");
    // The first warning is printed on a mismatch; the empty() check is needed because front() on
    // an empty vector is undefined.
    EXPECT_EQ(d.warnings.size(), c.warnings) << (d.warnings.empty() ? "" : d.warnings.front());
    EXPECT_FALSE(d.canvas.given);
    ASSERT_EQ(d.strokes.size(), c.strokes.size());
    for (std::size_t i = 0; i < c.strokes.size(); ++i) {
        SCOPED_TRACE(i);
        const expected_stroke& e = c.strokes[i];
        // d is const but its strokes are held through pointers, so the stroke itself can still be
        // bound to a non-const reference.
        ink_stroke& s = *d.strokes[i];
        EXPECT_EQ(s.getId(), e.id);
        EXPECT_EQ(s.hasWidth(), e.width.has_value());
        // The guard keeps an empty optional from being dereferenced; for those strokes hasWidth()
        // has already been checked to be false.
        if (e.width) {
            EXPECT_FLOAT_EQ(s.width(), *e.width);
        }
        EXPECT_EQ(d.strokes[i]->getColor(), e.color);
        EXPECT_EQ(d.strokes[i]->isHighlighter(), e.highlighter);
        const auto& points = s.points()->points();
        ASSERT_EQ(points.size(), e.points.size());
        for (std::size_t k = 0; k < points.size(); ++k) {
            SCOPED_TRACE(k);
            // Positions get a tolerance because a scene element may be turned by an angle. In the
            // turned case the box runs from x 10 to 30, so its centre is (20, 10), and half a turn
            // carries (10, 10) to (30, 10). Pressures are not turned and are compared more
            // tightly.
            EXPECT_NEAR(points[k].x, e.points[k][0], 1e-4);
            EXPECT_NEAR(points[k].y, e.points[k][1], 1e-4);
            EXPECT_FLOAT_EQ(points[k].pressure, e.points[k][2]);
        }
    }
}

// In the scene cases strokeWidth is halved (4 gives 2), a missing one gives 0.5, and "width" is
// the element's box, not the pen. Ids count the strokes kept, so the freedraw at element index 5
// gets id 2 after a rectangle, a text and a deleted stroke are skipped. Pressure is 0.5 where
// simulatePressure is true, even with pressures listed, and where the list runs short. Colours
// given as text become one of the ink's codes: both #ff0000 and #c00 give 2.
INSTANTIATE_TEST_SUITE_P(
    forms, json_forms,
    ::testing::Values(
        form_case{"bare_points_with_a_time",
                  R"([[1, 2, 0.5, 0], [3, 4, 0.25, 177]])",
                  {{0, std::nullopt, 1, false, {{1, 2, 0.5f}, {3, 4, 0.25f}}}},
                  0},
        form_case{"bare_points_without_pressure",
                  R"([[1, 2], [3, 4]])",
                  {{0, std::nullopt, 1, false, {{1, 2, 1}, {3, 4, 1}}}},
                  0},
        form_case{"bare_point_objects",
                  R"([{"x": 1, "y": 2, "pressure": 0.5, "t": 9},
                                            {"x": 3, "y": 4, "p": 0.75}, {"x": 5, "y": 6}])",
                  {{0, std::nullopt, 1, false, {{1, 2, 0.5f}, {3, 4, 0.75f}, {5, 6, 1}}}},
                  0},
        form_case{"array_of_strokes",
                  R"([[[1, 2], [3, 4, 0.5, 7]], [], [{"x": 9, "y": 8}]])",
                  {{0, std::nullopt, 1, false, {{1, 2, 1}, {3, 4, 0.5f}}},
                   {1, std::nullopt, 1, false, {}},
                   {2, std::nullopt, 1, false, {{9, 8, 1}}}},
                  0},
        form_case{"array_of_stroke_objects",
                  R"([{"width": 3, "color": "#00f", "points": [[1, 2]]}, {"points": []}])",
                  {{0, 3.0f, 5, false, {{1, 2, 1}}}, {1, std::nullopt, 1, false, {}}},
                  0},
        form_case{"colours_as_text",
                  R"({"strokes": [{"color": "#ff0000", "points": [[0, 0]]},
                                         {"color": "#c00", "points": [[0, 0]]},
                                         {"color": "#008000", "points": [[0, 0]]},
                                         {"color": 7, "points": [[0, 0]]}]})",
                  {{0, std::nullopt, 2, false, {{0, 0, 1}}},
                   {1, std::nullopt, 2, false, {{0, 0, 1}}},
                   {2, std::nullopt, 6, false, {{0, 0, 1}}},
                   {3, std::nullopt, 7, false, {{0, 0, 1}}}},
                  0},
        form_case{"scene_export",
                  R"({"type": "excalidraw", "version": 2, "elements": [
            {"type": "freedraw", "x": 100, "y": 50, "strokeWidth": 4, "strokeColor": "#1971c2",
             "opacity": 100, "points": [[0, 0], [10, 5], [20, 0]], "pressures": [0.2, 0.4, 0.6],
             "simulatePressure": false},
            {"type": "rectangle", "x": 0, "y": 0, "width": 10, "height": 10},
            {"type": "freedraw", "x": 0, "y": 0, "strokeWidth": 1, "strokeColor": "#343a40",
             "points": [[1, 1], [2, 2]], "pressures": [], "simulatePressure": true},
            {"type": "text", "text": "hi"},
            {"type": "freedraw", "isDeleted": true, "points": [[5, 5]]},
            {"type": "freedraw", "x": 10, "y": 10, "strokeWidth": 2, "strokeColor": "#ffd43b",
             "opacity": 40, "points": [[0, 0], [4, 0]], "pressures": [1, 1],
             "simulatePressure": true}]})",
                  {{0, 2.0f, 5, false, {{100, 50, 0.2f}, {110, 55, 0.4f}, {120, 50, 0.6f}}},
                   {1, 0.5f, 1, false, {{1, 1, 0.5f}, {2, 2, 0.5f}}},
                   {2, 1.0f, 3, true, {{10, 10, 0.5f}, {14, 10, 0.5f}}}},
                  1},  // one warning: two elements other than freedraw
        form_case{"scene_export_turned_and_short_of_pressures",
                  R"({"type": "excalidraw", "elements": [
            {"type": "freedraw", "x": 10, "y": 10, "width": 20, "height": 0,
             "angle": 3.14159265358979, "opacity": 30, "points": [[0, 0], [20, 0]],
             "pressures": [0.9]}]})",
                  {{0, 0.5f, 1, false, {{30, 10, 0.9f}, {10, 10, 0.5f}}}},
                  1}),  // black stays the ballpen; one warning: pressures short
    [](const auto& info) { return std::string(info.param.name); });

// Point times, the fourth value of an array point or "time" / "t" of an object, are kept in aux1
// as milliseconds after the file's earliest point, when every point has one.
TEST(json_reader, keepsPointTimesWhenEveryPointHasOne) {
    struct time_case {
        const char* name;
        const char* text;
        bool timed;
        std::vector<std::vector<std::uint32_t>> times;
    };
    // In "objects" the earliest time, 1411811187486, belongs to the second stroke, so the minimum
    // must be found over the whole file before any subtraction: 1411811188189 gives 703 and
    // 1411811187549 gives 63. Such times exceed 32 bits and are far too coarse as floats, so they
    // must be subtracted before being narrowed to aux1. In "arrays", 181.25 - 177 = 4.25 is stored
    // as 4. One missing or non-numeric time leaves the file untimed with zeros in aux1, and is not
    // an error.
    const std::vector<time_case> cases = {
        {"arrays", "[[0, 0, 0.5, 177], [1, 0, 0.5, 181.25]]", true, {{0, 4}}},
        {"objects", R"([[{"x": 0, "y": 0, "time": 1411811188189}], [{"x": 1, "y": 1, "t": 1411811187486},
                        {"x": 2, "y": 1, "time": 1411811187549}]])",
         true,
         {{703}, {0, 63}}},
        {"our form", R"({"strokes": [{"points": [[0, 0, 1, 10], [1, 1, 1, 12]]}]})", true,
         {{0, 2}}},
        {"one point without", "[[[0, 0, 1, 5], [1, 1]]]", false, {{0, 0}}},
        {"a time that is not a number", R"([{"x": 0, "y": 0, "time": "noon"}])", false, {{0}}},
    };
    for (const time_case& c : cases) {
        const ink_document d = parseJsonInk(c.text, "t.json");
        EXPECT_EQ(d.timed, c.timed) << c.name;
        ASSERT_EQ(d.strokes.size(), c.times.size()) << c.name;
        for (std::size_t s = 0; s < c.times.size(); ++s) {
            std::vector<std::uint32_t> times;
            for (const ink_point& p : d.strokes[s]->points()->points()) {
                times.push_back(p.aux1);
            }
            EXPECT_EQ(times, c.times[s]) << c.name << ", stroke " << s;
        }
    }
}

TEST(json_reader, missingOrOversizedFilesAreNamed) {
    try {
        readJsonInk("/nonexistent/dir/ink.json");
        ADD_FAILURE() << "accepted";
    } catch (const ink_file_error& error) {
        EXPECT_EQ(std::string(error.what()), "/nonexistent/dir/ink.json: no such file");
    }
    try {
        // The root directory exists but cannot be read as a file, so it must get a different
        // message from a missing path.
        readInkFile("/");
        ADD_FAILURE() << "accepted";
    } catch (const ink_file_error& error) {
        EXPECT_EQ(std::string(error.what()), "/: not a regular file");
    }
}

// Exact comparison is intended: a parser that builds up rounding errors digit by digit would fail
// here. Floats near 1e7 are 1 apart, so -9999999.5 cannot be held exactly and rounds to a
// neighbour, still within the limit of 1e7.
TEST(json_reader, coordinatesAreTheNearestFloatOfTheDecimal) {
    ink_document d = parseJsonInk(
        R"({"strokes": [{"points": [[0.1, 1e-3, 0.7], [-9999999.5, 1e7], [123.456789, 2E2, 1]]}]})",
        "n.json");
    const auto& points = d.strokes[0]->points()->points();
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].x, 0.1f);
    EXPECT_EQ(points[0].y, 1e-3f);
    EXPECT_EQ(points[0].pressure, 0.7f);
    EXPECT_EQ(points[1].x, -9999999.5f);
    EXPECT_EQ(points[1].y, 1e7f);
    EXPECT_EQ(points[2].x, static_cast<float>(123.456789));
    EXPECT_EQ(points[2].y, 200.0f);
}

TEST(json_reader, nestingUpToTheLimitIsReadAndIgnored) {
    std::string deep = "1";
    for (int i = 0; i < 31; ++i) {
        deep = "[" + deep + "]";
    }
    // The value of "extra" sits inside the root object and 31 arrays: 32 levels.
    ink_document d = parseJsonInk("{\"extra\": " + deep + ", \"strokes\": []}", "d.json");
    ASSERT_EQ(d.warnings.size(), 1u);
    // One more pair of brackets makes 33 levels. The limit holds even under a key whose value is
    // ignored.
    EXPECT_THROW(parseJsonInk("{\"extra\": [" + deep + "], \"strokes\": []}", "d.json"),
                 ink_file_error);
}

}  // namespace
}  // namespace zarn::ink::host

namespace zarn::ink::host {
namespace {

// A scene's colours as the app shows them: translucent colours with the highlighter, and ink in
// the background's own colour left out, whatever its opacity.
TEST(json_reader, sceneInkTheBackgroundHidesIsLeftOut) {
    // The background colour follows the elements in the text, so hidden ink cannot be decided
    // while the elements are first read in order. The comparison ignores letter case, and
    // "transparent" ink is dropped too. Of five elements, the blue and the black remain.
    const ink_document d = parseJsonInk(R"({"type": "excalidraw", "elements": [
        {"type": "freedraw", "strokeColor": "#ffffff", "opacity": 40, "points": [[0, 0], [9, 9]]},
        {"type": "freedraw", "strokeColor": "#FFFFFF", "points": [[0, 0], [9, 9]]},
        {"type": "freedraw", "strokeColor": "transparent", "points": [[0, 0], [9, 9]]},
        {"type": "freedraw", "strokeColor": "#1971c2", "opacity": 30, "points": [[0, 0], [9, 9]]},
        {"type": "freedraw", "strokeColor": "#1e1e1e", "opacity": 30, "points": [[0, 0], [9, 9]]}],
        "appState": {"viewBackgroundColor": "#ffffff"}})",
                                        "scene.excalidraw");
    ASSERT_EQ(d.strokes.size(), 2u);
    EXPECT_EQ(d.strokes[0]->getColor(), 5u);
    EXPECT_TRUE(d.strokes[0]->isHighlighter());
    EXPECT_EQ(d.strokes[1]->getColor(), 1u);
    EXPECT_FALSE(d.strokes[1]->isHighlighter());  // black: solid either way
    // Ink left out is reported in notes, apart from warnings, with a single note for the whole
    // scene.
    ASSERT_EQ(d.notes.size(), 1u);
    EXPECT_NE(d.notes[0].find("background's own colour"), std::string::npos);
    // On a dark background white ink shows, and is drawn in the ink colour nearest it.
    const ink_document dark = parseJsonInk(R"({"type": "excalidraw", "elements": [
        {"type": "freedraw", "strokeColor": "#ffffff", "points": [[0, 0], [9, 9]]}],
        "appState": {"viewBackgroundColor": "#121212"}})",
                                           "dark.excalidraw");
    // The same white stroke is kept here because #121212 differs from it: the background decides,
    // not whiteness.
    EXPECT_EQ(dark.strokes.size(), 1u);
}

}  // namespace
}  // namespace zarn::ink::host
