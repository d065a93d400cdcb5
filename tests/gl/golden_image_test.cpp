// The sample ink examples/hello.json drawn into a 600 x 240 RGBA8 target and compared with the
// golden image tests/data/gl_hello.png. Edges may differ slightly between rasterizers, so the
// test counts pixels that differ by more than a few levels and allows a small share of them.
//
// To refresh the golden image after a deliberate change to the shaders or the tessellation,
// look at the new picture, then run (from the build folder of scripts/test):
//   INK_REFRESH_GOLDEN=1 tests/gl/gl_engine_tests --gtest_filter='golden_image.*'
// which writes tests/data/gl_hello.png in the source tree. A failing run writes what it drew
// beside the test program as gl_hello_actual.png.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "gl_test_support.h"
#include "host/ink_configuration.h"
#include "host/json_reader.h"
#include "host/png_io.h"
#include "ink_renderer/ink_renderer.h"

namespace zarn::graphics::gl::test {
namespace {

constexpr int levels = 4;               // a pixel differs when a channel moves by more than this
constexpr double allowedShare = 0.002;  // of all pixels

ink::host::rgba_image drawHello() {
    const auto document = ink::host::readJsonInk(INK_EXAMPLES_DIR "/hello.json");
    EXPECT_TRUE(document.canvas.given);
    EXPECT_EQ(document.canvas.x, 0.0f);
    EXPECT_EQ(document.canvas.y, 0.0f);
    const auto width = static_cast<std::uint32_t>(document.canvas.width);
    const auto height = static_cast<std::uint32_t>(document.canvas.height);

    const auto& engine = sharedEngine();
    auto configuration = std::make_shared<ink::host::ink_configuration>();
    auto renderer = ink::createInkRenderer(configuration, engine);
    for (const auto& stroke : document.strokes) {
        renderer->addStroke(stroke);
    }
    auto target = engine->createColorTarget(width, height);
    bindTarget(*engine, target, width, height);
    engine->clear(1, 0xffffffffu, 1.0f, 0);
    const graphics::viewport area{0.0f, 0.0f, document.canvas.width, document.canvas.height,
                                  0.0f, 1.0f};
    renderer->drawInk(engine, {2.0f / document.canvas.width, 2.0f / document.canvas.height}, area,
                      0, 0, false, false);

    ink::host::rgba_image image;
    image.width = width;
    image.height = height;
    image.pixels.resize(std::size_t{width} * height * 4);
    const auto cells = readAll(target, width, height);
    std::memcpy(image.pixels.data(), cells.data(), image.pixels.size());
    return image;
}

TEST(golden_image, helloInkMatchesItsGoldenImage) {
    const std::filesystem::path golden = INK_TEST_DATA_DIR "/gl_hello.png";
    const ink::host::rgba_image drawn = drawHello();
    if (std::getenv("INK_REFRESH_GOLDEN") != nullptr) {
        ink::host::writePng(golden, drawn);
        GTEST_SKIP() << "wrote " << golden;
    }
    const ink::host::rgba_image expected = ink::host::readPng(golden);
    ASSERT_EQ(drawn.width, expected.width);
    ASSERT_EQ(drawn.height, expected.height);

    std::size_t differing = 0;
    std::size_t inked = 0;
    for (std::size_t i = 0; i < drawn.pixels.size(); i += 4) {
        bool differs = false;
        for (std::size_t c = 0; c < 4; ++c) {
            const int delta = int{drawn.pixels[i + c]} - int{expected.pixels[i + c]};
            differs = differs || delta > levels || delta < -levels;
        }
        differing += differs ? 1 : 0;
        inked += (expected.pixels[i] != 255 || expected.pixels[i + 1] != 255 ||
                  expected.pixels[i + 2] != 255)
                     ? 1
                     : 0;
    }
    const std::size_t pixels = drawn.pixels.size() / 4;
    EXPECT_GT(inked, pixels / 50) << "the golden image holds hardly any ink";
    EXPECT_LE(static_cast<double>(differing), allowedShare * static_cast<double>(pixels))
        << differing << " of " << pixels << " pixels differ by more than " << levels << " levels";
    if (HasFailure()) {
        ink::host::writePng(INK_TEST_OUTPUT_DIR "/gl_hello_actual.png", drawn);
    }
}

}  // namespace
}  // namespace zarn::graphics::gl::test
