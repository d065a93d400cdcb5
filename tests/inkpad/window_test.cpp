// The pad in a real window, under Xvfb with Mesa's software OpenGL: scripted input through the
// same path as the window's events, and the real mouse moved by xdotool.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host/formats/format_registry.h"
#include "host/formats/json_reader.h"
#include "host/png_io.h"
#include "tests/inkpad/window_script.h"
#include "tests/inkpad/x_server.h"

namespace zarn::ink::inkpad::test {
namespace {

namespace fs = std::filesystem;

// Positions are screenshot pixels, not page units; the two differ once the view is zoomed or
// panned.
struct segment {
    float x1, y1, x2, y2;
    float halfWidth;  // the ink reaches no farther from the segment (plus anti-aliasing)
    enum ink_color { red, blue, yellow } color;
};

// A piece of an erased stroke: an id no stroke drawn before had (how many ids a drag goes
// through depends on how many events it came in).
constexpr std::uint32_t newId = ~0u;

struct expected_stroke {
    std::uint32_t id;  // or newId
    float firstX, firstY;
};

struct window_case {
    const char* name;
    std::string events;  // the script's events, without the brackets
    std::vector<expected_stroke> saved;
    std::vector<segment> ink;  // where ink must be in the screenshot, and the only ink there is
};

// ctest shows the row's name, not its bytes.
void PrintTo(const window_case& c, std::ostream* os) {
    *os << c.name;
}

// Compares channels with wide margins instead of exact values, so blended ink still matches. (200,
// 100, 90) counts as red, since red leads by 100 and 110; (160, 100, 60) does not, leading green
// by only 60.
bool isColor(const std::uint8_t* p, segment::ink_color c) {
    const int r = p[0], g = p[1], b = p[2];
    switch (c) {
        case segment::red:
            return r > 150 && r - g > 80 && r - b > 80;
        case segment::blue:
            return b > 150 && b - r > 80 && b - g > 80;
        case segment::yellow:
            return r > 200 && g > 200 && b < 120;
    }
    return false;
}

// Projects the point onto the line and clamps the position to the segment's ends. For (100,100) to
// (300,100) and the point (310,100), t is 1.05, clamped to 1, which gives the distance 10 to the
// end point.
float distanceToSegment(float x, float y, const segment& s) {
    const float dx = s.x2 - s.x1, dy = s.y2 - s.y1;
    const float length2 = dx * dx + dy * dy;
    // A segment of zero length would divide by zero; t = 0 measures to its single point instead.
    float t = length2 > 0.0f ? ((x - s.x1) * dx + (y - s.y1) * dy) / length2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    return std::hypot(x - (s.x1 + t * dx), y - (s.y1 + t * dy));
}

// Gives each row a scratch directory and the shared X server, which the fixture uses but does not
// release.
class window : public ::testing::TestWithParam<window_case> {
protected:
    void SetUp() override {
        std::string why;
        server = x_server::shared(why);
        if (server == nullptr) {
            // Skipping in SetUp keeps the test body from running, so the body can use server
            // without a null check.
            GTEST_SKIP() << "no X server for the window tests: " << why;
        }
        // The row's name and the process id keep rows that run at the same time in separate
        // processes out of each other's files.
        dir = fs::path(::testing::TempDir()) /
              ("inkpad_" + std::string(GetParam().name) + "_" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        // Also runs after a skip, when dir is still empty. The error code overload keeps a failed
        // removal from throwing.
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    x_server* server = nullptr;
    fs::path dir;
};

TEST_P(window, scriptLeavesTheExpectedStrokesAndInk) {
    const fs::path script = dir / "script.json", saved = dir / "saved.json",
                   shot = dir / "shot.png";
    {
        std::ofstream out(script);
        out << R"({"events": [)" << GetParam().events << R"(, {"do": "save", "path": ")"
            << saved.string() << R"("}]})";
    }
    run_result run = runOn(server->display(),
                           {INKPAD_PATH, "--script", script.string(), "--screenshot", shot.string(),
                            "--no-ui", "--no-autosave", "--size", "640x480"},
                           std::chrono::seconds(60));
    ASSERT_EQ(run.exitCode, 0) << run.output;

    host::ink_document d = host::readJsonInk(saved);
    ASSERT_EQ(d.strokes.size(), GetParam().saved.size());
    for (std::size_t i = 0; i < d.strokes.size(); ++i) {
        const auto& want = GetParam().saved[i];
        if (want.id == newId) {
            EXPECT_GT(d.strokes[i]->getId(), GetParam().saved.front().id == newId ? 0u : 1u)
                << "stroke " << i;
        } else {
            EXPECT_EQ(d.strokes[i]->getId(), want.id) << "stroke " << i;
        }
        const ink_point& first = d.strokes[i]->points()->points().front();
        EXPECT_NEAR(first.x, want.firstX, 0.5f) << "stroke " << i;
        EXPECT_NEAR(first.y, want.firstY, 0.5f) << "stroke " << i;
        EXPECT_GE(d.strokes[i]->points()->points().size(), 10u);
    }

    host::rgba_image image = host::readPng(shot);
    ASSERT_EQ(image.width, 640u);
    ASSERT_EQ(image.height, 480u);
    auto pixel = [&](int x, int y) {
        return image.pixels.data() + (std::size_t(y) * image.width + std::size_t(x)) * 4;
    };
    for (const segment& s : GetParam().ink) {
        for (float f : {0.25f, 0.5f, 0.75f}) {
            const int x = static_cast<int>(std::lround(s.x1 + (s.x2 - s.x1) * f));
            const int y = static_cast<int>(std::lround(s.y1 + (s.y2 - s.y1) * f));
            const std::uint8_t* p = pixel(x, y);
            EXPECT_TRUE(isColor(p, s.color))
                << "no ink of colour " << s.color << " at " << x << "," << y << ": " << int(p[0])
                << " " << int(p[1]) << " " << int(p[2]);
        }
    }
    // Nothing is inked away from where the strokes must be.
    std::size_t stray = 0;
    for (int y = 0; y < static_cast<int>(image.height); ++y) {
        for (int x = 0; x < static_cast<int>(image.width); ++x) {
            const std::uint8_t* p = pixel(x, y);
            if (p[0] > 235 && p[1] > 235 && p[2] > 235) {
                continue;
            }
            const bool near =
                std::any_of(GetParam().ink.begin(), GetParam().ink.end(), [&](const segment& s) {
                    return distanceToSegment(float(x) + 0.5f, float(y) + 0.5f, s) <=
                           s.halfWidth + 2.0f;
                });
            if (!near && stray++ < 5) {
                ADD_FAILURE() << "stray ink at " << x << "," << y << ": " << int(p[0]) << " "
                              << int(p[1]) << " " << int(p[2]);
            }
        }
    }
    EXPECT_EQ(stray, 0u);
}

// Two pen strokes, red at y 100 with id 0 and blue at y 200 with id 1. There is no comma at the
// end, so what follows must begin with one.
const std::string penStrokes = R"({"do": "color", "value": 2}, {"do": "width", "value": 4}, )" +
                               drag(100, 100, 300, 100) + R"(, {"do": "color", "value": 5}, )" +
                               drag(100, 200, 300, 200);

INSTANTIATE_TEST_SUITE_P(
    scripts, window,
    ::testing::Values(
        window_case{"drawEraseUndoMove",
                    penStrokes +
                        R"(, {"do": "tool", "value": "highlighter"}, {"do": "color", "value": 3},
                           {"do": "width", "value": 8}, )" +
                        drag(100, 300, 300, 300) + R"(, {"do": "tool", "value": "eraser"}, )" +
                        drag(200, 180, 200, 220) +
                        R"(, {"do": "key", "key": "ctrl+z"}, {"do": "tool", "value": "select"}, )" +
                        drag(80, 280, 320, 320) + ", " + drag(200, 300, 200, 400) +
                        R"(, {"do": "key", "key": "escape"})",
                    {{0, 100, 100}, {1, 100, 200}, {2, 100, 400}},
                    {{100, 100, 300, 100, 4, segment::red},
                     {100, 200, 300, 200, 4, segment::blue},
                     {100, 400, 300, 400, 8, segment::yellow}}},
        window_case{
            "eraserRemovesTheStrokeItCrosses",
            penStrokes +
                R"(, {"do": "tool", "value": "eraser"}, {"do": "eraser", "value": "whole"}, )" +
                drag(250, 150, 250, 230),
            {{0, 100, 100}},
            {{100, 100, 300, 100, 4, segment::red}}},
        // The partial eraser takes the ink under its disk (radius 6; a pen at the mean
        // pressure draws the nominal half width, 4): the stroke becomes two with ids of their
        // own, cut 10 either side of the eraser's path.
        window_case{"partialEraserSplitsTheStroke",
                    R"({"do": "color", "value": 2}, {"do": "width", "value": 4}, )" +
                        drag(100, 100, 300, 100, R"(, "pressure": 0.5)") +
                        R"(, {"do": "color", "value": 5}, )" +
                        drag(100, 200, 300, 200, R"(, "pressure": 0.5)") +
                        R"(, {"do": "tool", "value": "eraser"}, )" + drag(200, 150, 200, 230),
                    {{0, 100, 100}, {newId, 100, 200}, {newId, 210, 200}},
                    {{100, 100, 300, 100, 4, segment::red},
                     {100, 200, 190, 200, 4, segment::blue},
                     {210, 200, 300, 200, 4, segment::blue}}},
        // Events that all fall in one frame, as on a slow machine (the pipeline left out: it would
        // resample points that all come at one time into few): the stroke put on the page
        // and cut by the eraser before the layer is drawn must not be drawn whole over it.
        window_case{
            "drawnAndErasedInOneFrame",
            R"({"t": 100, "do": "color", "value": 5}, {"do": "width", "value": 4},
                       {"do": "input-pipeline", "value": false},
                       {"do": "drag", "from": [100, 200], "to": [300, 200], "steps": 20,
                        "duration": 0, "pressure": 0.5},
                       {"do": "tool", "value": "eraser"},
                       {"do": "drag", "from": [200, 150], "to": [200, 230], "steps": 20,
                        "duration": 0})",
            {{newId, 100, 200}, {newId, 210, 200}},
            {{100, 200, 190, 200, 4, segment::blue}, {210, 200, 300, 200, 4, segment::blue}}},
        // Zoom 2 around (100, 100), then a middle-button drag pans down by 50: the page's
        // strokes stay where they were drawn, the screen shows them moved.
        window_case{
            "zoomAndPanMoveTheViewNotTheInk",
            R"({"do": "color", "value": 2}, {"do": "width", "value": 3}, )" +
                drag(100, 100, 300, 100, R"(, "pressure": 0.5)") +
                R"(, {"do": "wheel", "x": 100, "y": 100, "amount": 7.2725, "ctrl": true}, )" +
                drag(300, 300, 300, 350, R"(, "button": "middle")"),
            {{0, 100, 100}},
            {{100, 150, 500, 150, 6, segment::red}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The real mouse: xdotool presses, drags and releases the pointer over a running pad, then
// saves with ctrl+s; the file holds one stroke with many points.
TEST(window_real_input, xdotoolDragDrawsOneStroke) {
    std::string why;
    x_server* server = x_server::shared(why);
    if (server == nullptr) {
        GTEST_SKIP() << "no X server for the window tests: " << why;
    }
    if (!installed("xdotool")) {
        GTEST_SKIP() << "xdotool is not installed (scripts/deps installs it)";
    }
    const fs::path dir =
        fs::path(::testing::TempDir()) / ("inkpad_xdotool_" + std::to_string(getpid()));
    fs::create_directories(dir);
    // The pad is started on an existing page without strokes, so ctrl+s has a file to write to,
    // and any stroke found there later came from the mouse.
    const fs::path file = dir / "page.json";
    { std::ofstream(file) << R"({"canvas": {"width": 640, "height": 480}, "strokes": []})"; }
    // Returns while the pad is still running, so the steps below can act on its window. The
    // autosave is pointed into the scratch directory to keep this run apart from others.
    const int pad = startProgram(server->display(),
                                 {INKPAD_PATH, file.string(), "--autosave",
                                  (dir / "autosave.json").string(), "--size", "640x480"},
                                 dir / "log.txt");
    // With --sync xdotool waits until a matching window exists, which covers the pad's start-up;
    // the time limit ends the wait if none appears.
    run_result found = runOn(server->display(),
                             {"xdotool", "search", "--sync", "--onlyvisible", "--name", "inkpad"},
                             std::chrono::seconds(20));
    ASSERT_EQ(found.exitCode, 0) << found.output;
    // The search prints one window id per line and the first is used. Without a newline, find
    // gives npos and substr keeps the whole text.
    const std::string window = found.output.substr(0, found.output.find('\n'));
    // The whole gesture is one chained xdotool command. Focus comes first so that the later key
    // press reaches the pad, and --window makes the positions relative to its window.
    std::vector<std::string> drag = {"xdotool",   "windowfocus", "--sync", window,
                                     "mousemove", "--window",    window,   "120",
                                     "250",       "mousedown",   "1"};
    // Moves right by 10 pixels a step while y wobbles between 250 and 259; step 15 goes to (270,
    // 255) and the last to (520, 250), still inside the window. The short sleeps spread the motion
    // out so that it arrives as separate events.
    for (int i = 1; i <= 40; ++i) {
        for (const std::string& a : {std::string("mousemove"), std::string("--window"), window,
                                     std::to_string(120 + i * 10), std::to_string(250 + (i % 10)),
                                     std::string("sleep"), std::string("0.01")}) {
            drag.push_back(a);
        }
    }
    // The pause after the release gives the pad time to finish the stroke before ctrl+s saves the
    // page.
    for (const char* a : {"mouseup", "1", "sleep", "0.2", "key", "ctrl+s"}) {
        drag.push_back(a);
    }
    run_result moved = runOn(server->display(), drag, std::chrono::seconds(30));
    EXPECT_EQ(moved.exitCode, 0) << moved.output;

    std::size_t strokes = 0, points = 0;
    // The save happens in another process, so the file is polled for up to 100 * 50 ms = 5 s. The
    // initial page has no strokes and keeps the loop going, as does a file that can't be read yet.
    for (int wait = 0; wait < 100 && strokes == 0; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        try {
            host::ink_document d = host::readJsonInk(file);
            strokes = d.strokes.size();
            points = strokes == 0 ? 0 : d.strokes[0]->points()->points().size();
        } catch (const std::exception&) {
            // not written yet
        }
    }
    // The pad is stopped before its log is read, so the log also holds what it wrote while
    // quitting.
    const int exitCode = stopProgram(pad, std::chrono::seconds(10));
    std::ifstream log(dir / "log.txt");
    const std::string logText((std::istreambuf_iterator<char>(log)),
                              std::istreambuf_iterator<char>());
    EXPECT_EQ(strokes, 1u) << logText;
    // Half of the 40 moves is enough, as motion events may be merged on the way.
    EXPECT_GE(points, 20u);
    EXPECT_EQ(exitCode, 0) << logText;  // saved: it quits without asking
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

// A pad that ends with unsaved work leaves it in the autosave, written while it ran; the next
// start without a file opens it again. Export writes the page as PNG.
TEST(window_files, autosaveIsRecoveredAndExportWritesThePage) {
    std::string why;
    x_server* server = x_server::shared(why);
    if (server == nullptr) {
        GTEST_SKIP() << "no X server for the window tests: " << why;
    }
    const fs::path dir =
        fs::path(::testing::TempDir()) / ("inkpad_autosave_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path state = dir / "state", exported = dir / "page.png",
                   saved = dir / "recovered.json";
    {
        std::ofstream(dir / "draw.json")
            << R"({"events": [{"do": "color", "value": 2}, )" << drag(100, 100, 300, 150)
            << R"(, {"t": 700, "do": "export", "path": ")" << exported.string() << R"("}]})";
        std::ofstream(dir / "recover.json")
            << R"({"events": [{"t": 50, "do": "save", "path": ")" << saved.string() << R"("}]})";
    }
    const std::vector<std::string> common = {
        "--no-ui", "--size", "640x480", "--autosave", state.string(), "--autosave-seconds", "0.2"};
    auto autosaves = [&] {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(state)) {
            if (entry.path().extension() == ".json") {
                found.push_back(entry.path());
            }
        }
        return found;
    };
    auto with = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), INKPAD_PATH);
        arguments.insert(arguments.end(), common.begin(), common.end());
        return arguments;
    };
    run_result drew = runOn(server->display(), with({"--script", (dir / "draw.json").string()}),
                            std::chrono::seconds(60));
    ASSERT_EQ(drew.exitCode, 0) << drew.output;
    ASSERT_EQ(autosaves().size(), 1u) << drew.output;
    EXPECT_EQ(host::readJsonInk(autosaves()[0]).strokes.size(), 1u);

    host::rgba_image page = host::readPng(exported);
    std::size_t red = 0;
    for (std::size_t i = 0; i < page.pixels.size(); i += 4) {
        red += page.pixels[i] > 200 && page.pixels[i + 1] < 80 && page.pixels[i + 2] < 80;
    }
    EXPECT_GT(red, 100u);  // the stroke, on white

    run_result recovered =
        runOn(server->display(), with({"--script", (dir / "recover.json").string()}),
              std::chrono::seconds(60));
    ASSERT_EQ(recovered.exitCode, 0) << recovered.output;
    EXPECT_NE(recovered.output.find("recovered unsaved work"), std::string::npos)
        << recovered.output;
    host::ink_document back = host::readJsonInk(saved);
    ASSERT_EQ(back.strokes.size(), 1u);
    EXPECT_NEAR(back.strokes[0]->points()->points().front().x, 100.0f, 0.5f);
    // Saved at the end: nothing is left to recover.
    EXPECT_TRUE(autosaves().empty());
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

// What the pen does shows: three pen pressures and three mouse speeds each draw three widths
// that differ by pixels, measured across the screenshot's ink (pressure mapping, host/input).
TEST(window_pen_feel, pressureAndSpeedDrawVisiblyDifferentWidths) {
    std::string why;
    x_server* server = x_server::shared(why);
    if (server == nullptr) {
        GTEST_SKIP() << "no X server for the window tests: " << why;
    }
    const fs::path dir =
        fs::path(::testing::TempDir()) / ("inkpad_widths_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string events = R"({"do": "color", "value": 1}, {"do": "width", "value": 4})";
    auto line = [&](int y, const std::string& how) {
        char text[200];
        std::snprintf(text, sizeof text,
                      R"(, {"do": "drag", "from": [100, %d], "to": [500, %d], "steps": 40%s})", y,
                      y, how.c_str());
        events += text;
    };
    line(60, R"(, "duration": 400, "pressure": 0.1)");
    line(130, R"(, "duration": 400, "pressure": 0.5)");
    line(200, R"(, "duration": 400, "pressure": 0.9)");
    line(270, R"(, "duration": 4000)");  // a mouse at 0.1 px/ms
    line(340, R"(, "duration": 400)");   // 1 px/ms
    line(410, R"(, "duration": 80)");    // 5 px/ms
    const fs::path script = dir / "widths.json", shot = dir / "widths.png";
    std::ofstream(script) << R"({"events": [)" << events << "]}";
    run_result run = runOn(server->display(),
                           {INKPAD_PATH, "--script", script.string(), "--screenshot", shot.string(),
                            "--no-ui", "--no-autosave", "--size", "640x480"},
                           std::chrono::seconds(60));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const host::rgba_image image = host::readPng(shot);
    // The ink's width across the stroke's middle: inked pixels in a column, at coverage.
    auto widthAt = [&](int y) {
        double ink = 0.0;
        for (int row = y - 30; row <= y + 30; ++row) {
            const std::uint8_t* p =
                image.pixels.data() + (std::size_t(row) * image.width + 300) * 4;
            ink += 1.0 - p[0] / 255.0;
        }
        return ink;
    };
    const double light = widthAt(60), mean = widthAt(130), heavy = widthAt(200);
    const double slow = widthAt(270), medium = widthAt(340), fast = widthAt(410);
    // At the mean pressure the tool's width: 2 x 4 pixels across.
    EXPECT_NEAR(mean, 8.0, 1.0);
    EXPECT_GT(mean - light, 2.0) << light << " " << mean;
    EXPECT_GT(heavy - mean, 2.0) << mean << " " << heavy;
    EXPECT_GT(slow - medium, 2.0) << slow << " " << medium;
    EXPECT_GT(medium - fast, 1.0) << medium << " " << fast;
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

// --version and --help answer without a display; the help names every format the pad opens.
TEST(window_none, versionAndHelpNeedNoDisplay) {
    run_result version = runOn("", {INKPAD_PATH, "--version"}, std::chrono::seconds(20));
    EXPECT_EQ(version.exitCode, 0) << version.output;
    EXPECT_EQ(version.output.rfind("inkpad ", 0), 0u) << version.output;
    EXPECT_NE(version.output.find_first_of("0123456789"), std::string::npos) << version.output;
    run_result help = runOn("", {INKPAD_PATH, "--help"}, std::chrono::seconds(20));
    EXPECT_EQ(help.exitCode, 0) << help.output;
    std::string flat;  // CLI11 wraps long help lines
    for (char c : help.output) {
        if (c == '\n' || c == ' ') {
            if (!flat.empty() && flat.back() != ' ') {
                flat += ' ';
            }
        } else {
            flat += c;
        }
    }
    EXPECT_NE(flat.find(host::inkFormatTitles()), std::string::npos) << help.output;
}

// No display to be reached: a clear message and exit code 2 at once, not a pad waiting in a
// window nobody can see (SDL would fall back to its offscreen driver).
TEST(window_none, noDisplayEndsAtOnceWithCodeTwo) {
    for (const char* display : {"", ":1999"}) {
        run_result run = runOn(display, {INKPAD_PATH, "--no-autosave"}, std::chrono::seconds(20));
        EXPECT_EQ(run.exitCode, 2) << display << ": " << run.output;
        EXPECT_NE(run.output.find("inkpad: no display"), std::string::npos) << run.output;
    }
}

}  // namespace
}  // namespace zarn::ink::inkpad::test
