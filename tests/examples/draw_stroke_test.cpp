// examples/draw_stroke.cpp, the README's first program, draws its stroke: blue ink along the
// points it gives, white paper elsewhere, in a PNG of the size it asks for.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include <unistd.h>

#include "host/png_io.h"

namespace zarn::ink::test {
namespace {

namespace fs = std::filesystem;

struct rgb {
    int r, g, b;
};

rgb at(const host::rgba_image& image, std::uint32_t x, std::uint32_t y) {
    const std::size_t i = (std::size_t{y} * image.width + x) * 4;
    return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]};
}

TEST(draw_stroke_example, writesAPictureOfItsBlueStroke) {
    const fs::path dir = fs::temp_directory_path() / ("draw_stroke_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path out = dir / "stroke.png";
    const std::string command = std::string("'") + DRAW_STROKE_PATH + "' '" + out.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const host::rgba_image image = host::readPng(out);
    fs::remove_all(dir);
    ASSERT_EQ(image.width, 256u);
    ASSERT_EQ(image.height, 128u);
    // On the stroke's points: blue ink.
    for (const auto& [x, y] : {std::pair{20u, 60u}, {90u, 20u}, {160u, 90u}, {230u, 40u}}) {
        SCOPED_TRACE(::testing::Message() << x << ", " << y);
        const rgb p = at(image, x, y);
        EXPECT_LT(p.r, 80);
        EXPECT_LT(p.g, 80);
        EXPECT_GT(p.b, 200);
    }
    // Away from it: the white page.
    for (const auto& [x, y] : {std::pair{0u, 0u}, {255u, 127u}, {128u, 120u}, {40u, 110u}}) {
        SCOPED_TRACE(::testing::Message() << x << ", " << y);
        const rgb p = at(image, x, y);
        EXPECT_EQ(p.r + p.g + p.b, 3 * 255);
    }
}

}  // namespace
}  // namespace zarn::ink::test
