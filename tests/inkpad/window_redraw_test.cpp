// The dry layer in a real window, under Xvfb with Mesa's software OpenGL: every way it is brought
// up to date in part leaves the pixels a whole redraw gives.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host/formats/json_reader.h"
#include "host/png_io.h"
#include "tests/inkpad/window_script.h"
#include "tests/inkpad/x_server.h"

namespace zarn::ink::inkpad::test {
namespace {

namespace fs = std::filesystem;

// The kept ink drawn stroke by stroke into the dry layer, and the same ink rebuilt from the
// strokes' own geometry after an erase and drawn whole, give the same pixels.
TEST(window_dry_layer, rebuiltInkDrawsAsTheInkDrawnStrokeByStroke) {
    std::string why;
    x_server* server = x_server::shared(why);
    if (server == nullptr) {
        GTEST_SKIP() << "no X server for the window tests: " << why;
    }
    const fs::path dir =
        fs::path(::testing::TempDir()) / ("inkpad_rebuild_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string strokes =
        R"({"do": "color", "value": 2}, )" + drag(100, 100, 500, 300) +
        R"(, {"do": "tool", "value": "highlighter"}, {"do": "color", "value": 3}, )" +
        drag(100, 300, 500, 120) +
        R"(, {"do": "tool", "value": "pen"}, {"do": "color", "value": 4}, )" +
        drag(50, 400, 600, 420);
    {
        std::ofstream(dir / "added.json") << R"({"events": [)" << strokes << "]}";
        std::ofstream(dir / "rebuilt.json")
            << R"({"events": [)" << strokes << R"(, {"do": "color", "value": 5}, )"
            << drag(600, 50, 620, 60)
            << R"(, {"do": "tool", "value": "eraser"}, {"do": "eraser", "value": "whole"}, )"
            << drag(610, 40, 610, 70) << "]}";
    }
    std::vector<host::rgba_image> images;
    for (const char* name : {"added", "rebuilt"}) {
        const fs::path shot = dir / (std::string(name) + ".png");
        run_result run =
            runOn(server->display(),
                  {INKPAD_PATH, "--script", (dir / (std::string(name) + ".json")).string(),
                   "--screenshot", shot.string(), "--no-ui", "--no-autosave", "--size", "700x500"},
                  std::chrono::seconds(60));
        ASSERT_EQ(run.exitCode, 0) << run.output;
        images.push_back(host::readPng(shot));
    }
    EXPECT_TRUE(images[0].pixels == images[1].pixels);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

// Every way the dry layer is brought up to date in part (strokes drawn over it, areas cleared
// and redrawn after a partial erase, an undo, a redo, a move, the strip a pan uncovers) leaves
// the pixels a whole redraw of the same page and view gives; the paper's change back and forth
// forces that whole redraw. An area missed or redrawn wrong shows as ink that differs by far; a
// redrawn area can differ from a whole redraw by one level of anti-aliasing in a few pixels,
// since the GL implementation adds the viewport's offset to vertex positions in float, and a
// different offset rounds some positions by a 256th of a pixel the other way.
struct redraw_case {
    const char* name;
    std::size_t steps;  // how many of partialRedrawSteps() the script takes
};

void PrintTo(const redraw_case& c, std::ostream* os) {
    *os << c.name;
}

std::vector<std::string> partialRedrawSteps() {
    return {
        // Crossing strokes of both kinds, then the partial eraser through all of them.
        R"({"do": "color", "value": 2}, {"do": "width", "value": 3}, )" + drag(80, 100, 560, 330) +
            R"(, {"do": "color", "value": 5}, )" + drag(80, 300, 560, 120) +
            R"(, {"do": "tool", "value": "highlighter"}, {"do": "color", "value": 3}, )" +
            drag(60, 210, 600, 220) +
            R"(, {"do": "tool", "value": "pen"}, {"do": "color", "value": 4}, )" +
            drag(300, 40, 320, 440) + R"(, {"do": "tool", "value": "eraser"}, )" +
            drag(200, 60, 420, 400),
        R"({"do": "undo"})",
        R"({"do": "redo"})",
        drag(500, 90, 520, 380) + R"(, {"do": "undo"})",
        R"({"do": "tool", "value": "select"}, )" + drag(250, 150, 380, 280) + ", " +
            drag(300, 200, 360, 250) + R"(, {"do": "key", "key": "escape"})",
        // The move taken back and done again while nothing else changed: kept pixels both ways.
        R"({"do": "undo"}, {"do": "redo"}, {"do": "undo"}, {"do": "redo"})",
        drag(300, 200, 250, 160, R"(, "button": "middle")"),
        // Taken back and forth again, after the pan: kept pixels of another view must not come
        // back, and those of this one must.
        R"({"do": "undo"}, {"do": "redo"}, {"do": "undo"}, {"do": "redo"}, {"do": "undo"})",
    };
}

class window_redraw : public ::testing::TestWithParam<redraw_case> {};

TEST_P(window_redraw, partialRedrawsGiveTheWholeRedrawsPixels) {
    std::string why;
    x_server* server = x_server::shared(why);
    if (server == nullptr) {
        GTEST_SKIP() << "no X server for the window tests: " << why;
    }
    const fs::path dir =
        fs::path(::testing::TempDir()) /
        ("inkpad_redraw_" + std::string(GetParam().name) + "_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string edits;
    const auto steps = partialRedrawSteps();
    for (std::size_t i = 0; i < GetParam().steps; ++i) {
        edits += (i > 0 ? ", " : "") + steps[i];
    }
    {
        std::ofstream(dir / "partial.json") << R"({"events": [)" << edits << "]}";
        std::ofstream(dir / "whole.json")
            << R"({"events": [)" << edits
            << R"(, {"t": 2500, "do": "background", "value": "ruled"},)"
            << R"( {"t": 2800, "do": "background", "value": "plain"}]})";
    }
    std::vector<host::rgba_image> images;
    for (const char* name : {"partial", "whole"}) {
        const fs::path shot = dir / (std::string(name) + ".png");
        run_result run =
            runOn(server->display(),
                  {INKPAD_PATH, "--script", (dir / (std::string(name) + ".json")).string(),
                   "--screenshot", shot.string(), "--no-ui", "--no-autosave", "--size", "640x480"},
                  std::chrono::seconds(60));
        ASSERT_EQ(run.exitCode, 0) << run.output;
        images.push_back(host::readPng(shot));
    }
    std::size_t differ = 0, far = 0;
    for (std::size_t i = 0; i < images[0].pixels.size(); i += 4) {
        int most = 0;
        for (std::size_t c = 0; c < 3; ++c) {
            most = std::max(most,
                            std::abs(int(images[0].pixels[i + c]) - int(images[1].pixels[i + c])));
        }
        differ += most > 0 ? 1 : 0;
        if (most > 2 && far++ < 5) {
            ADD_FAILURE() << "pixel " << (i / 4) % 640 << "," << (i / 4) / 640 << " differs by "
                          << most;
        }
    }
    EXPECT_EQ(far, 0u);
    EXPECT_LE(differ, 32u) << "pixels a level or two apart";
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

INSTANTIATE_TEST_SUITE_P(
    steps, window_redraw,
    ::testing::Values(redraw_case{"partialErase", 1}, redraw_case{"undo", 2},
                      redraw_case{"redo", 3}, redraw_case{"anotherEraseUndone", 4},
                      redraw_case{"moveSelection", 5}, redraw_case{"moveUndoneAndRedone", 6},
                      redraw_case{"pan", 7}, redraw_case{"undoRedoAfterThePan", 8}),
    [](const auto& info) { return std::string(info.param.name); });

// A drop of more strokes than one frame draws is drawn over several frames; what it leaves is
// what a whole redraw of the page gives.
TEST(window_dry_layer, aDropDrawnOverFramesGivesTheWholeRedrawsPixels) {
    std::string why;
    x_server* server = x_server::shared(why);
    if (server == nullptr) {
        GTEST_SKIP() << "no X server for the window tests: " << why;
    }
    const fs::path dir =
        fs::path(::testing::TempDir()) / ("inkpad_drop_" + std::to_string(getpid()));
    fs::create_directories(dir);
    // 200 crossing strokes of 80 points: 16,000 points, twice a frame's share.
    {
        std::ofstream page(dir / "page.json");
        page << R"({"canvas": {"width": 640, "height": 480}, "strokes": [)";
        for (int k = 0; k < 200; ++k) {
            page << (k > 0 ? "," : "") << R"({"id": )" << k << R"(, "width": 1.5, "points": [)";
            for (int i = 0; i < 80; ++i) {
                const double x = 40 + 7 * i, y = 40 + 2 * k + 30 * std::sin(0.15 * i + k);
                page << (i > 0 ? "," : "") << "[" << x << "," << y << ",0.5]";
            }
            page << "]}";
        }
        page << "]}";
    }
    const std::string edits = R"({"t": 300, "do": "tool", "value": "select"}, )" +
                              drag(300, 150, 340, 190) + ", " + drag(320, 170, 380, 220) +
                              R"(, {"do": "key", "key": "escape"})";
    {
        std::ofstream(dir / "partial.json") << R"({"events": [)" << edits << "]}";
        std::ofstream(dir / "whole.json")
            << R"({"events": [)" << edits
            << R"(, {"t": 2500, "do": "background", "value": "ruled"},)"
            << R"( {"t": 2800, "do": "background", "value": "plain"}]})";
    }
    std::vector<host::rgba_image> images;
    for (const char* name : {"partial", "whole"}) {
        const fs::path shot = dir / (std::string(name) + ".png");
        run_result run = runOn(server->display(),
                               {INKPAD_PATH, (dir / "page.json").string(), "--script",
                                (dir / (std::string(name) + ".json")).string(), "--screenshot",
                                shot.string(), "--no-ui", "--no-autosave", "--size", "640x480"},
                               std::chrono::seconds(60));
        ASSERT_EQ(run.exitCode, 0) << run.output;
        images.push_back(host::readPng(shot));
    }
    std::size_t differ = 0, far = 0, inked = 0;
    for (std::size_t i = 0; i < images[0].pixels.size(); i += 4) {
        int most = 0;
        for (std::size_t c = 0; c < 3; ++c) {
            most = std::max(most,
                            std::abs(int(images[0].pixels[i + c]) - int(images[1].pixels[i + c])));
        }
        differ += most > 0 ? 1 : 0;
        far += most > 2 ? 1 : 0;
        inked += images[1].pixels[i] < 250 || images[1].pixels[i + 1] < 250 ? 1 : 0;
    }
    EXPECT_EQ(far, 0u);
    // A level apart in a pixel of anti-aliasing here and there (see window_redraw above).
    EXPECT_LE(differ, inked / 100) << "of " << inked << " inked pixels";
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

}  // namespace
}  // namespace zarn::ink::inkpad::test
