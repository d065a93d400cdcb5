/*
 * Feeds JSON ink text to parseJsonInk and checks the resulting document: its strokes, canvas and
 * warnings, or the message of the ink_file_error thrown instead. The second argument is the name
 * that warnings and faults start with, so most tests need no file on disk; only the test of
 * missing files passes real paths. Beyond correct values, the tests pin down float rounding, the
 * nesting limit and a running time that grows in line with the input.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "host/ink_document.h"
#include "host/json_reader.h"

namespace zarn::ink::host {
namespace {

TEST(json_reader, readsEveryFieldAndDefaultsWhatIsLeftOut) {
    // The first stroke gives every key a value other than its default, and the second gives only
    // its points, so each default is seen on its own.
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
    EXPECT_EQ(second.getWidth(), 1.0f);
    EXPECT_EQ(second.getColor(), 1u);
    EXPECT_FALSE(second.isHighlighter());
    EXPECT_EQ(second.getPoints()->at(0).pressure, 1.0f);  // two numbers: pressure 1
    // A pressure of 0 that is written out stays 0; only a missing third number becomes 1.
    EXPECT_EQ(second.getPoints()->at(1).pressure, 0.0f);
    EXPECT_EQ(second.getPoints()->at(1).aux1, 0u);
}

TEST(json_reader, canvasWithoutOneSurroundsTheInkWithAMargin) {
    ink_document d = parseJsonInk(
        R"({"strokes": [{"width": 2, "points": [[100, 50, 1.5], [300, 250, 0.2]]}]})", "b.json");
    EXPECT_FALSE(d.canvas.given);
    // Margin: the largest half width at its pressure (2 * 1.5) plus 8.
    EXPECT_EQ(d.canvas.x, 89.0f);
    // The margin is 3 + 8 = 11, so the top is 50 - 11 = 39. The points span 200 on both axes, and
    // 11 on either side makes 222.
    EXPECT_EQ(d.canvas.y, 39.0f);
    EXPECT_EQ(d.canvas.width, 222.0f);
    EXPECT_EQ(d.canvas.height, 222.0f);

    // Without points there is no box to surround, so the canvas falls back to a fixed 256 by 256.
    ink_document empty = parseJsonInk(R"({"strokes": []})", "c.json");
    EXPECT_TRUE(empty.strokes.empty());
    EXPECT_EQ(empty.canvas.width, 256.0f);
    EXPECT_EQ(empty.canvas.height, 256.0f);
}

TEST(json_reader, unknownKeysAreIgnoredWithOneWarningEach) {
    ink_document d = parseJsonInk(R"({"version": 2, "strokes": [
        {"points": [], "pen": "x"}, {"points": [], "pen": "y"}]})",
                                  "w.json");
    // Three unknown keys give two warnings: "pen" is reported where it first appears, in stroke 0,
    // and its repeat in stroke 1 stays silent.
    ASSERT_EQ(d.warnings.size(), 2u);
    EXPECT_EQ(d.warnings[0], "w.json:/version: unknown key ignored");
    EXPECT_EQ(d.warnings[1], "w.json:/strokes/0/pen: unknown key ignored");
    // A stroke with an empty points array still counts as a stroke.
    EXPECT_EQ(d.strokes.size(), 2u);
}

TEST(json_reader, faultsNameTheFileThePlaceAndTheFault) {
    struct fault {
        const char* text;
        const char* expected;  // how the message starts
    };
    // Text that is not JSON is placed by line and column, both from 1: the N of NaN is the 27th
    // character. Valid JSON with a wrong value is placed by its path, such as
    // /strokes/0/points/0/1. 1e999 is too large for a double and gets the file name alone. The
    // last row never closes its brackets, yet it must be refused for its depth, so the limit has
    // to act before the end of the text is reached.
    const fault faults[] = {
        {"{\"strokes\": [\n  {\"points\": [[1, 2]", "f.json:2:"},
        {"", "f.json:1:1: not valid JSON"},
        {R"({"strokes": [{"points": [[NaN, 2]]}]})", "f.json:1:27: not valid JSON"},
        {R"({"strokes": [{"points": [["NaN", 2]]}]})",
         "f.json:/strokes/0/points/0/0: expected a number, found a string"},
        {R"({"strokes": [{"points": [[1, 1e999]]}]})", "f.json: cannot be read as JSON"},
        {R"({"strokes": [{"points": [[1, 2e7]]}]})",
         "f.json:/strokes/0/points/0/1: number out of range (at most 1e7 in magnitude)"},
        {R"({"strokes": [{"points": [[1, 2, 3, 4]]}]})",
         "f.json:/strokes/0/points/0: expected [x, y] or [x, y, pressure], found an array of 4 "
         "values"},
        {R"({"strokes": [{"points": [7]}]})",
         "f.json:/strokes/0/points/0: expected [x, y] or [x, y, pressure], found a number"},
        {R"({"strokes": [{"width": 1}]})", "f.json:/strokes/0: missing \"points\""},
        {R"({"strokes": {}})", "f.json:/strokes: expected an array, found an object"},
        {R"({"canvas": {"width": 10, "height": 10}})", "f.json:/: missing \"strokes\""},
        {R"([])", "f.json:/: expected an object at the top, found an array"},
        {R"({"strokes": [{"id": -1, "points": []}]})",
         "f.json:/strokes/0/id: expected a whole number from 0 to 4294967295"},
        {R"({"strokes": [{"id": 4294967296, "points": []}]})",
         "f.json:/strokes/0/id: expected a whole number from 0 to 4294967295"},
        {R"({"strokes": [{"color": 1.5, "points": []}]})",
         "f.json:/strokes/0/color: expected a whole number from 0 to 4294967295"},
        {R"({"strokes": [{"color": "red", "points": []}]})",
         "f.json:/strokes/0/color: expected a whole number, found a string"},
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
    for (const fault& f : faults) {
        SCOPED_TRACE(f.text);
        try {
            parseJsonInk(f.text, "f.json");
            // Reached only when nothing was thrown; without it an accepted fault would pass
            // unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const ink_file_error& error) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test, and the rest of the message is free to change.
            EXPECT_EQ(std::string(error.what()).rfind(f.expected, 0), 0u) << error.what();
            EXPECT_EQ(error.file(), "f.json");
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
        // The root folder exists but is no regular file, so this needs a different message from
        // the missing path above.
        readInkFile("/");
        ADD_FAILURE() << "accepted";
    } catch (const ink_file_error& error) {
        EXPECT_EQ(std::string(error.what()), "/: not a regular file");
    }
}

// Many small strokes in one array: a reader that rescans the array after each stroke is
// quadratic, which ten times the strokes shows as a hundred times the time.
TEST(json_reader, costIsLinearInTheNumberOfStrokes) {
    auto text = [](std::size_t strokes) {
        std::string json = "{\"strokes\": [";
        for (std::size_t i = 0; i < strokes; ++i) {
            // The comma goes before each stroke but the first, as JSON allows none after the last.
            json += i == 0 ? "" : ",";
            json += "{\"points\": [[1.5, 2, 0.5], [3, 4.25]]}";
        }
        return json + "]}";
    };
    // Keeps the fastest of three runs, since other load on the machine can only add time. Checking
    // the stroke count makes sure the time is that of a complete read.
    auto bestSeconds = [](const std::string& json, std::size_t strokes) {
        double best = 1e30;
        for (int run = 0; run < 3; ++run) {
            const auto start = std::chrono::steady_clock::now();
            ink_document d = parseJsonInk(json, "many.json");
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
            EXPECT_EQ(d.strokes.size(), strokes);
            best = std::min(best, elapsed.count());
        }
        return best;
    };
    const double small = bestSeconds(text(20000), 20000);
    const double large = bestSeconds(text(200000), 200000);
    // Ten times the input; 30 leaves room for caches and a busy machine, 100 would be quadratic.
    EXPECT_LT(large, 30.0 * small)
        << "20,000 strokes: " << small << " s, 200,000: " << large << " s";
}

TEST(json_reader, coordinatesAreTheNearestFloatOfTheDecimal) {
    ink_document d = parseJsonInk(
        R"({"strokes": [{"points": [[0.1, 1e-3, 0.7], [-9999999.5, 1e7], [123.456789, 2E2, 1]]}]})",
        "n.json");
    const auto& points = d.strokes[0]->points()->points();
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].x, 0.1f);
    EXPECT_EQ(points[0].y, 1e-3f);
    EXPECT_EQ(points[0].pressure, 0.7f);
    // Floats of this size are 1 apart, so -9999999.5 lies halfway between two of them, and reader
    // and compiler must round it to the same one. It and the 1e7 after it also show that values up
    // to the range limit are accepted.
    EXPECT_EQ(points[1].x, -9999999.5f);
    EXPECT_EQ(points[1].y, 1e7f);
    EXPECT_EQ(points[2].x, static_cast<float>(123.456789));
    // An exponent with a capital E is valid JSON too.
    EXPECT_EQ(points[2].y, 200.0f);
}

TEST(json_reader, nestingUpToTheLimitIsReadAndIgnored) {
    std::string deep = "1";
    // Each pass wraps the value in one more array, giving 31 around the number.
    for (int i = 0; i < 31; ++i) {
        deep = "[" + deep + "]";
    }
    // The value of "extra" sits inside the root object and 31 arrays: 32 levels.
    ink_document d = parseJsonInk("{\"extra\": " + deep + ", \"strokes\": []}", "d.json");
    // The one warning is for "extra" itself; nothing inside it is reported.
    ASSERT_EQ(d.warnings.size(), 1u);
    // One more pair of brackets makes 33 levels and the read fails, so the limit holds even for a
    // value that would be ignored.
    EXPECT_THROW(parseJsonInk("{\"extra\": [" + deep + "], \"strokes\": []}", "d.json"),
                 ink_file_error);
}

}  // namespace
}  // namespace zarn::ink::host
