// Layers (igl_layers), in the desktop and the GLES dialect: copying colour targets, coverage in
// alpha for targets that are transparent where nothing is drawn (what the web package's overlay
// canvas and transparent background draw with), and the scissor of partial redraws; and the GL
// state a headless engine keeps from draw to draw, which must follow every change.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "gl_test_support.h"

namespace zarn::graphics::gl::test {
namespace {

constexpr std::uint32_t side = 8;

// The library's ballpen and highlighter blends: colours only, by source alpha or by minimum.
const blend_entry ballpenBlend{1, 5, 6, 1, 2, 1, 1, 7};
const blend_entry highlighterBlend{1, 5, 6, 4, 2, 1, 1, 7};

class layers_test : public ::testing::TestWithParam<std::string> {
protected:
    const engine_kind& kind = engineNamed(GetParam());
    std::shared_ptr<igl_engine> engine = std::dynamic_pointer_cast<igl_engine>(kind.engine);
    igl_layers& layers = dynamic_cast<igl_layers&>(*engine);

    std::shared_ptr<isurface> clearedTarget(std::uint32_t color) {
        auto target = engine->createColorTarget(side, side);
        bindTarget(*engine, target, side, side);
        engine->clear(1, color, 1.0f, 0);
        return target;
    }

    // The top-left quarter filled with `color` by an effect of `blend`.
    void fillQuarter(const blend_entry& blend, const wchar_t* pixelShader,
                     std::array<float, 4> color) {
        auto effect = engine->getResourceCache()->createEffect(
            engine, description(L"layers_effect", pixelShader, blendImage(blend)));
        painter paint(engine);
        paint.fill(*effect, flat(side, side, color), 0.0f, 0.0f, side / 2.0f, side / 2.0f);
    }

    void TearDown() override {
        layers.setCoverageInAlpha(false);
        layers.clearScissor();
    }
};

TEST_P(layers_test, copySurfaceCopiesATargetPixelForPixel) {
    auto source = clearedTarget(0xff204060u);
    fillQuarter(ballpenBlend, L"ink_pixel_shader_ballpen.cso", {0.9f, 0.1f, 0.3f, 1.0f});
    auto copy = clearedTarget(0);
    layers.copySurface(source, copy);
    const auto expected = readAll(source, side, side);
    EXPECT_EQ(readAll(copy, side, side), expected);
    EXPECT_NE(expected.front(), expected.back()) << "the fill must show in the copy";
}

TEST_P(layers_test, copySurfaceRefusesWhatItCannotCopy) {
    auto target = engine->createColorTarget(side, side);
    auto smaller = engine->createColorTarget(side, side / 2);
    auto floats = engine->createSurface(side, side, 1, 2, 5, 0, 1, 0);
    auto foreign = cpuEngine().colorTarget(side, side);
    EXPECT_THROW(layers.copySurface(target, smaller), std::invalid_argument);
    EXPECT_THROW(layers.copySurface(floats, target), std::invalid_argument);
    EXPECT_THROW(layers.copySurface(target, floats), std::invalid_argument);
    EXPECT_THROW(layers.copySurface(foreign, target), std::invalid_argument);
    EXPECT_THROW(layers.copySurface(nullptr, nullptr), std::invalid_argument);
    // A headless engine has no framebuffer to copy into or from.
    EXPECT_THROW(layers.copySurface(target, nullptr), std::logic_error);
    EXPECT_THROW(layers.copySurface(nullptr, target), std::logic_error);
}

// Over transparent black: the ballpen leaves the target's alpha alone unless coverage goes into
// alpha, which then holds the premultiplied colour a canvas shows.
TEST_P(layers_test, coverageInAlphaMakesBlendedInkOpaqueWhereItCovers) {
    for (const bool coverage : {false, true}) {
        SCOPED_TRACE(coverage ? "coverage in alpha" : "blend as given");
        layers.setCoverageInAlpha(coverage);
        auto target = clearedTarget(0);
        fillQuarter(ballpenBlend, L"ink_pixel_shader_ballpen.cso", {1.0f, 0.0f, 0.0f, 0.5f});
        const auto cells = readAll(target, side, side);
        const std::uint32_t inside = cells[side + 1];
        EXPECT_NEAR(channel(inside, 0), 128.0, 1.0);  // red * alpha either way
        EXPECT_NEAR(channel(inside, 3), coverage ? 128.0 : 0.0, 1.0);
        EXPECT_EQ(cells.back(), 0u) << "uncovered pixels stay transparent";
    }
}

// The highlighter blends by minimum, which over transparent black would give black; with
// coverage in alpha it multiplies what is beneath, so over nothing it shows its own colour.
TEST_P(layers_test, coverageInAlphaKeepsTheHighlightersColourOverNothing) {
    for (const bool coverage : {false, true}) {
        SCOPED_TRACE(coverage ? "coverage in alpha" : "blend as given");
        layers.setCoverageInAlpha(coverage);
        auto target = clearedTarget(0);
        fillQuarter(highlighterBlend, L"ink_pixel_shader_highlighter.cso",
                    {1.0f, 0.8f, 0.0f, 1.0f});
        const std::uint32_t inside = readAll(target, side, side)[side + 1];
        EXPECT_NEAR(channel(inside, 0), coverage ? 255.0 : 0.0, 1.0);
        EXPECT_NEAR(channel(inside, 1), coverage ? 204.0 : 0.0, 1.0);
        EXPECT_NEAR(channel(inside, 3), coverage ? 255.0 : 0.0, 1.0);
    }
}

// Over nothing, the highlighter's anti-aliased edge is premultiplied: no channel above alpha (a
// canvas would otherwise show a light fringe over a dark page).
TEST_P(layers_test, coverageInAlphaWritesTheHighlightersEdgesPremultiplied) {
    layers.setCoverageInAlpha(true);
    auto target = clearedTarget(0);
    auto effect = engine->getResourceCache()->createEffect(
        engine, description(L"layers_highlighter", L"ink_pixel_shader_highlighter.cso",
                            blendImage(highlighterBlend)));
    painter paint(engine);
    // A strip across the target whose edge values fade to the outline: partial coverage.
    paint.upload({{0.0f, 2.0f, 1.0f, 0.0f},
                  {side, 2.0f, 1.0f, 0.0f},
                  {0.0f, 4.0f, 1.0f, 1.0f},
                  {side, 4.0f, 1.0f, 1.0f},
                  {0.0f, 6.0f, 1.0f, 2.0f},
                  {side, 6.0f, 1.0f, 2.0f}});
    constants values = flat(side, side, {0.2f, 0.6f, 1.0f, 1.0f});
    values.edgeFactor = 1.0f;
    paint.drawStrip(*effect, values, 0, 4);
    std::size_t partial = 0;
    for (const std::uint32_t cell : readAll(target, side, side)) {
        const std::uint32_t alpha = channel(cell, 3);
        partial += alpha > 0 && alpha < 255 ? 1 : 0;
        for (int c = 0; c < 3; ++c) {
            EXPECT_LE(channel(cell, c), alpha + 1) << "channel " << c << " of " << std::hex << cell;
        }
    }
    EXPECT_GT(partial, 0u) << "the strip's edges are partly covered";
}

// The scissor limits draws and clears to its rectangle; cleared, they reach the drawing area.
TEST_P(layers_test, theScissorLimitsDrawsAndClears) {
    auto target = clearedTarget(0xffffffffu);
    layers.setScissor(2, 1, 5, 3);
    fillQuarter(ballpenBlend, L"ink_pixel_shader_ballpen.cso", {0.0f, 0.0f, 0.0f, 1.0f});
    engine->clear(1, 0xff0000ffu, 1.0f, 0);  // blue, inside the scissor only
    layers.setScissor(6, 6, 6, 8);           // empty: nothing
    engine->clear(1, 0xffff0000u, 1.0f, 0);
    layers.clearScissor();
    const auto cells = readAll(target, side, side);
    for (std::uint32_t y = 0; y < side; ++y) {
        for (std::uint32_t x = 0; x < side; ++x) {
            const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
            EXPECT_EQ(cells[y * side + x], inside ? 0xffff0000u : 0xffffffffu) << x << "," << y;
        }
    }
    fillQuarter(ballpenBlend, L"ink_pixel_shader_ballpen.cso", {0.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(readAll(target, side, side)[0], 0xff000000u) << "without the scissor ink lands";
}

// Draws that differ from the one before in one thing each: every change must reach GL, however
// much of the last draw's state the engine keeps.
TEST_P(layers_test, eachChangeBetweenDrawsReachesTheDrawing) {
    auto first = clearedTarget(0xffffffffu);
    auto ballpen = engine->getResourceCache()->createEffect(
        engine,
        description(L"cache_ballpen", L"ink_pixel_shader_ballpen.cso", blendImage(ballpenBlend)));
    painter paint(engine);
    const auto values = [](std::array<float, 4> color) { return flat(side, side, color); };
    paint.fill(*ballpen, values({1.0f, 0.0f, 0.0f, 1.0f}), 0.0f, 0.0f, 2.0f, 2.0f);
    // Another colour (the constants), another place (the vertices), the same everything else.
    paint.fill(*ballpen, values({0.0f, 0.0f, 1.0f, 1.0f}), 2.0f, 0.0f, 4.0f, 2.0f);
    // Another viewport: the same rectangle lands lower.
    auto lower = std::make_shared<render_target>();
    lower->viewport = {0.0f, 4.0f, side, side, 0.0f, 1.0f};
    engine->setViewport(lower, false);
    paint.fill(*ballpen, values({0.0f, 1.0f, 0.0f, 1.0f}), 0.0f, 0.0f, 2.0f, 2.0f);
    // Another target, then back.
    auto second = clearedTarget(0xffffffffu);
    paint.fill(*ballpen, values({0.0f, 0.0f, 0.0f, 1.0f}), 0.0f, 0.0f, 2.0f, 2.0f);
    bindTarget(*engine, first, side, side);
    // A new effect where the last one was: its own program draws.
    ballpen.reset();
    engine->getResourceCache()->createEffect(
        engine, description(L"cache_ballpen", L"ink_pixel_shader_ids.cso", blendImage({})));
    auto ids = engine->getResourceCache()->findEffect(L"cache_ballpen");
    paint.fill(*ids, flat(side, side, {0.0f, 0.0f, 0.0f, 1.0f}, 0.5f), 6.0f, 6.0f, 8.0f, 8.0f);
    const auto one = readAll(first, side, side);
    const auto two = readAll(second, side, side);
    EXPECT_EQ(one[1 * side + 1], 0xff0000ffu) << "red, top left";
    EXPECT_EQ(one[1 * side + 3], 0xffff0000u) << "blue beside it";
    EXPECT_EQ(one[5 * side + 1], 0xff00ff00u) << "green, four rows lower";
    EXPECT_EQ(one[1 * side + 5], 0xffffffffu);
    EXPECT_EQ(two[1 * side + 1], 0xff000000u) << "black on the second target";
    EXPECT_EQ(two[5 * side + 1], 0xffffffffu) << "the second target's viewport is its whole";
    // The ids program writes idPlusOne unblended into red: 0.5 of 255.
    EXPECT_NEAR(channel(one[7 * side + 7], 0), 128.0, 1.0);
    EXPECT_EQ(channel(one[7 * side + 7], 1), 0u);
}

INSTANTIATE_TEST_SUITE_P(dialects, layers_test, ::testing::Values("gl", "gles"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace zarn::graphics::gl::test
