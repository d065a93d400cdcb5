// Ink of its nominal width: a page of handwriting-like strokes at pressure 1
// (tests/data/handwriting_page.json) carries as much ink as the same strokes drawn by Skia
// (tests/data/handwriting_page_skia.png, made with ../shared/peers/render_skia.js), within 8 %.
// A fade that starts at the outline and runs inwards loses about a pixel of width on every stroke
// and carries some 25 % less.

#include <gtest/gtest.h>

#include "document_drawing.h"
#include "gl_test_support.h"

namespace zarn::graphics::gl::test {
namespace {

TEST(ink_mass, handwritingPageCarriesAsMuchInkAsSkiaDraws) {
    const auto& engine = sharedEngine();
    const auto drawn = graphics::test::drawDocument(
        engine, [&](std::uint32_t w, std::uint32_t h) { return engine->createColorTarget(w, h); },
        INK_TEST_DATA_DIR "/handwriting_page.json");
    const auto skia = ink::host::readPng(INK_TEST_DATA_DIR "/handwriting_page_skia.png");
    ASSERT_EQ(drawn.width, skia.width);
    ASSERT_EQ(drawn.height, skia.height);
    const double ours = graphics::test::inkMass(drawn);
    const double theirs = graphics::test::inkMass(skia);
    ASSERT_GT(theirs, 1000.0) << "the page holds hardly any ink";
    RecordProperty("ink_mass_ratio", std::to_string(ours / theirs));
    EXPECT_NEAR(ours / theirs, 1.0, 0.08) << "ours " << ours << ", Skia's " << theirs;
}

}  // namespace
}  // namespace zarn::graphics::gl::test
