#include <gtest/gtest.h>

#include <limits>

#include "tools/inkr/ink_view.h"
#include "tools/inkr/inkr_errors.h"

namespace zarn::ink::inkr {
namespace {

TEST(ink_view, fitsTheCanvasUniformlyAndCentresIt) {
    host::ink_canvas canvas{0.0f, 0.0f, 600.0f, 240.0f, true};
    ink_view view = viewFor(canvas, image_size{300, 300}, std::nullopt);
    EXPECT_EQ(view.size.width, 300u);
    EXPECT_EQ(view.size.height, 300u);
    EXPECT_EQ(view.scale, 0.5f);
    // 600 canvas units tall at a half: 120 spare on each side.
    EXPECT_EQ(view.translateX, 0.0f);
    EXPECT_EQ(view.translateY, 180.0f);
    EXPECT_EQ(view.shaderVector().x, 2.0f * 0.5f / 300.0f);
    EXPECT_EQ(view.shaderVector().y, 2.0f * 0.5f / 300.0f);
}

TEST(ink_view, scalesTheCanvasAndMovesItsCornerToTheOrigin) {
    host::ink_canvas canvas{-10.5f, 20.0f, 100.2f, 50.0f, false};
    ink_view view = viewFor(canvas, std::nullopt, 2.0f);
    EXPECT_EQ(view.size.width, 201u);  // rounded up
    EXPECT_EQ(view.size.height, 100u);
    EXPECT_EQ(view.translateX, 10.5f);
    EXPECT_EQ(view.translateY, -20.0f);

    auto stroke = std::make_shared<host::ink_stroke>(7);
    stroke->setWidth(3.0f);
    stroke->setColor(5);
    stroke->setHighlighter(true);
    stroke->append({-10.5f, 20.0f, 0.5f, 11, 12});
    auto placed = placeStrokes({stroke}, view);
    ASSERT_EQ(placed.size(), 1u);
    const ink_point& p = placed[0]->points()->points()[0];
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_EQ(p.pressure, 0.5f);
    EXPECT_EQ(p.aux1, 11u);
    EXPECT_EQ(p.aux2, 12u);
    EXPECT_EQ(placed[0]->getId(), 7u);
    EXPECT_EQ(placed[0]->getWidth(), 3.0f);
    EXPECT_EQ(placed[0]->getColor(), 5u);
    EXPECT_TRUE(placed[0]->isHighlighter());

    // No translation: the strokes themselves.
    EXPECT_EQ(placeStrokes({stroke}, viewFor({0, 0, 10, 10, true}, std::nullopt, std::nullopt))[0],
              stroke);
}

TEST(ink_view, refusesSizesItCannotDraw) {
    host::ink_canvas canvas{0.0f, 0.0f, 600.0f, 240.0f, true};
    EXPECT_THROW(viewFor(canvas, std::nullopt, 100.0f), usage_error);
    EXPECT_THROW(viewFor(canvas, std::nullopt, 0.0f), usage_error);
    EXPECT_THROW(viewFor(canvas, std::nullopt, std::numeric_limits<float>::infinity()),
                 usage_error);
    EXPECT_THROW(viewFor(canvas, std::nullopt, std::numeric_limits<float>::quiet_NaN()),
                 usage_error);
    for (const char* text :
         {"0x10", "10x0", "16385x10", "10", "x", "10x", "ax10", "10x10x10", "-5x10"}) {
        EXPECT_THROW(parseImageSize(text, "--size"), usage_error) << text;
    }
    EXPECT_EQ(parseImageSize("16384X1", "--size").width, 16384u);
}

}  // namespace
}  // namespace zarn::ink::inkr
