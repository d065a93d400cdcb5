// Ink of its nominal width: a page of handwriting-like strokes at pressure 1
// (tests/data/handwriting_page.json) carries as much ink as the same strokes drawn by Skia
// (tests/data/handwriting_page_skia.png, made with ../shared/peers/render_skia.js), within 8 %.
// A fade that starts at the outline and runs inwards loses about a pixel of width on every stroke
// and carries some 25 % less.

#include <gtest/gtest.h>

#include <string>

#include "document_drawing.h"
#include "engine_test_support.h"

namespace zarn::graphics::test {
namespace {

class ink_mass : public engine_test {};

TEST_P(ink_mass, handwritingPageCarriesAsMuchInkAsSkiaDraws) {
    const auto drawn =
        drawDocument(engine, kind.colorTarget, INK_TEST_DATA_DIR "/handwriting_page.json");
    const auto skia = ink::host::readPng(INK_TEST_DATA_DIR "/handwriting_page_skia.png");
    ASSERT_EQ(drawn.width, skia.width);
    ASSERT_EQ(drawn.height, skia.height);
    const double ours = inkMass(drawn);
    const double theirs = inkMass(skia);
    ASSERT_GT(theirs, 1000.0) << "the page holds hardly any ink";
    RecordProperty("ink_mass_ratio", std::to_string(ours / theirs));
    EXPECT_NEAR(ours / theirs, 1.0, 0.08) << "ours " << ours << ", Skia's " << theirs;
}

INK_INSTANTIATE_FOR_ENGINES(ink_mass);

}  // namespace
}  // namespace zarn::graphics::test
