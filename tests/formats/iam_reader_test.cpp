/*
 * Checks how whiteboard session XML becomes an ink document: strokes with ids and colour codes,
 * point times, and the warnings, notes and faults reported on the way. Some tests go through
 * readInk, which has to pick the reader from the root element, and others call parseIamInk
 * directly to look at one behaviour. The last test covers xmlRootName, which finds that root
 * element. Expected messages carry line numbers counted within the string literals, so adding or
 * removing a line in a literal shifts them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/formats/format_registry.h"
#include "host/formats/format_sniff.h"
#include "host/formats/iam_reader.h"
#include "host/ink_document.h"

namespace zarn::ink::host {
namespace {

// A whiteboard session as the data set writes it, cut down to two short strokes.
constexpr const char* session = R"(<?xml version="1.0" encoding="ISO-8859-1"?>
<WhiteboardCaptureSession>
  <WhiteboardDescription>
    <SensorLocation corner="top_left"/>
    <DiagonallyOppositeCoords x="6512" y="1376"/>
  </WhiteboardDescription>
  <StrokeSet>
    <Stroke colour="black" start_time="769.05" end_time="769.64">
      <Point x="1073" y="1058" time="769.05"/>
      <Point x="1072" y="1085" time="769.07"/>
      <Point x="1074.5" y="1115" time="769.08"/>
    </Stroke>
    <Stroke colour="#0000ff" start_time="770.1" end_time="770.2">
      <Point x="1200" y="1000" time="770.1"/>
    </Stroke>
  </StrokeSet>
</WhiteboardCaptureSession>
)";

TEST(iam_reader, readsEveryStrokeOfTheSession) {
    // Read by its root element, whatever the file is called.
    const ink_document d = readInk(session, "a01-000u-01.xml");
    ASSERT_EQ(d.strokes.size(), 2u);
    const auto& first = d.strokes[0]->points()->points();
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].x, 1073.0f);
    EXPECT_EQ(first[0].y, 1058.0f);
    EXPECT_EQ(first[2].x, 1074.5f);
    // The points carry no pressure, so full pressure is filled in.
    EXPECT_EQ(first[2].pressure, 1.0f);
    // Ids are the strokes' positions, counted from 0; the colours black and #0000ff arrive as
    // codes 1 and 5.
    EXPECT_EQ(d.strokes[0]->getId(), 0u);
    EXPECT_EQ(d.strokes[0]->getColor(), 1u);
    EXPECT_EQ(d.strokes[1]->getId(), 1u);
    EXPECT_EQ(d.strokes[1]->getColor(), 5u);
    EXPECT_FALSE(d.strokes[0]->hasWidth());  // drawn with a tool's pen
    EXPECT_FALSE(d.canvas.given);
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(d.warnings.empty()) << d.warnings.front();
    const std::vector<std::string> notes = {
        "a01-000u-01.xml:3: <WhiteboardDescription> not used for a picture",
        "a01-000u-01.xml:9: point times not used for a picture",
    };
    EXPECT_EQ(d.notes, notes);
}

// Point times (seconds) are kept in aux1 as milliseconds after the session's earliest point.
TEST(iam_reader, keepsThePointTimes) {
    const ink_document d = readInk(session, "a01-000u-01.xml");
    EXPECT_TRUE(d.timed);
    std::vector<std::uint32_t> times;
    for (const auto& stroke : d.strokes) {
        for (const ink_point& p : stroke->points()->points()) {
            times.push_back(p.aux1);
        }
    }
    // Counted from 769.05 s across both strokes: 769.07 gives 20, 769.08 gives 30, and the second
    // stroke's 770.1 gives 1050. The zero point is not reset for each stroke.
    EXPECT_EQ(times, (std::vector<std::uint32_t>{0, 20, 30, 1050}));

    // One point without a time is enough to make the whole document untimed, since a partial set
    // of times could not be ordered.
    const ink_document untimed = parseIamInk(R"(<WhiteboardCaptureSession><StrokeSet>
<Stroke><Point x="1" y="2" time="1.5"/><Point x="2" y="2"/></Stroke></StrokeSet>
</WhiteboardCaptureSession>)",
                                             "w.xml");
    EXPECT_FALSE(untimed.timed);
    EXPECT_EQ(untimed.strokes[0]->points()->points()[0].aux1, 0u);
}

// Unknown elements and an unknown colour cost a warning, not the stroke: it is kept and drawn with
// code 1. The warnings are compared as a whole list, so their document order matters too.
TEST(iam_reader, warnsOfWhatItCannotUse) {
    const ink_document d = parseIamInk(R"(<WhiteboardCaptureSession><Extra/>
<StrokeSet><Stroke colour="chartreuse"><Point x="1" y="2"/><Pen/></Stroke><Gap/></StrokeSet>
</WhiteboardCaptureSession>)",
                                       "w.xml");
    ASSERT_EQ(d.strokes.size(), 1u);
    EXPECT_EQ(d.strokes[0]->getColor(), 1u);
    const std::vector<std::string> warnings = {
        "w.xml:1: element <Extra> ignored",
        "w.xml:2: stroke colour \"chartreuse\" not understood; drawn black",
        "w.xml:2: element <Pen> ignored",
        "w.xml:2: element <Gap> ignored",
    };
    EXPECT_EQ(d.warnings, warnings);
}

TEST(iam_reader, faultsNameTheFileAndTheLine) {
    struct fault {
        const char* name;
        const char* document;
        const char* expected;
    };
    // In the cut-off case column 38 is where the unclosed <Stroke> opens (26 + 11 characters come
    // before it), not where the input ends. Strokes in messages count from 1, unlike their ids.
    const fault faults[] = {
        {"cut off", "<WhiteboardCaptureSession><StrokeSet><Stroke>\n<Point x='1'/>",
         "f.xml:1:38: not valid XML: <Stroke> is not closed"},
        {"missing y",
         "<WhiteboardCaptureSession><StrokeSet><Stroke>\n<Point x='1'/></Stroke></StrokeSet>"
         "</WhiteboardCaptureSession>",
         "f.xml:2: stroke 1: a <Point> without a number in y"},
        {"not a number",
         "<WhiteboardCaptureSession><StrokeSet><Stroke><Point x='1' y='2'/></Stroke>\n<Stroke>"
         "<Point x='a' y='2'/></Stroke></StrokeSet></WhiteboardCaptureSession>",
         "f.xml:2: stroke 2: a <Point> without a number in x"},
        {"out of range",
         "<WhiteboardCaptureSession><StrokeSet><Stroke><Point x='1' y='2e8'/></Stroke>"
         "</StrokeSet></WhiteboardCaptureSession>",
         "f.xml:1: stroke 1: y out of range"},
        {"another root", "<Session/>",
         "f.xml:1: expected a <WhiteboardCaptureSession> element at the top, found <Session>"},
    };
    for (const fault& f : faults) {
        SCOPED_TRACE(f.name);
        try {
            parseIamInk(f.document, "f.xml");
            ADD_FAILURE() << "accepted";
        } catch (const ink_file_error& error) {
            // rfind with position 0 matches only at the start of the message, so wording after the
            // expected part may vary.
            EXPECT_EQ(std::string(error.what()).rfind(f.expected, 0), 0u) << error.what();
        }
    }
}

TEST(xml_ink, theRootElementIsFoundPastDeclarationsAndComments) {
    struct root_case {
        const char* text;
        const char* root;
    };
    // A tag inside a comment must not be taken for the root, and the quoted '>' in the entity must
    // not end the DOCTYPE. A namespace prefix stays in the name, and text with no element gives an
    // empty name.
    const root_case cases[] = {
        {"<ink/>", "ink"},
        {"<?xml version='1.0'?>\n<!-- <ink> -->\n<WhiteboardCaptureSession>",
         "WhiteboardCaptureSession"},
        {"<!DOCTYPE x [<!ENTITY a '>'>]><inkml:ink xmlns:inkml='u'>", "inkml:ink"},
        {"<?xml version='1.0'?>", ""},
        {"<!-- unterminated", ""},
        {"", ""},
    };
    for (const root_case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(xmlRootName(c.text), c.root);
    }
    // A bare <ink> root is enough for readInk to choose the InkML reader.
    EXPECT_EQ(readInk("<ink><trace>1 2</trace></ink>", "i.inkml").strokes.size(), 1u);
}

}  // namespace
}  // namespace zarn::ink::host
