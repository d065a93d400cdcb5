// The tools, driven through the session with tables of events as the window hands them over
// (window pixels, a 640 x 480 window at zoom 1), without a window.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "host/formats/format_registry.h"
#include "tools/inkpad/pad_session.h"

namespace zarn::ink::inkpad {
namespace {

using kind = input_event::kind;

// Only drags that draw with the pen pass a pressure; the highlighter, eraser and selection drags
// leave the default of -1.
input_event pointer(kind what, float x, float y, double t, int button = 1, float pressure = -1) {
    input_event e;
    e.what = what;
    e.x = x;
    e.y = y;
    e.timeMs = t;
    e.button = button;
    e.pressure = pressure;
    return e;
}

input_event key(const std::string& name, bool down = true) {
    input_event e;
    e.what = kind::key;
    e.name = name;
    e.down = down;
    return e;
}

input_event command(const std::string& name, const std::string& text = {}, double number = 0) {
    input_event e;
    e.what = kind::command;
    e.name = name;
    e.text = text;
    e.number = number;
    return e;
}

input_event wheel(float x, float y, float amount, bool ctrl) {
    input_event e;
    e.what = kind::wheel;
    e.x = x;
    e.y = y;
    e.amount = amount;
    e.ctrl = ctrl;
    return e;
}

// A drag in `steps` moves over `ms` milliseconds.
std::vector<input_event> drag(float x1, float y1, float x2, float y2, int button = 1,
                              float pressure = -1, int steps = 20, double ms = 200) {
    // The clock outlives the call, so drags never share a time: one built first runs from 0 to 200
    // ms, the next from 300 to 500. The pause of 100 ms keeps the release of one apart from the
    // press of another.
    static double clock = 0;
    std::vector<input_event> events = {pointer(kind::press, x1, y1, clock, button, pressure)};
    // The press already stands at the start, so the moves begin at i = 1 and the last, with f = 1,
    // lands on the end point. From x 100 to 300 in 20 steps the moves fall at 110, 120 and so on
    // up to 300.
    for (int i = 1; i <= steps; ++i) {
        const float f = static_cast<float>(i) / static_cast<float>(steps);
        events.push_back(pointer(kind::move, x1 + (x2 - x1) * f, y1 + (y2 - y1) * f, clock + ms * f,
                                 button, pressure));
    }
    // The release repeats the place and time of the last move. A default drag is thus 22 events at
    // 21 different places, which the point count in the first case relies on.
    events.push_back(pointer(kind::release, x2, y2, clock + ms, button, pressure));
    clock += ms + 100;
    return events;
}

// Both overloads want a vector on the left and take it by value, so a chain of events grows one
// list without touching its operands. That is why a table starting with a single key or command
// wraps it in a vector first.
std::vector<input_event> operator+(std::vector<input_event> a, const std::vector<input_event>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
std::vector<input_event> operator+(std::vector<input_event> a, const input_event& b) {
    a.push_back(b);
    return a;
}

// Two horizontal pen strokes at y 100 and 200, from x 100 to 300, at the mean pressure.
std::vector<input_event> twoStrokes() {
    // The cases below count on these numbers: the width of 4 decides where the partial eraser
    // cuts, and the strokes get the ids 0 and 1 in the order they are drawn.
    return std::vector<input_event>{command("width", {}, 4)} + drag(100, 100, 300, 100, 1, 0.5f) +
           drag(100, 200, 300, 200, 1, 0.5f);
}

// The check runs once, after the last event, and gets the session itself rather than a copy, so it
// may go on to undo or save.
struct tool_case {
    const char* name;
    std::vector<input_event> events;
    std::function<void(pad_session&)> check;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// tool_case; without it a failure would print the parameter as raw bytes.
void PrintTo(const tool_case& c, std::ostream* os) {
    *os << c.name;
}

class pad_tools : public ::testing::TestWithParam<tool_case> {};

// Each case gets a session of its own, so strokes, ids, settings and undo steps start afresh and
// the tables can name exact ids and counts.
TEST_P(pad_tools, eventsLeaveThePageAndTheViewAsExpected) {
    session_options options;
    options.autosave = false;
    options.interactive = false;
    pad_session session(options, nullptr);
    // No window reports its size here, so the view is told it directly. The case of a stroke
    // leaving the window needs the right edge at 640.
    session.view().setWindow(640.0f, 480.0f, 16384.0f);
    session.start({});
    for (const input_event& e : GetParam().events) {
        session.handle(e);
    }
    GetParam().check(session);
}

// The cast is there to reach document() from a const session; nothing is changed through it. The
// index must lie below the stroke count, so the checks assert that count before they call this.
float firstX(const pad_session& s, std::size_t i) {
    return const_cast<pad_session&>(s).document().strokes()[i]->points()->points().front().x;
}
float firstY(const pad_session& s, std::size_t i) {
    return const_cast<pad_session&>(s).document().strokes()[i]->points()->points().front().y;
}
std::size_t strokeCount(pad_session& s) {
    return s.document().strokes().size();
}

// The last argument turns each case's name into the test's name, so names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    tables, pad_tools,
    ::testing::Values(
        tool_case{"penDrawsOneStrokeOfTheNominalWidth",
                  std::vector<input_event>{command("input-pipeline", {}, 0)} +
                      drag(100, 100, 300, 120, 1, 0.5f),
                  [](pad_session& s) {
                      // A failed ASSERT returns from the lambda, which keeps the indexing below
                      // from running on an empty list.
                      ASSERT_EQ(strokeCount(s), 1u);
                      const auto& stroke = *s.document().strokes()[0];
                      // The press and every move; the release adds nothing at the last place.
                      EXPECT_EQ(stroke.points()->points().size(), 21u);
                      // Mean pressure: the drawn half width is the tool's width.
                      EXPECT_FLOAT_EQ(stroke.width() * stroke.points()->points()[5].pressure,
                                      s.settings().penWidth);
                  }},
        // Through the input pipeline (the default): the points resampled, the middle at the
        // tool's width, both ends tapered narrower.
        tool_case{"penThroughThePipelineTapersTheEnds", drag(100, 100, 300, 120, 1, 0.5f),
                  [](pad_session& s) {
                      ASSERT_EQ(strokeCount(s), 1u);
                      const auto& stroke = *s.document().strokes()[0];
                      const auto& points = stroke.points()->points();
                      // The pipeline decides how many points come out, so only a lower bound is
                      // fixed; it keeps the middle point well apart from the two tapered ends.
                      ASSERT_GE(points.size(), 10u);
                      const float middle = stroke.width() * points[points.size() / 2].pressure;
                      EXPECT_NEAR(middle, s.settings().penWidth, 1e-3f);
                      EXPECT_LT(stroke.width() * points.front().pressure, middle);
                      EXPECT_LT(stroke.width() * points.back().pressure, middle);
                      EXPECT_NEAR(points.back().x, 300.0f,
                                  2.0f);  // ends where the pen lifts, filtered
                  }},
        tool_case{"aStrokeEndsWhereThePointerLeavesTheWindow", drag(500, 100, 700, 100, 1, 0.5f),
                  [](pad_session& s) {
                      // The drag moves 10 pixels at a time, so the 14th move reaches x 640 and six
                      // more go past it. They must neither lengthen the stroke nor start a second
                      // one.
                      ASSERT_EQ(strokeCount(s), 1u);
                      for (const ink_point& p : s.document().strokes()[0]->points()->points()) {
                          EXPECT_LT(p.x, 640.0f);
                      }
                  }},
        tool_case{"highlighterDrawsHighlighterStrokes",
                  std::vector<input_event>{key("h")} + drag(100, 100, 300, 100),
                  [](pad_session& s) {
                      ASSERT_EQ(strokeCount(s), 1u);
                      EXPECT_TRUE(s.document().strokes()[0]->isHighlighter());
                  }},
        tool_case{"wholeEraserTakesTheStrokeItCrosses",
                  twoStrokes() + command("tool", "eraser") + command("eraser", "whole") +
                      drag(200, 170, 200, 230),
                  [](pad_session& s) {
                      // The eraser runs down x 200 from y 170 to 230. It crosses the stroke at y
                      // 200 and stays 70 pixels clear of the one at y 100.
                      ASSERT_EQ(strokeCount(s), 1u);
                      EXPECT_EQ(firstY(s, 0), 100.0f);
                  }},
        tool_case{"partialEraserSplitsTheStroke",
                  twoStrokes() + command("tool", "eraser") + drag(200, 170, 200, 230),
                  [](pad_session& s) {
                      // One untouched stroke and two pieces of the cut one. The table sends no
                      // mode command, so this also holds the partial mode to be the default.
                      ASSERT_EQ(strokeCount(s), 3u);
                      EXPECT_EQ(firstX(s, 1), 100.0f);
                      // The pen's half width of 4 adds to the eraser's radius of 6, so the right
                      // piece starts at 200 + 10 = 210.
                      EXPECT_NEAR(firstX(s, 2), 210.0f, 0.01f);  // 6 + 4 beyond the path
                  }},
        tool_case{
            "oneEraserDragIsOneUndo",
            twoStrokes() + command("tool", "eraser") + drag(200, 60, 200, 240) + key("ctrl+z"),
            [](pad_session& s) {
                // The drag cuts both strokes, and a single undo must bring both back under their
                // old ids rather than as new strokes.
                ASSERT_EQ(strokeCount(s), 2u);
                EXPECT_EQ(s.document().strokes()[0]->getId(), 0u);
                EXPECT_EQ(s.document().strokes()[1]->getId(), 1u);
            }},
        tool_case{"eKeyTwiceSwitchesTheEraser", std::vector<input_event>{key("e"), key("e")},
                  [](pad_session& s) {
                      // The first press picks the eraser, the second changes its mode from partial
                      // to whole.
                      EXPECT_EQ(s.currentTool(), tool::eraser);
                      EXPECT_FALSE(s.settings().partialEraser);
                  }},
        tool_case{"rectangleThenDragMovesTheSelection",
                  twoStrokes() + command("tool", "select") + drag(80, 80, 320, 120) +
                      drag(200, 100, 230, 140),
                  [](pad_session& s) {
                      // The rectangle holds only the stroke at y 100. The second drag starts on
                      // that selected ink, so it moves it by (30, 40) instead of starting a new
                      // rectangle.
                      ASSERT_EQ(strokeCount(s), 2u);
                      EXPECT_EQ(firstX(s, 0), 130.0f);
                      EXPECT_EQ(firstY(s, 0), 140.0f);
                      EXPECT_EQ(firstX(s, 1), 100.0f);  // not selected
                      EXPECT_EQ(s.selection().ids(), std::set<std::uint32_t>{0});
                      // The whole drag of 20 moves is one undo step, so x goes from 130 straight
                      // back to 100.
                      s.undo();
                      EXPECT_EQ(firstX(s, 0), 100.0f);
                  }},
        tool_case{"lassoTakesWhatItEncloses",
                  twoStrokes() + command("lasso", {}, 1) + command("tool", "select") +
                      std::vector<input_event>{
                          pointer(kind::press, 60, 170, 0), pointer(kind::move, 340, 170, 10),
                          pointer(kind::move, 340, 230, 20), pointer(kind::move, 60, 230, 30),
                          pointer(kind::release, 60, 170, 40)} +
                      key("delete"),
                  [](pad_session& s) {
                      // The outline spans x 60 to 340 and y 170 to 230, so it encloses the stroke
                      // at y 200 alone, and the delete key then removes that one.
                      ASSERT_EQ(strokeCount(s), 1u);
                      EXPECT_EQ(firstY(s, 0), 100.0f);
                  }},
        tool_case{"copyAndPasteLandALittleFurtherWithNewIds",
                  twoStrokes() + key("ctrl+a") + key("ctrl+c") + key("ctrl+v") + key("ctrl+v"),
                  [](pad_session& s) {
                      // Two strokes and two pastes of two. Each paste lands 16 further than the
                      // one before, so x 100 becomes 116, then 132, at indices 2 and 4.
                      ASSERT_EQ(strokeCount(s), 6u);
                      EXPECT_EQ(firstX(s, 2), 116.0f);
                      EXPECT_EQ(firstX(s, 4), 132.0f);
                      // A set drops duplicates, so six entries mean that no paste reused an id.
                      std::set<std::uint32_t> ids;
                      for (const stroke_ptr& stroke : s.document().strokes()) {
                          ids.insert(stroke->getId());
                      }
                      EXPECT_EQ(ids.size(), 6u);
                      EXPECT_EQ(s.selection().ids().size(), 2u);  // the last paste
                  }},
        tool_case{"cutTakesTheSelectionAway",
                  twoStrokes() + command("tool", "select") + drag(80, 80, 320, 120) +
                      key("ctrl+x") + key("ctrl+v"),
                  [](pad_session& s) {
                      // The cut leaves the stroke at y 200 in first place; the paste adds the
                      // other after it, at 100 + 16 = 116.
                      ASSERT_EQ(strokeCount(s), 2u);
                      EXPECT_EQ(firstY(s, 0), 200.0f);
                      EXPECT_EQ(firstY(s, 1), 116.0f);
                  }},
        tool_case{"middleButtonAndSpaceDragPanTheViewNotThePage",
                  twoStrokes() + drag(300, 300, 250, 260, 2) + key("space") +
                      drag(300, 300, 290, 300) + key("space", false),
                  [](pad_session& s) {
                      // The middle drag shifts the view by (-50, -40) and the space drag by (-10,
                      // 0), so page point (100, 100) shows at (40, 60). A count still at 2 means
                      // that the left button drew nothing while space was held.
                      EXPECT_EQ(strokeCount(s), 2u);
                      EXPECT_EQ(s.view().toScreenX(100.0), 40.0f);
                      EXPECT_EQ(s.view().toScreenY(100.0), 60.0f);
                  }},
        tool_case{
            "wheelScrollsAndCtrlWheelZoomsAroundThePointer",
            std::vector<input_event>{wheel(100, 100, -1, false), wheel(200, 150, 7.2725f, true)},
            [](pad_session& s) {
                // After the scroll, page y 198 shows at 150, under the pointer. Doubling the zoom
                // around the window's top instead would push it to 300.
                EXPECT_NEAR(s.view().zoom(), 2.0f, 1e-3f);
                // A notch down scrolled the page up by 48 pixels; the zoom kept the
                // point under the pointer there.
                EXPECT_NEAR(s.view().toScreenY(150.0 + 48.0), 150.0f, 0.51f);
            }},
        tool_case{"escapeDropsTheSelection", twoStrokes() + key("ctrl+a") + key("escape"),
                  [](pad_session& s) { EXPECT_TRUE(s.selection().empty()); }},
        tool_case{"colourFourSavedAsInkmlComesBackAsFour",
                  std::vector<input_event>{command("color", {}, 4)} + drag(100, 100, 300, 100),
                  [](pad_session& s) {
                      // The process id in the name keeps test runs that go on at the same time
                      // from sharing a file.
                      const auto file = std::filesystem::path(::testing::TempDir()) /
                                        ("inkpad_colour4_" + std::to_string(::getpid()) + ".inkml");
                      ASSERT_TRUE(s.saveFile(file));
                      // The colour is read back from the file, not from the session, so both the
                      // writer and the reader must keep it.
                      const host::ink_document back = host::readInkFile(file);
                      ASSERT_EQ(back.strokes.size(), 1u);
                      EXPECT_EQ(back.strokes[0]->getColor(), 4u);
                      std::filesystem::remove(file);
                  }},
        tool_case{
            "undoAndRedoOfStrokes", twoStrokes() + key("ctrl+z") + key("ctrl+z") + key("ctrl+y"),
            [](pad_session& s) {
                // Two undos empty the page and one redo brings back the first stroke, which leaves
                // the second still to be redone.
                ASSERT_EQ(strokeCount(s), 1u);
                EXPECT_TRUE(s.document().canRedo());
            }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zarn::ink::inkpad
