/*
 * Checks the PNG writer and reader against each other: pictures computed in memory go through
 * writePng and readPng and must come back byte for byte, and encodePng must give the same bytes
 * however its work is spread over threads. Tests on the png_io fixture get a scratch directory
 * that is created before and deleted after each one, so they can count its entries to find
 * leftovers. The closing tests cover failures: which exception comes out and what stays on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/png_io.h"

namespace zarn::ink::host {
namespace {

namespace fs = std::filesystem;

// The seed and the test's name make up the directory's name, so different tests do not share
// files. The initializer can ask for the current test because googletest sets it before
// constructing the fixture.
struct png_io : ::testing::Test {
    fs::path dir =
        fs::temp_directory_path() /
        ("png_io_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }

    // Counts direct entries, subdirectories included but not their contents; the
    // default-constructed iterator is the end.
    std::size_t filesIn() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {}));
    }
};

TEST_F(png_io, writtenPixelsReadBackRowsTopFirst) {
    rgba_image image;
    image.width = 3;
    image.height = 2;
    image.pixels.resize(3 * 2 * 4);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        // The 24 bytes run 1, 8, 15 up to 162 without a repeat, so swapped rows or channels would
        // show.
        image.pixels[i] = static_cast<std::uint8_t>(i * 7 + 1);
    }
    writePng(dir / "a.png", image);
    EXPECT_EQ(filesIn(), 1u);  // no temporary left beside it
    rgba_image back = readPng(dir / "a.png");
    EXPECT_EQ(back.width, 3u);
    EXPECT_EQ(back.height, 2u);
    EXPECT_EQ(back.pixels, image.pixels);
}

// Pictures that need one, three and four channels, each written fast and small.
struct png_case {
    const char* name;
    png_compression compression;
    int channels;            // what the picture needs: 1 grey, 3 colour, 4 with transparency
    std::uint8_t colorType;  // IHDR's colour type the file must state
};

class png_round_trip : public ::testing::TestWithParam<png_case> {};

TEST_P(png_round_trip, readsBackTheSamePixelsInTheFewestChannels) {
    const png_case& c = GetParam();
    rgba_image image;
    image.width = 97;  // odd sizes: rows of every filter's edge cases
    image.height = 61;
    image.pixels.resize(std::size_t{image.width} * image.height * 4);
    // A fixed start and unsigned arithmetic that wraps at 32 bits give the same noise on each run.
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        state = state * 1664525u + 1013904223u;
        // Mostly white with dark strokes, as ink pages are, plus noise that every filter sees.
        const bool ink = (i / 4 % image.width + i / 4 / image.width) % 17 < 3;
        const auto level = static_cast<std::uint8_t>(ink ? state >> 24 : 255);
        image.pixels[i] = level;
        // Unless the case is grey, green and blue are noise even outside the strokes. Equal colour
        // values with alpha 255 are what make one channel enough.
        image.pixels[i + 1] = c.channels == 1 ? level : static_cast<std::uint8_t>(state >> 16);
        image.pixels[i + 2] = c.channels == 1 ? level : static_cast<std::uint8_t>(state >> 8);
        image.pixels[i + 3] = c.channels == 4 ? static_cast<std::uint8_t>(state) : 255;
    }
    const fs::path path =
        fs::temp_directory_path() /
        ("png_round_trip_" + std::string(c.name) + "_" +
         std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".png");
    writePng(path, image, c.compression);
    const rgba_image back = readPng(path);
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), {});
    // Removed before the checks, so a failing one leaves no file behind.
    fs::remove(path);
    EXPECT_EQ(back.width, image.width);
    EXPECT_EQ(back.height, image.height);
    EXPECT_TRUE(back.pixels == image.pixels);
    // Must stop the test on failure, since byte 25 is read next: 16 bytes precede the IHDR data,
    // then come 4 of width, 4 of height and 1 of bit depth.
    ASSERT_GT(bytes.size(), 26u);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[25]), c.colorType);  // IHDR data starts at 16
    EXPECT_EQ(encodePng(image, c.compression).size(), bytes.size());
}

INSTANTIATE_TEST_SUITE_P(
    cases, png_round_trip,
    ::testing::Values(png_case{"greyFast", png_compression::fast, 1, 0},
                      png_case{"greySmall", png_compression::small, 1, 0},
                      png_case{"colourFast", png_compression::fast, 3, 2},
                      png_case{"colourSmall", png_compression::small, 3, 2},
                      png_case{"transparentFast", png_compression::fast, 4, 6},
                      png_case{"transparentSmall", png_compression::small, 4, 6}),
    [](const ::testing::TestParamInfo<png_case>& info) { return std::string(info.param.name); });

// A page tall enough to be compressed in several pieces (each about 128 KiB of rows, the last
// one shorter), in each layout: the file does not depend on the thread count, and reads back to
// the same pixels.
TEST_F(png_io, piecesOnSeveralThreadsMakeOneFileThatReadsBack) {
    for (const int channels : {1, 3, 4}) {
        rgba_image image;
        // Even at one byte per pixel this is 301 * 1000 = 301,000 bytes, more than twice 128 KiB,
        // so the grey layout is split too.
        image.width = 301;
        image.height = 1000;
        image.pixels.assign(std::size_t{image.width} * image.height * 4, 255);
        std::uint32_t state = 99u + static_cast<std::uint32_t>(channels);
        for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
            state = state * 1664525u + 1013904223u;
            if ((i / 4 % image.width * 7 + i / 4 / image.width * 3) % 29 < 4) {
                const auto level = static_cast<std::uint8_t>(state >> 24);
                image.pixels[i] = level;
                image.pixels[i + 1] =
                    channels == 1 ? level : static_cast<std::uint8_t>(state >> 16);
                image.pixels[i + 2] = channels == 1 ? level : static_cast<std::uint8_t>(state >> 8);
                image.pixels[i + 3] = channels == 4 ? static_cast<std::uint8_t>(state) : 255;
            }
        }
        for (const png_compression compression : {png_compression::fast, png_compression::small}) {
            SCOPED_TRACE(std::to_string(channels) + " channels, " +
                         (compression == png_compression::fast ? "fast" : "small"));
            const std::vector<std::uint8_t> one = encodePng(image, compression, 1);
            // At four bytes per pixel the page is 1,204,000 bytes, roughly ten pieces, so 16
            // threads are more than there are pieces.
            for (const unsigned threads : {2u, 16u}) {
                EXPECT_TRUE(encodePng(image, compression, threads) == one) << threads;
            }
            // A host's own threads, which may take the pieces in any order: here the last first.
            std::size_t calls = 0;
            const parallel_runner backwards =
                [&calls](std::size_t count, const std::function<void(std::size_t)>& task) {
                    ++calls;
                    // The test comes before the decrement, so the unsigned index never wraps
                    // inside the loop: a count of 3 runs 2, 1, 0, and a count of 0 runs nothing.
                    for (std::size_t i = count; i-- > 0;) {
                        task(i);
                    }
                };
            const rgba_view view{image.pixels.data(), image.width, image.height};
            EXPECT_TRUE(encodePng(view, compression, backwards) == one);
            // Equal bytes alone would not show that the encoder used the runner it was given.
            EXPECT_GT(calls, 0u);
            // Each pass writes to the same path, so from the second on this also replaces an
            // existing file.
            writePng(dir / "pieces.png", image, compression, 5);
            const rgba_image back = readPng(dir / "pieces.png");
            EXPECT_EQ(back.width, image.width);
            EXPECT_EQ(back.height, image.height);
            EXPECT_TRUE(back.pixels == image.pixels);
        }
    }
}

TEST(png_encoding, smallIsSmallerThanFastOnInk) {
    rgba_image page;
    page.width = 256;
    page.height = 256;
    page.pixels.assign(std::size_t{page.width} * page.height * 4, 255);
    for (std::uint32_t y = 0; y < page.height; ++y) {
        for (std::uint32_t x = 0; x < page.width; ++x) {
            // Ranges from -20 to 19, and the five values around 0 are drawn: 0 gives level 0, 1
            // gives 40, 2 gives 80. At x = 6, y = 0 the sum is 18, d is -2 and the level 80.
            const int d = static_cast<int>((x * 3 + y * 5) % 40) - 20;
            if (d > -3 && d < 3) {  // diagonal anti-aliased lines
                std::uint8_t* p = page.pixels.data() + (std::size_t{y} * page.width + x) * 4;
                p[0] = p[1] = p[2] = static_cast<std::uint8_t>(40 * (d < 0 ? -d : d));
            }
        }
    }
    EXPECT_LT(encodePng(page, png_compression::small).size(),
              encodePng(page, png_compression::fast).size());
}

TEST_F(png_io, failedWritesLeaveNoFile) {
    // A valid picture, so the two failures that follow come from the path alone.
    rgba_image image{1, 1, {0, 0, 0, 255}};
    EXPECT_THROW(writePng(dir / "missing" / "a.png", image), png_error);
    // A directory where the file should go: the rename fails and the temporary is removed.
    fs::create_directory(dir / "taken.png");
    EXPECT_THROW(writePng(dir / "taken.png", image), png_error);
    // The one entry is the directory taken.png itself; a leftover temporary would make it two.
    EXPECT_EQ(filesIn(), 1u);
    // Four bytes where 2 * 2 * 4 = 16 are needed. A malformed picture is reported as
    // std::invalid_argument, unlike the file failures above, which are png_error.
    rgba_image wrong{2, 2, {0, 0, 0, 255}};
    EXPECT_THROW(writePng(dir / "b.png", wrong), std::invalid_argument);
    rgba_image empty{};
    EXPECT_THROW(writePng(dir / "c.png", empty), std::invalid_argument);
    EXPECT_EQ(filesIn(), 1u);
}

TEST_F(png_io, readingSomethingElseIsAnError) {
    // The unnamed stream is destroyed at the end of this statement, so the text is on disk before
    // readPng opens it.
    std::ofstream(dir / "x.png") << "not a png";
    EXPECT_THROW(readPng(dir / "x.png"), png_error);
    EXPECT_THROW(readPng(dir / "none.png"), png_error);
}

}  // namespace
}  // namespace zarn::ink::host
