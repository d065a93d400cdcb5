#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/ink_document.h"
#include "host/png_io.h"
#include "tests/inkr/run_inkr.h"

namespace zarn::ink::inkr::test {
namespace {

namespace fs = std::filesystem;

struct pixel {
    int r, g, b, a;
};

// Nothing checks x and y against the image, so the caller keeps them inside. The index is widened
// to size_t before it is multiplied, so a large image cannot overflow 32 bits: (218, 80) in an
// image 600 wide starts at byte (80 * 600 + 218) * 4 = 192872.
pixel at(const host::rgba_image& image, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = &image.pixels[(std::size_t{y} * image.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

struct coverage {
    double ink = 0;  // share of pixels that are not the white background
    std::size_t dark = 0, red = 0, yellow = 0, blue = 0, green = 0, magenta = 0;
};

// Counts a pixel as ink when one channel falls below 245, so near-white is still background. The
// colour classes exclude each other, and blended edge pixels may be ink without belonging to one
// of them. A pixel that is not opaque fails the test but does not stop the count. An image without
// pixels would make the share 0 / 0.
coverage measure(const host::rgba_image& image) {
    coverage c;
    std::size_t inked = 0;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            pixel p = at(image, x, y);
            EXPECT_EQ(p.a, 255) << x << "," << y;
            if (p.r < 245 || p.g < 245 || p.b < 245) {
                ++inked;
            }
            c.dark += p.r < 60 && p.g < 60 && p.b < 60;
            c.red += p.r > 200 && p.g < 60 && p.b < 60;
            c.yellow += p.r > 200 && p.g > 200 && p.b < 60;
            c.blue += p.r < 60 && p.g < 60 && p.b > 200;
            // Green is a middling one, from 91 to 169; a full 255 would not be counted.
            c.green += p.r < 60 && p.g > 90 && p.g < 170 && p.b < 60;
            c.magenta += p.r > 200 && p.g < 60 && p.b > 200;
        }
    }
    c.ink = static_cast<double>(inked) / (static_cast<double>(image.width) * image.height);
    return c;
}

using render = inkr_test;

TEST_F(render, jsonSampleHasItsCanvasSizeAndItsInk) {
    run_result result = run({"render", (examplesFolder() / "hello.json").string(), "-o", "h.png"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    host::rgba_image image = host::readPng(dir / "h.png");
    EXPECT_EQ(image.width, 600u);  // the file's canvas
    EXPECT_EQ(image.height, 240u);
    coverage c = measure(image);
    // Of 600 x 240 = 144000 pixels, these bounds allow between 7200 and 57600 inked ones: neither
    // a blank picture nor a flooded one passes.
    EXPECT_GT(c.ink, 0.05);
    EXPECT_LT(c.ink, 0.40);
    EXPECT_GT(c.dark, 1000u);
    EXPECT_GT(c.yellow, 5000u);  // the highlighter band
    EXPECT_GT(c.red, 100u);
    EXPECT_GT(c.blue, 100u);
    EXPECT_GT(c.green, 100u);
    EXPECT_GT(c.magenta, 100u);
    // The k's stem, drawn over nothing else, and a corner far from any ink.
    pixel stem = at(image, 218, 80);
    EXPECT_LT(stem.r + stem.g + stem.b, 150);
    pixel corner = at(image, 3, 3);
    EXPECT_EQ(corner.r + corner.g + corner.b, 3 * 255);
    // Black ink over the highlighter stays black: the highlighter blends by minimum.
    pixel crossing = at(image, 218, 150);
    EXPECT_LT(crossing.r + crossing.g + crossing.b, 150);
}

TEST_F(render, inkmlSampleWithoutACanvasIsFramedByItsDrawing) {
    const fs::path sample = examplesFolder() / "shapes.inkml";
    run_result result = run({"render", sample.string(), "-o", "s.png"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    host::rgba_image image = host::readPng(dir / "s.png");
    // The drawing, about 600 x 250 units, fills the default 1024 pixels across.
    EXPECT_EQ(image.width, 1024u);
    // With 16 pixels left free on each side, 992 remain for about 600 units, a scale of 1.65. The
    // 250 units of height become some 413 pixels, 445 with both margins.
    EXPECT_GT(image.height, 380u);
    EXPECT_LT(image.height, 460u);
    coverage c = measure(image);
    EXPECT_GT(c.ink, 0.05);
    EXPECT_LT(c.ink, 0.40);
    EXPECT_GT(c.blue, 1000u);    // the spiral
    EXPECT_GT(c.red, 1000u);     // the star, in reversed channel order
    EXPECT_GT(c.yellow, 5000u);  // the marker, transparent: a highlighter
    EXPECT_GT(c.dark, 50u);      // the thin wave, without a brush
    // The tessellated strokes, the wide marker's caps included, lie 16 pixels from each edge.
    std::uint32_t left = image.width, right = 0, top = image.height, bottom = 0;
    // Grows a box around the ink, starting inside out so that the first inked pixel sets all four
    // sides. Without ink, left stays at the image's width and the check of the gaps fails. Ink
    // here means a channel sum below 735, which lets a faint tint in a single channel pass as
    // background, unlike measure().
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            pixel p = at(image, x, y);
            if (p.r + p.g + p.b < 3 * 245) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
    }
    // The range around 16 leaves room for soft edges and rounding.
    for (std::uint32_t gap : {left, top, image.width - 1 - right, image.height - 1 - bottom}) {
        EXPECT_GE(gap, 14u);
        EXPECT_LE(gap, 17u);
    }
}

// A tap recorded as several points at one place (Quick, Draw! keeps many) is drawn as the dot of
// one point; drawn as it was, the tessellation gives it no extent and it vanished.
TEST_F(render, aTapOfRepeatedPointsIsDrawnAsADot) {
    writeText(dir / "taps.json",
              R"({"canvas": {"width": 60, "height": 30}, "strokes": [
                 {"id": 0, "width": 4, "points": [[15, 15, 0.5]]},
                 {"id": 1, "width": 4, "points": [[45, 15, 0.2], [45, 15, 0.5], [45, 15, 0.3]]}]})");
    run_result result = run({"render", "taps.json", "-o", "taps.png"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    host::rgba_image image = host::readPng(dir / "taps.png");
    // Each half of the picture holds one of them: the same dot, pixel for pixel.
    std::size_t inked = 0;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < 30; ++x) {
            pixel dot = at(image, x, y), tap = at(image, x + 30, y);
            EXPECT_EQ(dot.r + dot.g + dot.b, tap.r + tap.g + tap.b) << x << "," << y;
            inked += dot.r < 245;
        }
    }
    EXPECT_GT(inked, 10u);
    EXPECT_LT(at(image, 45, 15).r, 60);
}

TEST_F(render, sizeScaleBackgroundAndSeveralInputs) {
    const std::string hello = (examplesFolder() / "hello.json").string();
    const std::string shapes = (examplesFolder() / "shapes.inkml").string();
    // The 600 x 240 canvas fits at the smaller of 300 / 600 and 300 / 240, so it is drawn 300 x
    // 120 with 90 empty rows above and below. That is 0.4 of the image, which lowers the least
    // share of ink from 0.05 to 0.02.
    ASSERT_EQ(run({"render", hello, "-o", "sized.png", "--size", "300x300"}).exitCode, 0);
    host::rgba_image sized = host::readPng(dir / "sized.png");
    EXPECT_EQ(sized.width, 300u);
    EXPECT_EQ(sized.height, 300u);
    // Scaled by a half to fit the width and centred: the top and bottom rows are empty.
    EXPECT_GT(measure(sized).ink, 0.02);
    pixel top = at(sized, 150, 20);
    EXPECT_EQ(top.r + top.g + top.b, 3 * 255);

    ASSERT_EQ(run({"render", hello, "-o", "half.png", "--scale", "0.5", "--simple"}).exitCode, 0);
    EXPECT_EQ(host::readPng(dir / "half.png").width, 300u);

    ASSERT_EQ(run({"render", hello, "-o", "grey.png", "--background", "#808080"}).exitCode, 0);
    // 0x80 is 128, read in the corner that the first test found free of ink.
    EXPECT_EQ(at(host::readPng(dir / "grey.png"), 3, 3).r, 128);

    // With several inputs -o names a folder, which inkr makes itself, and each picture takes its
    // input's name with .png. The count of two further down also shows that nothing else was left
    // there.
    run_result both = run({"render", hello, shapes, "-o", "out"});
    ASSERT_EQ(both.exitCode, 0) << both.err;
    EXPECT_TRUE(both.err.empty()) << both.err;  // no progress bar without a terminal
    EXPECT_EQ(host::readPng(dir / "out" / "hello.png").width, 600u);
    EXPECT_TRUE(fs::exists(dir / "out" / "shapes.png"));
    EXPECT_EQ(filesIn(dir / "out"), 2u);

    // Each of these must end with code 2 and exactly one line of error text. Among them are two
    // options that both set the size, a width of zero, a colour with eight digits, a missing
    // output folder, and one input given twice, whose two pictures would both be twice/hello.png.
    for (const auto& usage : std::vector<std::vector<std::string>>{
             {"render", hello, "-o", "x.png", "--size", "300x300", "--scale", "2"},
             {"render", hello, "-o", "x.png", "--size", "0x10"},
             {"render", hello, "-o", "x.png", "--scale", "100"},
             {"render", hello, "-o", "x.png", "--background", "plaid"},
             {"render", hello, "-o", "x.png", "--background", "#ffffff00"},
             {"render", hello, "-o", "x.png", "--spacing", "0"},
             {"render", hello, "-o", "missing/x.png"},
             {"render", hello, hello, "-o", "twice"},
         }) {
        SCOPED_TRACE(::testing::PrintToString(usage));
        run_result result = run(usage);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_FALSE(fs::exists(dir / "x.png"));
    }
    EXPECT_EQ(run({"render", hello, "-o", "missing/x.png"}).err,
              "inkr: missing/x.png: cannot create the file: No such file or directory\n");
}

// A bad drawing option is the command's fault, not each file's: one line before any file is read,
// and no output folder made.
TEST_F(render, aBadOptionIsRefusedOnceBeforeAnyFile) {
    const std::string hello = (examplesFolder() / "hello.json").string();
    const std::string shapes = (examplesFolder() / "shapes.inkml").string();
    struct refusal {
        std::vector<std::string> option;
        std::string err;
    };
    const refusal refusals[] = {
        {{"--scale", "-1"}, "inkr: --scale must be a finite number greater than 0\n"},
        {{"--scale", "0"}, "inkr: --scale must be a finite number greater than 0\n"},
        {{"--scale", "inf"}, "inkr: --scale must be a finite number greater than 0\n"},
        {{"--pen-width", "-3"},
         "inkr: --pen-width must be greater than 0 and at most 16384 pixels\n"},
        {{"--min-width", "-1"}, "inkr: --min-width must be from 0 to 16384 pixels\n"},
        {{"--size", "0x0"}, "inkr: --size 0x0: expected WIDTHxHEIGHT, each from 1 to 16384\n"},
    };
    for (const refusal& r : refusals) {
        std::vector<std::string> arguments = {"render", hello, shapes, "-o", "out"};
        arguments.insert(arguments.end(), r.option.begin(), r.option.end());
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const run_result result = run(arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.err, r.err);
        EXPECT_FALSE(fs::exists(dir / "out"));
    }
}

// Several inputs with bad ones among them: the good ones are drawn, each fault is printed once,
// and a last line counts the files that could not be drawn. A file without strokes is one of
// them: there is nothing to draw, so no blank picture is made.
TEST_F(render, aBatchNamesEachBadFileOnceAndCountsThem) {
    const std::string hello = (examplesFolder() / "hello.json").string();
    writeText(dir / "bad.json", "{");
    writeText(dir / "empty.json", R"({"canvas": {"width": 10, "height": 10}, "strokes": []})");
    const run_result batch = run({"render", "bad.json", hello, "empty.json", "-o", "out"});
    EXPECT_EQ(batch.exitCode, 2);
    // The files are drawn at once, so their faults come in either order; the count comes last.
    const std::string faults[] = {
        "inkr: bad.json:1:2: not valid JSON: unexpected end of the "
        "text; expected a string as a member's name\n",
        "inkr: empty.json: no strokes to draw\n"};
    const std::string summary = "inkr: 2 of 3 files could not be drawn\n";
    EXPECT_TRUE(batch.err == faults[0] + faults[1] + summary ||
                batch.err == faults[1] + faults[0] + summary)
        << batch.err;
    EXPECT_TRUE(fs::exists(dir / "out" / "hello.png"));
    EXPECT_FALSE(fs::exists(dir / "out" / "bad.png"));
    EXPECT_FALSE(fs::exists(dir / "out" / "empty.png"));

    const run_result one = run({"render", "empty.json", "-o", "empty.png"});
    EXPECT_EQ(one.exitCode, 2);
    EXPECT_EQ(one.err, "inkr: empty.json: no strokes to draw\n");
    EXPECT_FALSE(fs::exists(dir / "empty.png"));
}

TEST_F(render, bothEnginesDrawThePictureAndOthersAreRefused) {
    const std::string hello = (examplesFolder() / "hello.json").string();
    ASSERT_EQ(run({"render", hello, "-o", "cpu.png", "--engine", "cpu"}).exitCode, 0);
    ASSERT_EQ(run({"render", hello, "-o", "gl.png", "--engine", "gl"}).exitCode, 0);
    ASSERT_EQ(run({"render", hello, "-o", "default.png"}).exitCode, 0);
    const host::rgba_image cpu = host::readPng(dir / "cpu.png");
    const host::rgba_image gl = host::readPng(dir / "gl.png");
    EXPECT_EQ(host::readPng(dir / "default.png").pixels, cpu.pixels) << "cpu is the default";
    // The sizes must agree before the loop below, which indexes both pixel arrays by the length of
    // one; hence ASSERT and not EXPECT.
    ASSERT_EQ(cpu.width, gl.width);
    ASSERT_EQ(cpu.height, gl.height);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < cpu.pixels.size(); ++i) {
        differing += std::abs(int{cpu.pixels[i]} - int{gl.pixels[i]}) > 4 ? 1 : 0;
    }
    // For 600 x 240 pixels of four channels, at most 576000 / 500 = 1152 channels may differ.
    EXPECT_LE(differing, cpu.pixels.size() / 500) << "channels differing by more than 4 levels";
    // Two blank pictures would agree as well, so this makes sure something was drawn.
    EXPECT_GT(measure(cpu).ink, 0.02);
    run_result other = run({"render", hello, "-o", "x.png", "--engine", "vulkan"});
    EXPECT_EQ(other.exitCode, 2);
    EXPECT_NE(other.err.find("--engine"), std::string::npos) << other.err;
}

TEST_F(render, smallCompressionKeepsThePixelsInASmallerFile) {
    const std::string hello = (examplesFolder() / "hello.json").string();
    ASSERT_EQ(run({"render", hello, "-o", "fast.png"}).exitCode, 0);
    ASSERT_EQ(run({"render", hello, "-o", "small.png", "--compression", "small"}).exitCode, 0);
    EXPECT_TRUE(host::readPng(dir / "small.png").pixels == host::readPng(dir / "fast.png").pixels);
    EXPECT_LT(fs::file_size(dir / "small.png"), fs::file_size(dir / "fast.png"));
    run_result bad = run({"render", hello, "-o", "x.png", "--compression", "tiny"});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_FALSE(fs::exists(dir / "x.png"));
}

// Pages of random handwriting: `strokes` strokes of 5 to 90 points.
std::string handwriting(unsigned seed, int strokes) {
    // The seed settles the whole text, so a failing run can be repeated exactly. Each statement
    // below draws at most one number per full expression, so the order of the draws does not
    // depend on how a compiler orders operands.
    std::uint32_t state = seed;
    auto next = [&state](std::uint32_t range) {
        // Unsigned arithmetic wraps at 32 bits by definition. The low 8 bits are dropped because
        // they repeat soonest: with an odd factor and an odd addend the lowest bit merely
        // alternates. The result runs from 0 to range - 1, and a range of zero would divide by
        // zero.
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % range;
    };
    std::string json = R"({"canvas": {"width": 512, "height": 512}, "strokes": [)";
    for (int s = 0; s < strokes; ++s) {
        json += s ? ",\n" : "";
        json += R"({"width": )" + std::to_string(1 + next(3)) + R"(, "points": [)";
        // Strokes start between 16 and 495 and then move at most 4 units a step on each axis, so a
        // long one may wander off the 512-unit canvas.
        double x = next(480) + 16.0, y = next(480) + 16.0;
        const std::uint32_t points = 5 + next(86);
        for (std::uint32_t p = 0; p < points; ++p) {
            json += (p ? ", [" : "[") + std::to_string(x) + ", " + std::to_string(y) + ", 0." +
                    std::to_string(1 + next(9)) + "]";
            x += static_cast<double>(next(9)) - 4.0;
            y += static_cast<double>(next(9)) - 4.0;
        }
        json += "]}";
    }
    return json + "]}";
}

// Threads change how fast, never what: a large file tessellated on several threads, and files
// drawn at once, give the pixels of one thread drawing one file after another.
TEST_F(render, threadsGiveTheSamePixels) {
    writeText(dir / "large.json", handwriting(1, 900));  // some 43,000 points: two workers
    writeText(dir / "a.json", handwriting(2, 40));
    writeText(dir / "b.json", handwriting(3, 60));
    ASSERT_EQ(run({"render", "large.json", "-o", "one.png", "--threads", "1"}).exitCode, 0);
    ASSERT_EQ(run({"render", "large.json", "-o", "eight.png", "--threads", "8"}).exitCode, 0);
    EXPECT_TRUE(host::readPng(dir / "one.png").pixels == host::readPng(dir / "eight.png").pixels);

    ASSERT_EQ(run({"render", "a.json", "b.json", "large.json", "-o", "together", "--threads", "3"})
                  .exitCode,
              0);
    for (const char* name : {"a", "b"}) {
        ASSERT_EQ(run({"render", std::string(name) + ".json", "-o", std::string(name) + ".png",
                       "--threads", "1"})
                      .exitCode,
                  0);
    }
    for (const char* name : {"a", "b"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(host::readPng(dir / "together" / (std::string(name) + ".png")).pixels ==
                    host::readPng(dir / (std::string(name) + ".png")).pixels);
    }
    EXPECT_TRUE(host::readPng(dir / "together" / "large.png").pixels ==
                host::readPng(dir / "one.png").pixels);

    run_result stats = run({"stats", "large.json", "--threads", "8"});
    ASSERT_EQ(stats.exitCode, 0) << stats.err;
    EXPECT_NE(stats.out.find(" on 2 threads"), std::string::npos) << stats.out;
}

TEST_F(render, progressBarOnlyOnATerminal) {
    const std::string hello = (examplesFolder() / "hello.json").string();
    const std::string shapes = (examplesFolder() / "shapes.inkml").string();
    // On a terminal both output streams arrive in `err`, so the bar is looked for there.
    run_result shown = runInkrOnTerminal({"render", hello, shapes, "-o", "out"}, dir);
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_NE(shown.err.find("] 1/2 files"), std::string::npos) << shown.err;
    EXPECT_NE(shown.err.find("[##############################] 2/2 files"), std::string::npos)
        << shown.err;
    // A bad file's message takes the bar's line, and the bar goes on below it.
    writeText(dir / "bad.json", "{");
    run_result failed = runInkrOnTerminal({"render", "bad.json", hello, "-o", "out2"}, dir);
    EXPECT_EQ(failed.exitCode, 2);
    EXPECT_NE(failed.err.find("\033[Kinkr: bad.json:1:2: not valid JSON"), std::string::npos)
        << failed.err;
    EXPECT_NE(failed.err.find("2/2 files"), std::string::npos) << failed.err;
    EXPECT_TRUE(fs::exists(dir / "out2" / "hello.png"));
    EXPECT_FALSE(fs::exists(dir / "out2" / "bad.png"));
}

using hit = inkr_test;

TEST_F(hit, findsTheStrokesUnderARectangleAndNoneOverEmptySpace) {
    // The ids are out of order and include 0, so the queries show that ids are printed in
    // ascending order and that stroke 0 is not mistaken for empty space.
    writeText(dir / "known.json", R"({"canvas": {"width": 200, "height": 100}, "strokes": [
        {"id": 5, "width": 2, "points": [[20, 20], [180, 20]]},
        {"id": 9, "width": 2, "points": [[100, 40], [100, 90]]},
        {"id": 0, "width": 3, "points": [[20, 80]]}]})");
    struct query {
        std::vector<std::string> extra;
        std::string out;
    };
    // Rectangles are in pixels of the image, not in canvas units. At twice the size, 60,30,120,50
    // covers 30,15 to 60,25 on the canvas and touches only stroke 5; at the canvas's own size the
    // same numbers reach x = 100 and find only stroke 9.
    const query queries[] = {
        {{"--rect", "30,15,60,25"}, "5\n"},
        {{"--rect", "95,50,105,60"}, "9\n"},
        {{"--rect", "18,78,22,82"}, "0\n"},
        {{"--rect", "0,0,199,99"}, "0\n5\n9\n"},
        {{"--rect", "60,25,30,15"}, "5\n"},  // corners in either order
        {{"--rect", "130,40,190,90"}, ""},   // empty space
        {{"--rect", "30,15,60,25", "--json"}, "[5]\n"},
        {{"--rect", "130,40,190,90", "--json"}, "[]\n"},
        {{"--rect", "60,30,120,50", "--size", "400x200"}, "5\n"},  // twice the canvas
        {{"--rect", "60,30,120,50", "--scale", "2"}, "5\n"},       // the same by --scale
        {{"--rect", "60,30,120,50"}, "9\n"},
        {{"--rect", "-50,-50,25,25"}, "5\n"},  // partly outside the image
        {{"--rect", "-50,-50,-1,-1"}, ""},     // wholly outside
        {{"--rect", "150,90,5000,5000"}, ""},  // beyond the far corner
    };
    // The default engine, and each engine by name: the ids passes agree.
    for (const std::vector<std::string>& engine :
         {std::vector<std::string>{}, {"--engine", "cpu"}, {"--engine", "gl"}}) {
        for (const query& q : queries) {
            std::vector<std::string> arguments = {"hit", "known.json"};
            arguments.insert(arguments.end(), q.extra.begin(), q.extra.end());
            arguments.insert(arguments.end(), engine.begin(), engine.end());
            SCOPED_TRACE(::testing::PrintToString(arguments));
            run_result result = run(arguments);
            // Finding nothing is a success too: code 0 with empty output, or [] with --json.
            EXPECT_EQ(result.exitCode, 0) << result.err;
            EXPECT_EQ(result.out, q.out);
        }
    }
    // An image too large: the advice names options hit has.
    run_result huge = run({"hit", "known.json", "--rect", "0,0,1,1", "--scale", "1000"});
    EXPECT_EQ(huge.exitCode, 2);
    EXPECT_NE(huge.err.find("give --size or a smaller --scale"), std::string::npos) << huge.err;
    // Too few numbers, too many, a fraction, letters, and a number beyond 32 bits. rfind from
    // position 0 can match only at the start, so the message must begin with the option's name.
    for (const char* rect : {"1,2,3", "1,2,3,4,5", "1.5,0,5,5", "a,b,c,d", "0,0,9999999999999,1"}) {
        run_result result = run({"hit", "known.json", "--rect", rect});
        EXPECT_EQ(result.exitCode, 2) << rect;
        EXPECT_EQ(result.err.rfind("inkr: --rect ", 0), 0u) << result.err;
    }
}

// A thin stroke with a wide one drawn over its middle: the ids pass sees only the wide one there,
// --all finds both; neither finds anything where there is no ink.
TEST_F(hit, allFindsCoveredStrokesTheIdsPassCannot) {
    writeText(dir / "covered.json", R"({"canvas": {"width": 200, "height": 100}, "strokes": [
        {"id": 3, "width": 1, "points": [[20, 50], [180, 50]]},
        {"id": 4, "width": 20, "points": [[100, 20], [100, 80]]},
        {"id": 8, "width": 1, "points": [[20, 90], [60, 90]]}]})");
    struct query {
        std::vector<std::string> extra;
        std::string ids;  // by the ids pass
        std::string all;  // with --all
    };
    const query queries[] = {
        {{"--rect", "95,45,105,55"}, "4\n", "3\n4\n"},  // where the wide stroke covers the thin
        {{"--rect", "30,45,40,55"}, "3\n", "3\n"},      // the thin stroke alone
        {{"--rect", "150,60,190,80"}, "", ""},          // no ink
        {{"--rect", "0,0,199,99"}, "3\n4\n8\n", "3\n4\n8\n"},
        // The thin stroke ends at x = 181 with its cap; one pixel beyond is empty to both.
        {{"--rect", "183,40,190,60"}, "", ""},
        {{"--rect", "95,45,105,55", "--json"}, "[4]\n", "[3, 4]\n"},
    };
    for (const query& q : queries) {
        std::vector<std::string> arguments = {"hit", "covered.json"};
        arguments.insert(arguments.end(), q.extra.begin(), q.extra.end());
        SCOPED_TRACE(::testing::PrintToString(arguments));
        run_result ids = run(arguments);
        EXPECT_EQ(ids.exitCode, 0) << ids.err;
        EXPECT_EQ(ids.out, q.ids);
        // The trace was made before this, so a failure of either run shows the arguments without
        // --all; the expression that failed tells which run it was.
        arguments.push_back("--all");
        run_result all = run(arguments);
        EXPECT_EQ(all.exitCode, 0) << all.err;
        EXPECT_EQ(all.out, q.all);
    }
}

TEST_F(hit, findsInkmlTracesByTheirIndex) {
    const fs::path sample = examplesFolder() / "shapes.inkml";
    // The whole image holds all four traces.
    run_result all = run({"hit", sample.string(), "--rect", "0,0,100000,100000", "--json"});
    // The rectangle may run past the image, as the queries on known.json show, so the test need
    // not know the picture's size. Indices count from 0.
    ASSERT_EQ(all.exitCode, 0) << all.err;
    EXPECT_EQ(all.out, "[0, 1, 2, 3]\n");
}

}  // namespace
}  // namespace zarn::ink::inkr::test
