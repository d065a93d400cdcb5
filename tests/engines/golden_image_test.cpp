// The sample ink examples/hello.json drawn into a 600 x 240 RGBA8 target and compared with the
// golden image tests/data/gl_hello.png, which the GL engine drew. Every engine is held to it:
// edges may differ slightly between rasterizers, so the test counts pixels that differ by more
// than a few levels and allows a small share of them.
//
// To refresh the golden image after a deliberate change to the shaders or the tessellation,
// look at the new picture, then run (from the build folder of scripts/test):
//   INK_REFRESH_GOLDEN=1 tests/engines/engine_tests --gtest_filter='*golden_image*gl'
// which writes tests/data/gl_hello.png in the source tree from the GL engine's drawing. A failing
// run writes what it drew beside the test program as hello_actual_ENGINE.png.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "document_drawing.h"
#include "engine_test_support.h"

namespace zarn::graphics::test {
namespace {

constexpr int levels = 4;               // a pixel differs when a channel moves by more than this
constexpr double allowedShare = 0.002;  // of all pixels

class golden_image : public engine_test {};

TEST_P(golden_image, helloInkMatchesItsGoldenImage) {
    const std::filesystem::path golden = INK_TEST_DATA_DIR "/gl_hello.png";
    const ink::host::rgba_image drawn =
        drawDocument(engine, kind.colorTarget, INK_EXAMPLES_DIR "/hello.json");
    if (std::getenv("INK_REFRESH_GOLDEN") != nullptr && GetParam() == "gl") {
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
    RecordProperty("differing_pixels", std::to_string(differing));
    if (HasFailure()) {
        ink::host::writePng(INK_TEST_OUTPUT_DIR "/hello_actual_" + GetParam() + ".png", drawn);
    }
}

INK_INSTANTIATE_FOR_ENGINES(golden_image);

}  // namespace
}  // namespace zarn::graphics::test
