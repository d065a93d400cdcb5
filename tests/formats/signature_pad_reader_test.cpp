/*
 * Reads one signature_pad sample through readInkParts and checks the ink that comes out, then
 * checks CSS colour notations by calling parseColorWithAlpha directly. The sample's times and
 * positions set the speed at each point, and the expected widths follow from that speed.
 * drawnHalfWidth combines a stroke's width with a point's pressure into the figure the tests
 * compare.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/color_codes.h"
#include "host/formats/format_registry.h"
#include "host/formats/stroke_widths.h"

namespace zarn::ink::host {
namespace {

// Pressures below pressureFloor count as that floor. The point index is not checked, so it must
// lie within the stroke.
float drawnHalfWidth(const ink_stroke& stroke, std::size_t point) {
    return stroke.width() * std::max(stroke.points()->points()[point].pressure, pressureFloor);
}

// What toData() gives for a mouse: pressure 0 everywhere; slow points then a fast stroke, a dot,
// an erasing group, and a white stroke.
constexpr const char* data = R"json([
  {"penColor": "rgb(0, 0, 255)", "dotSize": 0, "minWidth": 0.5, "maxWidth": 2.5,
   "velocityFilterWeight": 0.7, "compositeOperation": "source-over",
   "points": [{"x": 0, "y": 0, "time": 1000, "pressure": 0},
              {"x": 1, "y": 0, "time": 1100, "pressure": 0},
              {"x": 2, "y": 0, "time": 1200, "pressure": 0},
              {"x": 202, "y": 0, "time": 1210, "pressure": 0}]},
  {"penColor": "#ff0000", "dotSize": 3, "minWidth": 1, "maxWidth": 4,
   "points": [{"x": 50, "y": 50, "time": 2000, "pressure": 0}]},
  {"penColor": "black", "compositeOperation": "destination-out",
   "points": [{"x": 0, "y": 0, "time": 3000}, {"x": 9, "y": 9, "time": 3010}]},
  {"penColor": "rgba(255, 255, 255, 1)", "points": [{"x": 5, "y": 5, "time": 4000}]}
])json";

TEST(signature_pad_reader, widensSlowInkAsTheLibraryDrawsIt) {
    const ink_file file = readInkParts(data, "signature.json");
    EXPECT_EQ(file.format, "signature_pad");
    ASSERT_EQ(file.parts.size(), 1u);
    const ink_document& d = file.parts[0].document;
    // front() runs only when the expectation fails, that is, when there is a warning to show.
    EXPECT_TRUE(d.warnings.empty()) << d.warnings.front();
    ASSERT_EQ(d.strokes.size(), 2u);
    ink_stroke& line = *d.strokes[0];
    EXPECT_EQ(line.getColor(), 5u);
    // The middle of the range first, then 0.01 pixels a millisecond (nearly the widest), then
    // 20 a millisecond smoothed by 0.7: thin.
    EXPECT_FLOAT_EQ(drawnHalfWidth(line, 0), 1.5f);
    EXPECT_NEAR(drawnHalfWidth(line, 1), 2.5f / (0.7f * 0.01f + 1.0f), 1e-5f);
    // The smoothed speed is about 0.7 * 20 = 14, and 2.5 / (14 + 1) is about 0.17, below minWidth,
    // so the width must stop at 0.5 or a little above.
    EXPECT_LT(drawnHalfWidth(line, 3), 0.7f);
    EXPECT_GE(drawnHalfWidth(line, 3), 0.5f);
    ink_stroke& dot = *d.strokes[1];
    EXPECT_EQ(dot.getColor(), 2u);
    // Not 2.5, the middle of minWidth 1 and maxWidth 4.
    EXPECT_FLOAT_EQ(drawnHalfWidth(dot, 0), 3.0f);  // dotSize
    EXPECT_EQ(d.notes.size(), 2u);                  // the eraser, the white stroke
}

TEST(signature_pad_reader, cssColoursInEveryNotation) {
    struct color_case {
        const char* text;
        rgba color;
    };
    // Channels come out from 0 to 1, so 128 becomes 128 / 255 and 50% becomes 0.5; a colour
    // without alpha gets 1. Upper case and the form with spaces and a slash are taken too.
    const color_case cases[] = {
        {"rgb(255, 0, 0)", {1.0f, 0.0f, 0.0f, 1.0f}},
        {"RGBA(0, 0, 255, 0.5)", {0.0f, 0.0f, 1.0f, 0.5f}},
        {"rgb(0 128 0 / 25%)", {0.0f, 128.0f / 255.0f, 0.0f, 0.25f}},
        {"rgb(100%, 50%, 0%)", {1.0f, 0.5f, 0.0f, 1.0f}},
    };
    for (const color_case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = parseColorWithAlpha(c.text);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_FLOAT_EQ(parsed->red, c.color.red);
        EXPECT_FLOAT_EQ(parsed->green, c.color.green);
        EXPECT_FLOAT_EQ(parsed->blue, c.color.blue);
        EXPECT_FLOAT_EQ(parsed->alpha, c.color.alpha);
    }
    // Refused in turn: a channel short, letters for numbers, another colour function, no closing
    // bracket.
    for (const char* bad : {"rgb(1, 2)", "rgb(a, b, c)", "hsl(0, 100%, 50%)", "rgb(1, 2, 3"}) {
        EXPECT_FALSE(parseColorWithAlpha(bad).has_value()) << bad;
    }
}

}  // namespace
}  // namespace zarn::ink::host
