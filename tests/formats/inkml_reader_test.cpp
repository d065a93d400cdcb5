/*
 * Parses small InkML documents held in string literals and checks the strokes, pens, times,
 * warnings and faults that come out. pointsOf and expectPoints compare the points of a trace as x,
 * y and pressure, whatever order the file's channels had. The canvasTransform tests use traceOf to
 * write the same zigzag both plain and already mapped, so the reader's arithmetic is checked
 * against a mapping written in C++. Messages are matched with their line numbers, which count from
 * the start of each literal. The closing tests use input large or cyclic enough that a naive
 * reader would not finish or would exhaust the stack.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "host/color_codes.h"
#include "host/formats/inkml_reader.h"
#include "host/ink_document.h"

namespace zarn::ink::host {
namespace {

// at() throws for a missing stroke instead of reading past the end, and the points are returned as
// a copy.
std::vector<ink_point> pointsOf(const ink_document& d, std::size_t stroke) {
    return d.strokes.at(stroke)->points()->points();
}

// Each expected entry is {x, y, pressure}. The size check comes first as an ASSERT because the
// loop indexes both lists; it ends this helper, while the calling test goes on.
void expectPoints(const std::vector<ink_point>& points,
                  const std::vector<std::array<float, 3>>& expected) {
    ASSERT_EQ(points.size(), expected.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(points[i].x, expected[i][0]);
        EXPECT_FLOAT_EQ(points[i].y, expected[i][1]);
        EXPECT_FLOAT_EQ(points[i].pressure, expected[i][2]);
    }
}

// Force with a declared range is scaled by it and clamped to 0 to 1: with 0 to 1024, 512 gives
// 0.5, 2048 gives 1 and -5 gives 0. Without a force channel the pressure is 1.
TEST(inkml_reader, channelOrdersAndForce) {
    struct example {
        const char* name;
        const char* document;
        std::vector<std::array<float, 3>> points;
    };
    // In the differences case '1'-2 moves (10, 20) to (11, 18), and the bare 1 -2 after it is
    // still read as a difference, giving (12, 16). "0"1 changes the step itself from (1, -2) to
    // (1, -1), giving (13, 15), and * repeats that step, giving (14, 14). In the intermittent case
    // the second point leaves out F and keeps the earlier 0.5; the third gives F but leaves out B.
    const example examples[] = {
        {"implicit X Y, pressure 1",
         R"(<ink><trace>10 20, 30 40.5</trace></ink>)",
         {{10, 20, 1}, {30, 40.5f, 1}}},
        {"reversed order",
         R"(<ink><traceFormat><channel name="Y"/><channel name="X"/></traceFormat>
            <trace>20 10, 40 30</trace></ink>)",
         {{10, 20, 1}, {30, 40, 1}}},
        {"force with a range",
         R"(<ink xmlns="http://www.w3.org/2003/InkML">
            <traceFormat><channel name="X"/><channel name="Y"/>
              <channel name="F" min="0" max="1024"/></traceFormat>
            <trace>0 0 512, 1 1 1024, 2 2 2048, 3 3 -5</trace></ink>)",
         {{0, 0, 0.5f}, {1, 1, 1}, {2, 2, 1}, {3, 3, 0}}},
        {"force within 0 to 1 without a range",
         R"(<ink>
            <traceFormat><channel name="F"/><channel name="X"/><channel name="Y"/></traceFormat>
            <trace>0.25 1 2, 0.75 3 4</trace></ink>)",
         {{1, 2, 0.25f}, {3, 4, 0.75f}}},
        {"differences and values written together",
         R"(<ink><trace>10 20, '1'-2, 1 -2, "0"1, *  *</trace></ink>)",
         {{10, 20, 1}, {11, 18, 1}, {12, 16, 1}, {13, 15, 1}, {14, 14, 1}}},
        {"other channels skipped, intermittent ones optional",
         R"(<ink>
            <traceFormat><channel name="X"/><channel name="T" type="integer"/>
              <channel name="Y"/><intermittentChannels><channel name="F" min="0" max="10"/>
              <channel name="B" type="boolean"/></intermittentChannels></traceFormat>
            <trace>1 100 2 5 T, 3 101 4, 5 102 6 10</trace></ink>)",
         {{1, 2, 0.5f}, {3, 4, 0.5f}, {5, 6, 1}}},
    };
    for (const example& e : examples) {
        SCOPED_TRACE(e.name);
        ink_document d = parseInkml(e.document, "e.inkml");
        ASSERT_EQ(d.strokes.size(), 1u);
        expectPoints(pointsOf(d, 0), e.points);
    }
}

TEST(inkml_reader, forceWithoutARangeAboveOneIsScaledByTheLargestInTheFile) {
    ink_document d = parseInkml(R"(<ink>
        <traceFormat><channel name="X"/><channel name="Y"/><channel name="F"/></traceFormat>
        <trace>0 0 100, 1 1 200</trace><trace>5 5 400</trace></ink>)",
                                "f.inkml");
    ASSERT_EQ(d.strokes.size(), 2u);
    // The divisor is 400, which appears only in the second trace: 100 / 400 = 0.25 and 200 / 400 =
    // 0.5. The scale can therefore be settled only once the last trace has been read.
    expectPoints(pointsOf(d, 0), {{0, 0, 0.25f}, {1, 1, 0.5f}});
    expectPoints(pointsOf(d, 1), {{5, 5, 1}});
}

// Properties are inherited one by one: "marker" takes its width from "red" through brushRef and
// replaces only the colour, and its transparency makes it a highlighter. Groups pass their context
// and brush down to the traces inside them and no further. The inkml: prefix must make no
// difference.
TEST(inkml_reader, brushesContextsAndGroupsGiveWidthColourAndHighlighter) {
    ink_document d = parseInkml(R"(<inkml:ink xmlns:inkml="http://www.w3.org/2003/InkML">
  <inkml:definitions>
    <inkml:brush xml:id="red"><inkml:brushProperty name="width" value="4"/>
      <inkml:brushProperty name="color" value="#E01010"/></inkml:brush>
    <inkml:brush xml:id="marker" brushRef="#red">
      <inkml:brushProperty name="color" value="#f0e020"/>
      <inkml:brushProperty name="transparency" value="128"/></inkml:brush>
    <inkml:traceFormat xml:id="yx"><inkml:channel name="Y"/><inkml:channel name="X"/>
    </inkml:traceFormat>
    <inkml:context xml:id="ctx" traceFormatRef="#yx" brushRef="#marker"/>
    <inkml:inkSource xml:id="src"><inkml:traceFormat><inkml:channel name="Y"/>
      <inkml:channel name="X"/></inkml:traceFormat></inkml:inkSource>
    <inkml:context xml:id="fromSource" inkSourceRef="#src"/>
  </inkml:definitions>
  <inkml:trace brushRef="#red">0 0, 1 1</inkml:trace>
  <inkml:traceGroup contextRef="#ctx">
    <inkml:trace>2 1</inkml:trace>
    <inkml:traceGroup brushRef="#red"><inkml:trace>4 3</inkml:trace></inkml:traceGroup>
  </inkml:traceGroup>
  <inkml:trace>9 9</inkml:trace>
  <inkml:brush><inkml:brushProperty name="color" value="Blue"/></inkml:brush>
  <inkml:trace>7 7</inkml:trace>
  <inkml:trace contextRef="#fromSource">6 5</inkml:trace>
</inkml:ink>)",
                                "b.inkml");
    EXPECT_TRUE(d.warnings.empty()) << d.warnings.front();
    ASSERT_EQ(d.strokes.size(), 6u);
    struct expected {
        std::uint32_t id;
        float width;
        std::uint32_t color;
        bool highlighter;
        float x, y;
    };
    // In stroke 2 the inner red brush says nothing of transparency, so the highlighter flag stays
    // from the outer context. Stroke 5 takes its channel order from the ink source while the
    // top-level blue brush still holds.
    const expected strokes[] = {
        {0, 2.0f, 2, false, 0, 0},  // width is the tip's, the half width half of it
        {1, 2.0f, 3, true, 1, 2},   // the marker refines red; the context's format is Y X
        {2, 2.0f, 2, true, 3, 4},   // the inner group's brush overrides the colour only
        {3, 1.0f, 1, false, 9, 9},  // outside the group: the defaults again
        {4, 1.0f, 5, false, 7, 7},  // a brush at the top level holds for what follows
        {5, 1.0f, 5, false, 5, 6},  // an ink source's format, Y X
    };
    for (const expected& e : strokes) {
        SCOPED_TRACE(e.id);
        // The id doubles as the index, so ids must follow the order of the traces in the file.
        auto& s = *d.strokes[e.id];
        EXPECT_EQ(s.getId(), e.id);
        EXPECT_EQ(s.getWidth(), e.width);
        EXPECT_EQ(s.getColor(), e.color);
        EXPECT_EQ(s.isHighlighter(), e.highlighter);
        EXPECT_EQ(s.getPoints()->at(0).x, e.x);
        EXPECT_EQ(s.getPoints()->at(0).y, e.y);
    }
}

TEST(color_codes, coloursMapToTheNearestCode) {
    struct mapping {
        const char* text;
        std::uint32_t code;
    };
    // Greys, white included, go to 1 with black, since they have no hue to go by. The named orange
    // goes to 3 but the redder #ff8000 to 2, so the border between those codes lies between the
    // two. Three-digit hex is accepted, and the alpha in #FF000080 does not affect the code.
    const mapping mappings[] = {{"#000000", 1},  {"#202020", 1}, {"#ff0000", 2}, {"#c00", 2},
                                {"#FFFF00", 3},  {"#ffd700", 3}, {"#0000ff", 5}, {"navy", 5},
                                {"maroon", 2},   {"white", 1},   {"#808080", 1}, {"orange", 3},
                                {"#008000", 6},  {"lime", 6},    {"#ff00ff", 7}, {"purple", 7},
                                {"#FF000080", 2},
                                // By hue and chroma in OKLab, not by the brightest channel.
                                {"silver", 1},   {"#1e1e1e", 1}, {"brown", 2},   {"pink", 2},
                                {"#ff8000", 2},  {"#e03131", 2}, {"#f87777", 2}, {"gold", 3},
                                {"#ffe16b", 3},  {"#404080", 5}, {"#00c0ff", 5}, {"#1971c2", 5},
                                {"#4ba1f1", 5},  {"lightgreen", 6}, {"teal", 6}, {"cyan", 6},
                                {"#2f9e44", 6},  {"violet", 7},  {"#ae3ec9", 7}, {"#e085f4", 7}};
    for (const mapping& m : mappings) {
        SCOPED_TRACE(m.text);
        auto color = parseColor(m.text);
        ASSERT_TRUE(color.has_value());
        EXPECT_EQ(nearestColorCode(*color), m.code);
    }
    // Five digits, a digit that is not hexadecimal and an unsupported notation each give no value,
    // so a caller can tell "not understood" from black.
    EXPECT_FALSE(parseColor("#12345").has_value());
    EXPECT_FALSE(parseColor("#gg0000").has_value());
    EXPECT_FALSE(parseColor("hsl(1,2,3)").has_value());
}

TEST(inkml_reader, warnsOfWhatMayChangeThePictureAndNotesTheRest) {
    ink_document d = parseInkml(R"(<ink>
<annotation>a note</annotation>
<traceFormat><channel name="X"/><channel name="Y"/><channel name="T"/></traceFormat>
<trace brushRef="#nobrush">1 2 3</trace>
<trace type="penUp">4 5 6</trace>
<traceView traceDataRef="#t0"/>
<trace brushRef="other.inkml#b">7 8 9</trace>
<brush><brushProperty name="tip" value="rectangle"/><brushProperty name="color" value="mauve"/></brush>
<trace type="indeterminate" continuation="middle">1 1 1</trace>
<timestamp xml:id="t"/>
<context><canvasTransform><mapping type="lookup"/></canvasTransform></context>
</ink>)",
                                "w.inkml");
    ASSERT_EQ(d.strokes.size(), 2u);
    const std::vector<std::string> warnings = {
        "w.inkml:4: brushRef \"#nobrush\" names no brush; ignored",
        "w.inkml:7: brushRef \"other.inkml#b\" is not a reference within this file (#id); ignored",
        "w.inkml:8: brush property \"tip\" ignored",
        "w.inkml:8: brush color \"mauve\" not understood; ignored",
        "w.inkml:9: trace of type \"indeterminate\" ignored",
        "w.inkml:11: canvasTransform mapping of type \"lookup\" not applied; taken as the identity",
    };
    EXPECT_EQ(d.warnings, warnings);
    const std::vector<std::string> notes = {
        "w.inkml:3: channel \"T\" not used for a picture",
        "w.inkml:5: traces of type \"penUp\" (the pen in the air) not drawn",
        "w.inkml:6: element <traceView> not used for a picture",
        "w.inkml:10: element <timestamp> not used for a picture",
    };
    EXPECT_EQ(d.notes, notes);
}

// The T channel is kept in aux1 as milliseconds after the file's earliest sample, when every
// trace has one; its units are milliseconds unless they say seconds.
TEST(inkml_reader, keepsTheTimeChannelOfEveryPoint) {
    struct time_case {
        const char* name;
        const char* text;
        bool timed;
        std::vector<std::vector<std::uint32_t>> times;
    };
    // In the first case the earliest time, 1318096, is in the second trace: 1318154 gives 58, and
    // 1318170.5 gives 74.5, rounded to 75. The start is thus known only after the last trace. In
    // seconds, 2.5 followed by two differences of 0.004 gives 0, 4 and 8 ms. In the last case one
    // trace without a T channel makes the whole document untimed.
    const std::vector<time_case> cases = {
        {"milliseconds",
         R"(<ink><traceFormat><channel name="X"/><channel name="Y"/><channel name="T" units="ms"/>
</traceFormat><trace>0 0 1318154, 1 1 1318170.5</trace><trace>5 5 1318096</trace></ink>)",
         true,
         {{58, 75}, {0}}},
        {"seconds, with differences",
         R"(<ink><traceFormat><channel name="X"/><channel name="T" units="s"/><channel name="Y"/>
</traceFormat><trace>0 2.5 0, '1 '0.004 '1, '1 '0.004 '1</trace></ink>)",
         true,
         {{0, 4, 8}}},
        {"no time channel",
         R"(<ink><trace>0 0, 1 1</trace></ink>)", false, {{0, 0}}},
        {"a trace without time",
         R"(<ink><traceFormat><channel name="X"/><channel name="Y"/><channel name="T"/>
</traceFormat><trace>0 0 5</trace><traceFormat><channel name="X"/><channel name="Y"/>
</traceFormat><trace>1 1</trace></ink>)",
         false,
         {{0}, {0}}},
    };
    for (const time_case& c : cases) {
        const ink_document d = parseInkml(c.text, "t.inkml");
        EXPECT_EQ(d.timed, c.timed) << c.name;
        ASSERT_EQ(d.strokes.size(), c.times.size()) << c.name;
        for (std::size_t s = 0; s < c.times.size(); ++s) {
            std::vector<std::uint32_t> times;
            for (const ink_point& p : d.strokes[s]->points()->points()) {
                times.push_back(p.aux1);
            }
            EXPECT_EQ(times, c.times[s]) << c.name << ", trace " << s;
        }
    }
}

// A zigzag, to be mapped by a canvasTransform or written already mapped.
const double zigzag[][2] = {{0, 0}, {10, 5}, {20, -3.5}, {-7, 12}};

// Writes the zigzag as the text of a trace, each point passed through `map` first. An identity map
// gives the plain coordinates.
std::string traceOf(const std::function<void(double&, double&)>& map) {
    std::string text;
    for (const auto& p : zigzag) {
        double x = p[0], y = p[1];
        map(x, y);
        char point[64];
        // 17 significant digits restore a double exactly, so the text adds no error of its own.
        // Two such numbers take at most 24 characters each, so with the separators they fit in 64.
        std::snprintf(point, sizeof point, "%s%.17g %.17g", text.empty() ? "" : ", ", x, y);
        text += point;
    }
    return text;
}

struct transform_case {
    const char* name;
    const char* definition;  // the canvasTransform element, xml:id "m"
    // Must do in C++ what `definition` says in XML; the two are compared with each other and not
    // with fixed numbers.
    std::function<void(double&, double&)> map;
    // How much lengths grow, as the square root of the area's growth: 1 for flips and rotations, 2
    // when both axes double.
    float widthFactor;
};

class inkml_canvas_transform : public ::testing::TestWithParam<transform_case> {};

TEST_P(inkml_canvas_transform, mapsEveryTraceOfItsContextAsIfWrittenMapped) {
    const transform_case& c = GetParam();
    const std::string identity = traceOf([](double&, double&) {});
    const std::string mapped = traceOf(c.map);
    // Gives four strokes. 0 and 1 are plain zigzags under the transform being tested, two of them
    // so that a mapping that built up from trace to trace would show. 2 is written already mapped
    // and has no context. 3 is also written mapped, under a top-level context whose affine is the
    // identity.
    const ink_document d = parseInkml(
        std::string("<ink><definitions>") + c.definition +
            R"(<brush xml:id="b"><brushProperty name="width" value="4"/></brush>
               <context xml:id="c" canvasTransformRef="#m" brushRef="#b"/></definitions>
               <traceGroup contextRef="#c"><trace>)" +
            identity + "</trace><trace>" + identity + "</trace></traceGroup><trace>" + mapped +
            "</trace><context><canvasTransform>" +
            "<mapping type='affine'><affine>1 0 0, 0 1 0</affine></mapping></canvasTransform>" +
            "</context><trace>" + mapped + "</trace></ink>",
        "t.inkml");
    EXPECT_TRUE(d.warnings.empty()) << d.warnings.front();
    ASSERT_EQ(d.strokes.size(), 4u);
    // Stroke 2 is the reference, as no transform touches it; the others must land on its points.
    for (std::size_t stroke : {0u, 1u, 3u}) {
        SCOPED_TRACE(stroke);
        const auto transformed = pointsOf(d, stroke);
        const auto written = pointsOf(d, 2);
        ASSERT_EQ(transformed.size(), written.size());
        for (std::size_t i = 0; i < written.size(); ++i) {
            // The tolerance allows for rounding to float at different stages: the reference is
            // mapped before it is parsed, the others after.
            EXPECT_NEAR(transformed[i].x, written[i].x, 1e-4) << i;
            EXPECT_NEAR(transformed[i].y, written[i].y, 1e-4) << i;
        }
    }
    // The brush width lies in the traces' space: it is scaled with them.
    EXPECT_FLOAT_EQ(d.strokes[0]->getWidth(), 2.0f * c.widthFactor);
    // No brush is in force for stroke 2, because the one named "b" reaches only the group that
    // refers to the context.
    EXPECT_FALSE(d.strokes[2]->hasWidth());
}

INSTANTIATE_TEST_SUITE_P(
    mappings, inkml_canvas_transform,
    ::testing::Values(transform_case{"identity",
                                     R"(<canvasTransform xml:id="m"><mapping type="identity"/>
                                      </canvasTransform>)",
                                     [](double&, double&) {}, 1.0f},
                      transform_case{"flip", R"(<canvasTransform xml:id="m"><mapping type="affine">
                                  <affine>-1 0 0, 0 -1 0</affine></mapping></canvasTransform>)",
                                     [](double& x, double& y) { x = -x, y = -y; }, 1.0f},
                      transform_case{"rotation_with_offset",
                                     R"(<canvasTransform xml:id="m"><mapping type="affine"><matrix>
                          0 -1 100,
                          1 0 50,
                          0 0 1</matrix></mapping></canvasTransform>)",
                                     [](double& x, double& y) {
                                         // Both results are worked out before either is assigned,
                                         // as each needs the other's old value. (10, 5) becomes
                                         // (-5 + 100, 10 + 50) = (95, 60).
                                         const double rotatedX = -y + 100, rotatedY = x + 50;
                                         x = rotatedX, y = rotatedY;
                                     },
                                     1.0f},
                      transform_case{"flip_written_without_commas",
                                     R"(<canvasTransform xml:id="m"><mapping type="affine">
                          <affine>-1 0 0 0 -1 0</affine></mapping></canvasTransform>)",
                                     [](double& x, double& y) { x = -x, y = -y; }, 1.0f},
                      transform_case{"scale", R"(<canvasTransform xml:id="m"><mapping type="affine">
                                   2 0, 0 2</mapping></canvasTransform>)",
                                     [](double& x, double& y) { x *= 2, y *= 2; }, 2.0f},
                      // As the IAMonDo pages write it: a row per bound channel, the offset last,
                      // and a comma after the last row.
                      transform_case{"row_per_channel", R"(<canvasTransform xml:id="m">
                          <mapping type="affine"><bind source="X"/><bind source="Y"/>
                          <bind source="T"/><bind source="F"/>
                          <affine>1 0 0 0 0, 0 -1 0 0 300, 0 0 1 0 0, 0 0 0 1 0,</affine>
                          </mapping></canvasTransform>)",
                                     [](double&, double& y) { y = 300 - y; }, 1.0f},
                      transform_case{"row_per_channel_bound_y_first",
                                     R"(<canvasTransform xml:id="m"><mapping type="affine">
                          <bind source="Y"/><bind source="X"/>
                          <affine>2 0 10, 0 3 0</affine></mapping></canvasTransform>)",
                                     [](double& x, double& y) {
                                         // Rows and columns follow the order of the bind elements,
                                         // so with Y first the row 2 0 10 means y' = 2y + 10 and 0
                                         // 3 0 means x' = 3x: (10, 5) becomes (30, 20). The width
                                         // factor is the square root of 3 x 2, about 2.449.
                                         const double mappedX = 3 * x, mappedY = 2 * y + 10;
                                         x = mappedX, y = mappedY;
                                     },
                                     2.4494898f}),
    [](const auto& info) { return std::string(info.param.name); });

// A mapping that all but flattens the plane, or mixes time into the coordinates, is applied as
// far as it can be and said.
TEST(inkml_reader, mappingsThatLoseThePictureAreWarned) {
    // The second axis is scaled by 1e-10, so distinct heights all but coincide. The file is still
    // read, with one warning that names the mapping's line.
    const ink_document flat = parseInkml(R"(<ink><context><canvasTransform>
        <mapping type="affine"><affine>1 0 0, 0 0.0000000001 0</affine></mapping>
        </canvasTransform></context><trace>1 1, 2 2</trace></ink>)",
                                         "f.inkml");
    ASSERT_EQ(flat.warnings.size(), 1u);
    EXPECT_EQ(flat.warnings[0].rfind("f.inkml:2: canvasTransform nearly flattens the plane", 0), 0u)
        << flat.warnings[0];
    const ink_document timed = parseInkml(R"(<ink><context><canvasTransform>
        <mapping type="affine"><bind source="X"/><bind source="Y"/><bind source="T"/>
        <affine>1 0 0.5 0, 0 1 0 0, 0 0 1 0</affine></mapping></canvasTransform></context>
        <trace>1 1, 2 2</trace></ink>)",
                                          "t.inkml");
    ASSERT_EQ(timed.warnings.size(), 1u);
    EXPECT_NE(timed.warnings[0].find("also take other channels"), std::string::npos);
    // The X row also asks for 0.5 times T, but these points have no T. That term is left out, and
    // x stays 2.
    EXPECT_EQ(timed.strokes[0]->points()->points()[1].x, 2.0f);
    // A well-conditioned mapping, however large, says nothing.
    EXPECT_TRUE(parseInkml(R"(<ink><context><canvasTransform><mapping type="affine">
        <affine>1000 0 0, 0 1000 0</affine></mapping></canvasTransform></context>
        <trace>1 1</trace></ink>)",
                           "l.inkml")
                    .warnings.empty());
}

TEST(inkml_reader, brushWidthUnitsAreConvertedToTheCoordinates) {
    struct units_case {
        const char* name;
        const char* channelUnits;  // the X channel's units attribute
        const char* source;        // an ink source's channel properties, or nothing
        const char* widthUnits;
        float halfWidth;
        bool warned;
    };
    // The brush width is 2, so its half is 1 before conversion. On centimetre coordinates 1 mm is
    // 0.1; an inch is 2540 himetric units of 0.01 mm; at 1000 units per cm, 1 mm is 100. When
    // either side has no known length the number is used as it stands, with a warning.
    const units_case cases[] = {
        {"same units", "mm", "", "mm", 1.0f, false},
        {"no width units", "cm", "", "", 1.0f, false},
        {"mm onto cm", "cm", "", "mm", 0.1f, false},
        {"in onto himetric", "himetric", "", "in", 2540.0f, false},
        {"resolution of an ink source", "dev",
         R"(<channelProperties><channelProperty channel="X" name="resolution" value="1000"
              units="1/cm"/></channelProperties>)",
         "mm", 100.0f, false},
        {"no length to convert to", "dev", "", "mm", 1.0f, true},
        {"not a length", "mm", "", "furlongs", 1.0f, true},
    };
    for (const units_case& c : cases) {
        SCOPED_TRACE(c.name);
        // The trace reaches both the channel units and the brush through context "c"; without that
        // link the two units would not meet.
        const std::string text =
            std::string(R"(<ink><definitions><inkSource xml:id="s"><traceFormat>
              <channel name="X" units=")") +
            c.channelUnits + R"("/><channel name="Y" units=")" + c.channelUnits +
            R"("/></traceFormat>)" + c.source + R"(</inkSource>
              <brush xml:id="b"><brushProperty name="width" value="2" units=")" +
            c.widthUnits + R"("/></brush>
              <context xml:id="c" inkSourceRef="#s" brushRef="#b"/></definitions>
              <trace contextRef="#c">1 2, 3 4</trace></ink>)";
        ink_document d = parseInkml(text, "u.inkml");
        ASSERT_EQ(d.strokes.size(), 1u);
        EXPECT_FLOAT_EQ(d.strokes[0]->getWidth(), c.halfWidth);
        // Comparing the count also catches a second warning for the same brush.
        EXPECT_EQ(d.warnings.size(), c.warned ? 1u : 0u);
    }
}

TEST(inkml_reader, faultsNameTheFileAndTheLine) {
    struct fault {
        const char* document;
        const char* expected;
    };
    const fault faults[] = {
        {"<ink><trace>1 2,\n3 4 5</trace></ink>",
         "t.inkml:2: trace 1: point 2 has more than the 2 values of its trace format"},
        {"<ink>\n<traceFormat><channel name='X'/><channel name='Y'/><channel name='F'/>"
         "</traceFormat>\n<trace>1 2 3, 4 5</trace></ink>",
         "t.inkml:3: trace 1: point 2 has 2 values, expected 3"},
        {"<ink><trace>1 2</trace><trace>\n\n1 NaN</trace></ink>",
         "t.inkml:3: trace 2: expected a number for channel Y in point 1"},
        {"<ink><trace>1 inf</trace></ink>", "t.inkml:1: trace 1: expected a number"},
        {"<ink><trace>1 1e400</trace></ink>", "t.inkml:1: trace 1: number out of range"},
        {"<ink><trace>1 2e7</trace></ink>",
         "t.inkml:1: trace 1: value of channel Y out of range in point 1"},
        {"<ink><trace>'1 2</trace></ink>",
         "t.inkml:1: trace 1: a difference without an earlier value"},
        {"<ink><trace>1 2,</trace></ink>", "t.inkml:1: trace 1: a comma not followed by a point"},
        {"<ink><trace>1 2</trace>\n<trace>1 2</ink>", "t.inkml:2:"},
        {"<svg/>", "t.inkml:1: expected an <ink> element at the top, found <svg>"},
        {"<ink><context><canvasTransform><mapping type='affine'>1e6 0, 0 1e6</mapping>"
         "</canvasTransform></context><trace>1 1, 100 100</trace></ink>",
         "t.inkml:1: trace 1: a point lies beyond 1e7 once its canvasTransform is applied"},
        {"", "t.inkml:1:1: not valid XML"},
    };
    for (const fault& f : faults) {
        SCOPED_TRACE(f.document);
        try {
            parseInkml(f.document, "t.inkml");
            ADD_FAILURE() << "accepted";
        } catch (const ink_file_error& error) {
            // Only the start of the message is compared, so entries such as "t.inkml:2:" fix the
            // place and leave the XML parser's wording open.
            EXPECT_EQ(std::string(error.what()).rfind(f.expected, 0), 0u) << error.what();
        }
    }
}

TEST(inkml_reader, referenceCyclesAndDeepGroupsEnd) {
    // Brushes a and b refer to each other and context c to itself. Following the references has to
    // stop, yet the width of 6 given by brush a must still count, giving a half width of 3. The
    // cycle is worth a warning, not a refusal.
    ink_document d = parseInkml(R"(<ink><definitions>
        <brush xml:id="a" brushRef="#b"><brushProperty name="width" value="6"/></brush>
        <brush xml:id="b" brushRef="#a"/>
        <context xml:id="c" contextRef="#c"/></definitions>
        <trace brushRef="#a" contextRef="#c">1 1</trace></ink>)",
                                "c.inkml");
    ASSERT_EQ(d.strokes.size(), 1u);
    EXPECT_EQ(d.strokes[0]->getWidth(), 3.0f);
    EXPECT_FALSE(d.warnings.empty());

    // 100000 groups, none of them closed. The accepted outcome is an ink_file_error; recursion
    // without a depth limit could overflow the stack, which would end the test program instead of
    // throwing.
    std::string deep = "<ink>";
    for (int i = 0; i < 100000; ++i) {
        deep += "<traceGroup>";
    }
    EXPECT_THROW(parseInkml(deep, "d.inkml"), ink_file_error);
}

// Many traces that share a context with many children, each with a warning of its own: the
// context is read once and each warning's line found without counting from the start, so the
// file is read in one pass rather than once per trace.
TEST(inkml_reader, sharedDefinitionsAndManyWarningsAreReadOnce) {
    // Looking at the context's children again for each trace would take about 100000 x 100000
    // visits, so a reader that did so would show up as a test that hardly ends.
    constexpr int count = 100000;
    std::string text = "<ink>\n<definitions><context xml:id=\"c\">";
    for (int i = 0; i < count; ++i) {
        text += "<brush/>";
    }
    // The width comes after all the empty brushes, so it is found only if the whole context has
    // been read.
    text += "<brush><brushProperty name=\"width\" value=\"4\"/></brush></context></definitions>\n";
    for (int i = 0; i < count; ++i) {
        // Each trace names a different missing brush, so no two warnings are alike. The unknown
        // reference is ignored, and the pen from the context still applies.
        text += "<trace contextRef=\"#c\" brushRef=\"#b" + std::to_string(i) + "\">1 2</trace>\n";
    }
    text += "</ink>\n";
    ink_document d = parseInkml(text, "m.inkml");
    ASSERT_EQ(d.strokes.size(), std::size_t{count});
    // Half of the context's width of 4, checked on the last trace.
    EXPECT_EQ(d.strokes.back()->getWidth(), 2.0f);
    ASSERT_EQ(d.warnings.size(), std::size_t{count});
    EXPECT_EQ(d.warnings.front(), "m.inkml:3: brushRef \"#b0\" names no brush; ignored");
    EXPECT_EQ(d.warnings.back(), "m.inkml:" + std::to_string(count + 2) + ": brushRef \"#b" +
                                     std::to_string(count - 1) + "\" names no brush; ignored");
}

}  // namespace
}  // namespace zarn::ink::host
