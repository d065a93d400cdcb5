#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "host/ink_configuration.h"
#include "tools/inkr/ink_view.h"
#include "tools/inkr/inkr_errors.h"

namespace zarn::ink::inkr {
namespace {

std::shared_ptr<iink_renderer_configuration> defaults() {
    return std::make_shared<host::ink_configuration>();
}

host::ink_document withCanvas(float x, float y, float width, float height) {
    host::ink_document document;
    document.canvas = {x, y, width, height, true};
    return document;
}

view_request sized(std::uint32_t width, std::uint32_t height) {
    view_request request;
    request.size = image_size{width, height};
    return request;
}

view_request scaled(float scale) {
    view_request request;
    request.scale = scale;
    return request;
}

TEST(ink_view, fitsTheCanvasUniformlyAndCentresIt) {
    ink_view view = viewFor(withCanvas(0.0f, 0.0f, 600.0f, 240.0f), sized(300, 300), defaults());
    EXPECT_EQ(view.size.width, 300u);
    EXPECT_EQ(view.size.height, 300u);
    EXPECT_EQ(view.scale, 0.5f);
    // 600 canvas units tall at a half: 90 spare pixels above and below.
    EXPECT_EQ(view.offsetX, 0.0f);
    EXPECT_EQ(view.offsetY, 90.0f);
    EXPECT_EQ(view.shaderVector().x, 2.0f / 300.0f);
    EXPECT_EQ(view.shaderVector().y, 2.0f / 300.0f);
}

TEST(ink_view, scalesTheCanvasAndMovesItsCornerToTheOrigin) {
    ink_view view = viewFor(withCanvas(-10.5f, 20.0f, 100.2f, 50.0f), scaled(2.0f), defaults());
    EXPECT_EQ(view.size.width, 201u);  // rounded up
    EXPECT_EQ(view.size.height, 100u);
    EXPECT_EQ(view.offsetX, 21.0f);
    EXPECT_EQ(view.offsetY, -40.0f);

    auto stroke = std::make_shared<host::ink_stroke>(7);
    stroke->setWidth(3.0f);
    stroke->setColor(5);
    stroke->setHighlighter(true);
    stroke->append({-10.5f, 20.0f, 0.5f, 11, 12});
    stroke->append({-9.5f, 21.0f, 0.7f, 13, 14});
    auto placed = placeStrokes({stroke}, view);
    ASSERT_EQ(placed.size(), 1u);
    const ink_point& p = placed[0]->points()->points()[1];
    EXPECT_EQ(p.x, 2.0f);
    EXPECT_EQ(p.y, 2.0f);
    EXPECT_EQ(p.pressure, 0.7f);
    EXPECT_EQ(p.aux1, 13u);
    EXPECT_EQ(p.aux2, 14u);
    EXPECT_EQ(placed[0]->getId(), 7u);
    EXPECT_EQ(placed[0]->getWidth(), 6.0f);  // the file's width grows with the ink
    EXPECT_EQ(placed[0]->getColor(), 5u);
    EXPECT_TRUE(placed[0]->isHighlighter());

    // Nothing to move or widen: the strokes themselves.
    EXPECT_EQ(placeStrokes({stroke}, viewFor(withCanvas(0, 0, 10, 10), {}, defaults()))[0], stroke);
}

TEST(ink_view, refusesSizesAndWidthsItCannotDraw) {
    const host::ink_document canvas = withCanvas(0.0f, 0.0f, 600.0f, 240.0f);
    for (float scale : {100.0f, 0.0f, -1.0f, std::numeric_limits<float>::infinity(),
                        std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_THROW(viewFor(canvas, scaled(scale), defaults()), usage_error) << scale;
    }
    for (const char* text :
         {"0x10", "10x0", "16385x10", "10", "x", "10x", "ax10", "10x10x10", "-5x10"}) {
        EXPECT_THROW(parseImageSize(text, "--size"), usage_error) << text;
    }
    EXPECT_EQ(parseImageSize("16384X1", "--size").width, 16384u);
    for (pen_widths pen : {pen_widths{0.0f, 1.0f}, pen_widths{-2.0f, 1.0f}, pen_widths{2.0f, -1.0f},
                           pen_widths{std::nanf(""), 1.0f},
                           pen_widths{2.0f, std::numeric_limits<float>::infinity()}}) {
        view_request request;
        request.pen = pen;
        EXPECT_THROW(viewFor(canvas, request, defaults()), usage_error) << pen.pen << pen.minimum;
    }
    // hit has no --scale: its advice names only --size.
    view_request huge = scaled(100.0f);
    huge.offersScale = false;
    try {
        viewFor(canvas, huge, defaults());
        ADD_FAILURE() << "no error";
    } catch (const usage_error& error) {
        EXPECT_EQ(std::string(error.what()).find("--scale"), std::string::npos) << error.what();
    }
}

// A document without a canvas: a zigzag scaled to `units` on its longer side, one stroke with no
// width and one with a width of a hundredth of the drawing.
host::ink_document drawing(float units) {
    host::ink_document document;
    auto pen = std::make_shared<host::ink_stroke>(0);
    auto brush = std::make_shared<host::ink_stroke>(1);
    brush->setWidth(units / 100.0f);
    for (int i = 0; i <= 10; ++i) {
        pen->append(units * static_cast<float>(i) / 10.0f,
                    units * 0.3f * static_cast<float>(i % 2));
        brush->append(units * static_cast<float>(i) / 10.0f, units * 0.4f);
    }
    document.strokes = {pen, brush};
    return document;
}

struct placed_bounds {
    float left = 1e30f, top = 1e30f, right = -1e30f, bottom = -1e30f;
};

placed_bounds boundsOf(const std::vector<std::shared_ptr<host::ink_stroke>>& strokes) {
    placed_bounds b;
    for (const auto& stroke : strokes) {
        for (const ink_point& p : stroke->points()->points()) {
            b.left = std::min(b.left, p.x), b.right = std::max(b.right, p.x);
            b.top = std::min(b.top, p.y), b.bottom = std::max(b.bottom, p.y);
        }
    }
    return b;
}

struct units_case {
    const char* name;
    float units;
};

class ink_view_units : public ::testing::TestWithParam<units_case> {};

// Whatever the file's units, the picture without options is the same: the default size, the
// pen's pixels, the brush relative to the ink.
TEST_P(ink_view_units, framesTheDrawingAtTheDefaultSizeWithPixelWidths) {
    const host::ink_document document = drawing(GetParam().units);
    const ink_view view = viewFor(document, {}, defaults());
    EXPECT_NEAR(view.size.width, defaultLongerSide, 1.0);
    EXPECT_GT(view.size.height, 300u);
    EXPECT_LT(view.size.height, 500u);
    auto placed = placeStrokes(document.strokes, view);
    EXPECT_EQ(placed[0]->getWidth(), 1.0f);  // half of the 2-pixel pen
    EXPECT_NEAR(placed[1]->getWidth(), 9.9f, 0.2f);
    // The points lie inside the margin, with room for the widest stroke.
    placed_bounds b = boundsOf(placed);
    EXPECT_GT(b.left, autoMargin + 9.0f);
    EXPECT_LT(b.right, view.size.width - autoMargin - 9.0f);
    EXPECT_GT(b.top, autoMargin);
    EXPECT_LT(b.bottom, view.size.height - autoMargin - 9.0f);
}

INSTANTIATE_TEST_SUITE_P(units, ink_view_units,
                         ::testing::Values(units_case{"tiny", 0.9f}, units_case{"pixels", 300.0f},
                                           units_case{"device", 21700.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ink_view, scaleAndSizeFrameADrawingWithoutACanvas) {
    const host::ink_document document = drawing(100.0f);
    // --scale: the drawing at that scale plus the margins; the brush is 2 x 1 unit wide.
    const ink_view atTwo = viewFor(document, scaled(2.0f), defaults());
    EXPECT_EQ(atTwo.scale, 2.0f);
    EXPECT_NEAR(atTwo.size.width, 200.0 + 2.0 * autoMargin + 2.0 * 2.0, 2.0);
    // --size: fitted into it and centred.
    const ink_view fitted = viewFor(document, sized(600, 600), defaults());
    EXPECT_EQ(fitted.size.width, 600u);
    placed_bounds b = boundsOf(placeStrokes(document.strokes, fitted));
    EXPECT_NEAR(b.left, 600.0f - b.right, 1.0f);
    EXPECT_NEAR(b.top, 600.0f - b.bottom, 12.0f);  // the brush's half width lies below
    EXPECT_GT(b.left, autoMargin);
}

TEST(ink_view, penAndMinimumWidthsAreOutputPixels) {
    const host::ink_document document = drawing(21700.0f);
    view_request request;
    request.pen = {5.0f, 0.0f};
    auto placed = placeStrokes(document.strokes, viewFor(document, request, defaults()));
    EXPECT_EQ(placed[0]->getWidth(), 2.5f);
    // Scaled down by a factor of 40, the brush falls below any minimum but the one asked for.
    request = scaled(0.001f);
    request.pen = {2.0f, 3.2f};
    placed = placeStrokes(document.strokes, viewFor(document, request, defaults()));
    EXPECT_EQ(placed[1]->getWidth(), 2.0f);  // 3.2 pixels at the renderer's 0.8 pressure floor
    EXPECT_EQ(placed[0]->getWidth(), 2.0f);
}

TEST(ink_view, emptyInkWithoutACanvasGetsASmallBlankImage) {
    const ink_view view = viewFor(host::ink_document{}, {}, defaults());
    EXPECT_EQ(view.size.width, emptyImageSide);
    EXPECT_EQ(view.size.height, emptyImageSide);
}

}  // namespace
}  // namespace zarn::ink::inkr
