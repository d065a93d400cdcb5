// Layers (igl_layers), in the desktop and the GLES dialect: copying colour targets, and coverage
// in alpha for targets that are transparent where nothing is drawn (what the web package's
// overlay canvas and transparent background draw with).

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

    void TearDown() override { layers.setCoverageInAlpha(false); }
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
    EXPECT_THROW(layers.copySurface(nullptr, target), std::invalid_argument);
    // A headless engine has no framebuffer to copy into.
    EXPECT_THROW(layers.copySurface(target, nullptr), std::logic_error);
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

INSTANTIATE_TEST_SUITE_P(dialects, layers_test, ::testing::Values("gl", "gles"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace zarn::graphics::gl::test
