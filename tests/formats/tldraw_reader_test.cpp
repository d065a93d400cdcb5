/*
 * Tests the reading of tldraw files through readInkParts and readInk, judged by the strokes,
 * labels, warnings and error messages that come out. Small helpers paste record text into a JSON
 * file whose schema gives the version of its draw shapes, and that version decides which encoding
 * of points the reader expects. Other helpers pack floats into bytes and then into base64, so the
 * expected coordinates can be worked out by hand from the packed values. Widths are compared as
 * they are drawn, and refusals by their whole message, including the path into the JSON.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "host/formats/format_registry.h"
#include "host/formats/stroke_widths.h"

namespace zarn::ink::host {
namespace {

// A file of schema version 2 with its draw shapes of `drawVersion`, and these records.
std::string tldrawFile(int drawVersion, const std::string& records) {
    // The records go in as they stand, so the caller puts commas between them and none after the
    // last; an empty text gives an empty array. The store and highlight versions stay fixed, which
    // leaves the draw version as the one a test varies.
    return R"({"tldrawFileFormatVersion": 1, "schema": {"schemaVersion": 2, "sequences": {
        "com.tldraw.store": 4, "com.tldraw.shape.draw": )" +
           std::to_string(drawVersion) + R"(, "com.tldraw.shape.highlight": 1}},
        "records": [)" +
           records + "]}";
}

// The page listed first has the later index, so a reader that kept the order of the file would
// fail on the labels. The trailing comma lets the shapes follow directly.
const std::string pages = R"(
    {"id": "page:b", "typeName": "page", "name": "Second", "index": "a2"},
    {"id": "page:a", "typeName": "page", "name": "First", "index": "a1"},)";

// A pen stroke in a group turned a quarter turn, and a mouse stroke, on the first page; a
// highlight and a rectangle on the second.
const std::string shapes = R"(
    {"id": "shape:g", "typeName": "shape", "type": "group", "parentId": "page:a",
     "x": 100, "y": 0, "rotation": 1.5707963267948966, "props": {}},
    {"id": "shape:pen", "typeName": "shape", "type": "draw", "parentId": "shape:g",
     "x": 10, "y": 0, "rotation": 0, "opacity": 1,
     "props": {"color": "blue", "size": "m", "isPen": true, "scale": 2,
               "segments": [{"type": "free", "points": [{"x": 0, "y": 0, "z": 0},
                                                       {"x": 5, "y": 0, "z": 1}]}]}},
    {"id": "shape:mouse", "typeName": "shape", "type": "draw", "parentId": "page:a",
     "x": 0, "y": 0, "rotation": 0, "opacity": 0.5,
     "props": {"color": "red", "size": "s", "isPen": false,
               "segments": [{"type": "free", "points": [{"x": 1, "y": 2, "z": 0.9},
                                                       {"x": 3, "y": 4, "z": 0.1}]},
                            {"type": "straight", "points": [{"x": 3, "y": 4}, {"x": 9, "y": 4}]}]}},
    {"id": "shape:white", "typeName": "shape", "type": "draw", "parentId": "page:a",
     "x": 0, "y": 0, "props": {"color": "white", "size": "m",
               "segments": [{"type": "free", "points": [{"x": 1, "y": 1, "z": 0.5}]}]}},
    {"id": "shape:marker", "typeName": "shape", "type": "highlight", "parentId": "page:b",
     "x": 0, "y": 0, "props": {"color": "yellow", "size": "s",
               "segments": [{"type": "free", "points": [{"x": 0, "y": 0, "z": 0.5},
                                                       {"x": 50, "y": 0, "z": 0.5}]}]}},
    {"id": "shape:box", "typeName": "shape", "type": "geo", "parentId": "page:b",
     "x": 0, "y": 0, "props": {"w": 10, "h": 10}})";

// Comparing the product, not width and pressure apart, leaves the reader free to divide a half
// width between the two. A pressure under the floor counts as the floor.
float drawnHalfWidth(const ink_stroke& stroke, std::size_t point) {
    return stroke.width() * std::max(stroke.points()->points()[point].pressure, pressureFloor);
}

TEST(tldraw_reader, readsDrawShapesPlacedOnTheirPages) {
    const ink_file file = readInkParts(tldrawFile(2, pages + shapes), "board.tldr");
    EXPECT_EQ(file.format, "tldraw");
    EXPECT_EQ(file.kind, part_kind::page);
    // The ASSERT ends the test on a wrong count, so the indexing below cannot run past the end.
    ASSERT_EQ(file.parts.size(), 2u);
    EXPECT_EQ(file.parts[0].label, "First");  // pages in their index order
    const ink_document& first = file.parts[0].document;
    ASSERT_EQ(first.strokes.size(), 3u);  // the pen's segment, the mouse's two; not white
    // The pen: moved by 10 in its group, which is turned a quarter and moved by 100.
    const auto& pen = first.strokes[0]->points()->points();
    // The first point (0, 0) lies at (10, 0) in the group; the quarter turn takes that to (0, 10)
    // and the group's own position to (100, 10). The second, (5, 0), goes by way of (15, 0) and
    // (0, 15) to (100, 15). The comparison needs a tolerance because the cosine of a rounded
    // quarter turn is not exactly 0.
    EXPECT_NEAR(pen[0].x, 100.0f, 1e-4f);
    EXPECT_NEAR(pen[0].y, 10.0f, 1e-4f);
    EXPECT_NEAR(pen[1].x, 100.0f, 1e-4f);
    EXPECT_NEAR(pen[1].y, 15.0f, 1e-4f);
    // Size m (3.5) at scale 2, thinned by pressure as tldraw thins a pen.
    EXPECT_FLOAT_EQ(drawnHalfWidth(*first.strokes[0], 0), 7.0f * 0.175f);
    // The pressure comes out as 0.5 + 0.65 * (z - 0.5): z 0 gives 0.175 and z 1 gives 0.825, each
    // taken of 3.5 * 2 = 7.
    EXPECT_FLOAT_EQ(drawnHalfWidth(*first.strokes[0], 1), 7.0f * 0.825f);
    EXPECT_EQ(first.strokes[0]->getColor(), 5u);
    // The mouse had no pressure: constant width whatever z says; half opaque: the highlighter.
    EXPECT_EQ(first.strokes[1]->getWidth(), 1.0f);
    EXPECT_EQ(first.strokes[1]->points()->points()[0].pressure, 1.0f);
    EXPECT_EQ(first.strokes[1]->getColor(), 2u);
    EXPECT_TRUE(first.strokes[1]->isHighlighter());
    // The straight segment is a stroke of its own and not a continuation of the free one, so its
    // second point is the one at x 9.
    EXPECT_EQ(first.strokes[2]->points()->points()[1].x, 9.0f);
    // Ink that the page would hide is reported as a note, while the unsupported shape on the
    // second page is reported as a warning.
    EXPECT_EQ(first.notes.size(), 1u);  // the white shape

    const ink_document& second = file.parts[1].document;
    ASSERT_EQ(second.strokes.size(), 1u);
    EXPECT_TRUE(second.strokes[0]->isHighlighter());
    EXPECT_EQ(second.strokes[0]->getColor(), 3u);
    const std::vector<std::string> warnings = {
        "board.tldr:/records: 1 shape other than draw and highlight skipped (geo): only freehand "
        "drawing is ink"};
    EXPECT_EQ(second.warnings, warnings);
}

// Half-precision bits of small values that it holds exactly.
std::uint16_t half(float value) {
    // memcpy reads the bits of the float without breaking the aliasing rules, as a pointer cast
    // would.
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // Zero has an exponent field of 0, which the change of bias below would wrap around; only its
    // sign has to move, from bit 31 to bit 15.
    if (value == 0.0f) {
        return static_cast<std::uint16_t>(bits >> 16);
    }
    // The exponent changes from a bias of 127 to one of 15, and the top 10 of the 23 fraction bits
    // are kept. So 1.5 becomes 0x3E00 and -2 becomes 0xC000. Nothing is rounded or checked: a
    // value must have an exponent from -14 to 15 and no fraction bits below the top 10.
    const std::uint32_t sign = bits >> 31, exponent = (bits >> 23) & 0xFF;
    return static_cast<std::uint16_t>(sign << 15 | (exponent - 127 + 15) << 10 |
                                      (bits >> 13 & 0x3FF));
}

std::string base64(const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Three bytes fill 24 bits, with zeros for those past the end, and are cut into four
        // groups of 6. A last group of one byte gives two digits and two padding signs, so the
        // byte 0x01 becomes AQ==; one of two bytes gives three digits and one sign.
        const std::uint32_t b = bytes[i] << 16 | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0) |
                                (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        out += digits[b >> 18 & 63];
        out += digits[b >> 12 & 63];
        out += i + 1 < bytes.size() ? digits[b >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? digits[b & 63] : '=';
    }
    return out;
}

TEST(tldraw_reader, readsPointsEncodedAsBase64) {
    std::vector<std::uint8_t> bytes;
    // Two points of x, y and z, each value a half float with its low byte first, which makes 12
    // bytes.
    for (float v : {1.5f, -2.0f, 0.25f, 640.0f, 12.5f, 1.0f}) {
        const std::uint16_t h = half(v);
        bytes.push_back(static_cast<std::uint8_t>(h & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(h >> 8));
    }
    const std::string record = R"({"id": "shape:s", "typeName": "shape", "type": "draw",
        "parentId": "page:page", "x": 0, "y": 0, "props": {"color": "black", "size": "xl",
        "isPen": true, "scale": 1, "scaleX": 2, "scaleY": 1,
        "segments": [{"type": "free", "points": ")" +
                               base64(bytes) + R"("}]}})";
    // The text holds no page record, yet the shape that names page:page as its parent must still
    // be read.
    const ink_document d = readInk(tldrawFile(3, record), "new.tldr");
    ASSERT_EQ(d.strokes.size(), 1u);
    const auto& points = d.strokes[0]->points()->points();
    ASSERT_EQ(points.size(), 2u);
    // The halves hold these values exactly and doubling loses nothing, so the coordinates are
    // compared for equality: 1.5 * 2 = 3 and 640 * 2 = 1280, with y left alone by a scaleY of 1.
    EXPECT_EQ(points[0].x, 3.0f);  // scaleX 2
    EXPECT_EQ(points[0].y, -2.0f);
    EXPECT_EQ(points[1].x, 1280.0f);
    EXPECT_EQ(points[1].y, 12.5f);
    EXPECT_FLOAT_EQ(drawnHalfWidth(*d.strokes[0], 0), 10.0f * (0.5f - 0.65f * 0.25f));
    EXPECT_FLOAT_EQ(drawnHalfWidth(*d.strokes[0], 1), 10.0f * 0.825f);
}

// A draw shape of one segment holding `segment`'s keys, at the origin of the page.
std::string drawShape(const std::string& segment, bool pen) {
    // The keys land after "type", so they need commas between them and none at the end. With a
    // scale of 1, the tip stays at the 3.5 of size m.
    return R"({"id": "shape:s", "typeName": "shape", "type": "draw", "parentId": "page:page",
        "x": 0, "y": 0, "props": {"color": "black", "size": "m", "isPen": )" +
           std::string(pen ? "true" : "false") + R"(, "scale": 1, "scaleX": 1, "scaleY": 1,
        "segments": [{"type": "free", )" +
           segment + "}]}}";
}

void appendFloat(std::vector<std::uint8_t>& bytes, float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // Shifting puts the low byte first whatever the byte order of the machine that runs the test.
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
}

void appendHalf(std::vector<std::uint8_t>& bytes, float value) {
    const std::uint16_t h = half(value);
    bytes.push_back(static_cast<std::uint8_t>(h & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(h >> 8));
}

struct expected_point {
    float x, y, halfWidth;
};

// Each encoding of "path" that tldraw has written, read as the draw shape's version says:
// float16 steps from a float32 point (versions 3 to 5, with or without pressure) and predicted
// residuals on a grid of 1/100 (version 6).
TEST(tldraw_reader, readsEachEncodingOfPaths) {
    std::vector<std::uint8_t> deltas3, deltas2;
    // The first point is written in full as three float32 values, 12 bytes, and each later one as
    // three float16 steps from the point before it. The steps 2.5 and then -1 take x from 100.25
    // to 102.75 and 101.75, and z runs 0.25, 0.75, 1.
    appendFloat(deltas3, 100.25f);
    appendFloat(deltas3, -40.0f);
    appendFloat(deltas3, 0.25f);
    for (float v : {2.5f, 0.5f, 0.5f, -1.0f, 4.0f, 0.25f}) {
        appendHalf(deltas3, v);
    }
    // Without z, a point has two values: 7 - 3 = 4 and 8 + 0.125 = 8.125.
    appendFloat(deltas2, 7.0f);
    appendFloat(deltas2, 8.0f);
    for (float v : {-3.0f, 0.125f}) {
        appendHalf(deltas2, v);
    }
    const float m = 3.5f;  // size m's tip
    struct encoding {
        int drawVersion;
        std::string segment;
        bool pen;
        std::vector<expected_point> points;
    };
    // The residuals of version 6 fit a prediction that repeats the last step, starting from zero.
    // For x, 0 is followed by a residual of 100, which is 1.00; the next prediction is 1 + 1 = 2,
    // so its residual is 0. For z, 0.5 after an assumed 0 predicts 1.0, and -50 brings that back
    // to 0.5.
    const encoding encodings[] = {
        // Pressure from z, each step added to the point before.
        {4,
         R"("path": ")" + base64(deltas3) + R"(")",
         true,
         {{100.25f, -40.0f, m * (0.5f - 0.65f * 0.25f)},
          {102.75f, -39.5f, m * (0.5f + 0.65f * 0.25f)},
          {101.75f, -35.5f, m * (0.5f + 0.65f * 0.5f)}}},
        // Two values a point: no pressure, drawn at the tip's width.
        {5,
         R"("dim": 2, "path": ")" + base64(deltas2) + R"(")",
         false,
         {{7.0f, 8.0f, m / 2}, {4.0f, 8.125f, m / 2}}},
        // x: 0, +1, +1 (residuals 0, 100, 0); y: 0, -0.01, -0.02 (0, -1, 0).
        {6,
         R"("dim": 2, "path": "AAoGBAA")",
         false,
         {{0.0f, 0.0f, m / 2}, {1.0f, -0.01f, m / 2}, {2.0f, -0.02f, m / 2}}},
        // z 0.5 at both points (residuals 50, then -50).
        {6, R"("path": "AAkDAAjD")", true, {{0.0f, 0.0f, m / 2}, {0.0f, 0.0f, m / 2}}},
    };
    for (const encoding& e : encodings) {
        // Names the encoding in each failure message, since all rows share the checks below.
        SCOPED_TRACE(e.segment);
        const ink_document d =
            readInk(tldrawFile(e.drawVersion, drawShape(e.segment, e.pen)), "paths.tldr");
        ASSERT_EQ(d.strokes.size(), 1u);
        const auto& points = d.strokes[0]->points()->points();
        // The counts must agree before the loop, which indexes the expected points by the
        // positions of the read ones.
        ASSERT_EQ(points.size(), e.points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_FLOAT_EQ(points[i].x, e.points[i].x);
            EXPECT_FLOAT_EQ(points[i].y, e.points[i].y);
            EXPECT_FLOAT_EQ(drawnHalfWidth(*d.strokes[0], i), e.points[i].halfWidth);
        }
    }
}

TEST(tldraw_reader, refusesSchemasItDoesNotKnow) {
    struct refusal {
        std::string text;
        std::string message;
    };
    // The first row has no records, so the version of the schema alone has to cause the refusal.
    // In the rows with a shape, the path in the message counts records, segments and points from
    // 0.
    const refusal refusals[] = {
        {tldrawFile(7, ""),
         "x.tldr:/schema: a tldraw file whose draw shapes are of version 7, of a schema not read "
         "here (versions up to 6 are)"},
        {R"({"tldrawFileFormatVersion": 2, "records": []})",
         "x.tldr:/tldrawFileFormatVersion: a tldraw file of a format version other than 1, which "
         "is the one read"},
        {tldrawFile(2, R"({"id": "shape:s", "typeName": "shape", "type": "draw",
            "parentId": "page:page", "props": {"segments": [{"points": "AAAA"}]}})"),
         "x.tldr:/records/0/props/segments/0/points: points written as text in a file whose "
         "schema says they are objects"},
        // A path ending inside a point, a step that is not a whole float16, an unknown dimension.
        {tldrawFile(6, drawShape(R"("path": "AAoGA")", false)),
         "x.tldr:/records/0/props/segments/0/path: not a path of predicted points within 1e7"},
        {tldrawFile(4, drawShape(R"("path": "AAAAAAAAAAAAAAAAAAA=")", false)),
         "x.tldr:/records/0/props/segments/0/path: not base64 of a float32 point and float16 "
         "steps"},
        {tldrawFile(5, drawShape(R"("dim": 4, "path": "")", false)),
         "x.tldr:/records/0/props/segments/0/dim: expected a dimension of 2 or 3"},
    };
    for (const refusal& r : refusals) {
        try {
            readInk(r.text, "x.tldr");
            // Reached only when nothing was thrown. It records a failure without ending the test,
            // so the remaining rows still run.
            ADD_FAILURE() << "accepted " << r.text;
        } catch (const ink_file_error& error) {
            EXPECT_EQ(std::string(error.what()), r.message);
        }
    }
}

}  // namespace
}  // namespace zarn::ink::host
