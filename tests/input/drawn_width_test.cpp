// Widths as drawn: strokes whose pressures come from a pressure mapping, drawn by the CPU engine,
// measured in its pixels and in the tessellated geometry. The engine shades the pixels whose
// centres lie inside the ink, a pixel d inside the outline covered 0.5 + d (clamped to 1); so
// the ink summed down a column of a straight stroke is its full width less up to half a pixel on
// each side (the part of an outline pixel whose centre lies outside), never more.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engines/cpu/cpu_engine.h"
#include "graphics/graphics.h"
#include "host/ink_configuration.h"
#include "host/ink_stroke.h"
#include "host/input/pressure_mapping.h"
#include "host/input/stroke_input.h"
#include "ink_renderer/ink_renderer.h"

namespace zarn::ink::input {
namespace {

constexpr std::uint32_t side = 64;

struct drawn {
    double ink;       // summed down the column x = 32, in pixels (1 for a black pixel)
    double geometry;  // the height of the tessellated stroke's bounds
};

// Draws a horizontal stroke across the target at y = 32.
drawn drawStroke(float width, std::vector<float> pressures) {
    auto engine = graphics::cpu::createCpuEngine(1);
    auto configuration = std::make_shared<host::ink_configuration>();
    auto renderer = createInkRenderer(configuration, engine);
    auto stroke = std::make_shared<host::ink_stroke>(1);
    stroke->setWidth(width);
    const float step = 48.0f / static_cast<float>(pressures.size() - 1);
    for (std::size_t i = 0; i < pressures.size(); ++i) {
        stroke->append(8.0f + step * static_cast<float>(i), 32.0f, pressures[i]);
    }
    renderer->addStroke(stroke);

    auto target = engine->createColorTarget(side, side);
    auto area = std::make_shared<graphics::render_target>();
    area->viewport = {0.0f, 0.0f, float{side}, float{side}, 0.0f, 1.0f};
    area->colorSurface = target;
    engine->setViewport(area, false);
    engine->setRenderSurfaces(target, nullptr, false);
    engine->clear(1, 0xffffffffu, 1.0f, 0);
    renderer->drawInk(engine, {2.0f / side, 2.0f / side}, area->viewport, 0, 0, false, false);
    std::vector<std::uint32_t> cells(std::size_t{side} * side);
    std::dynamic_pointer_cast<graphics::itexture>(target)->readPixels(0, 0, 0, side, side,
                                                                      cells.data());
    double ink = 0.0;
    for (std::uint32_t y = 0; y < side; ++y) {
        std::uint8_t rgba[4];
        std::memcpy(rgba, &cells[std::size_t{y} * side + 32], 4);
        ink += (255.0 - rgba[1]) / 255.0;  // black on white: every channel falls alike
    }
    const rectangle& bounds = renderer->getBounds();
    return {ink, double{bounds.top} - bounds.bottom};
}

struct width_case {
    const char* name;
    pressure_settings settings;
};

// Three pressures give three widths, each the mapping's half width twice over, for each curve;
// the mean pressure draws the nominal width.
TEST(drawn_width, threePressuresDrawThreeWidths) {
    const std::vector<width_case> cases = {
        {"linear", {6.0f, 3.0f, 0.5f, pressure_curve::linear()}},
        {"soft", {6.0f, 3.0f, 0.5f, pressure_curve::soft()}},
        {"firm", {6.0f, 3.0f, 0.5f, pressure_curve::firm()}},
        {"own points",
         {5.0f, 4.0f, 0.4f, pressure_curve::through({{0.0f, 0.0f}, {0.4f, 0.6f}, {1.0f, 1.0f}})}},
    };
    // The pixels: half a pixel lost on each side at most, and 256 levels of rounding in each of
    // the column's pixels. The geometry: float rounding of the outline's coordinates near 32.
    constexpr double pixelLoss = 1.0, levels = 64.0 / 255.0 / 2.0, rounding = 1e-4;
    for (const width_case& c : cases) {
        const pressure_mapping m(c.settings);
        std::vector<double> widths;
        for (const float pressure : {0.1f, c.settings.meanPressure, 0.95f}) {
            const float factor = m.factor(pressure);
            const drawn d = drawStroke(m.width(), {factor, factor, factor, factor});
            const double full = 2.0 * m.halfWidth(pressure);
            EXPECT_NEAR(d.geometry, full, rounding) << c.name << " at pressure " << pressure;
            EXPECT_LE(d.ink, full + levels) << c.name << " at pressure " << pressure;
            EXPECT_GT(d.ink, full - pixelLoss) << c.name << " at pressure " << pressure;
            widths.push_back(d.ink);
        }
        EXPECT_NEAR(drawStroke(m.width(), std::vector<float>(4, m.factor(c.settings.meanPressure)))
                        .geometry,
                    2.0 * c.settings.nominalWidth, rounding)
            << c.name;
        EXPECT_LT(widths[0] + pixelLoss, widths[1]) << c.name;
        EXPECT_LT(widths[1] + pixelLoss, widths[2]) << c.name;
    }
}

// Without the mapping the same device pressures all fall under the library's floor and draw one
// width: what the mapping is for.
TEST(drawn_width, rawDevicePressuresBelowTheFloorDrawOneWidth) {
    const drawn light = drawStroke(6.0f, {0.1f, 0.1f, 0.1f, 0.1f});
    const drawn middle = drawStroke(6.0f, {0.5f, 0.5f, 0.5f, 0.5f});
    EXPECT_EQ(light.ink, middle.ink);
    EXPECT_NEAR(light.geometry, 2.0 * 6.0 * narrowestFactor, 1e-4);
}

// A tapered end narrows to the stated width: the pen's narrowest, 0.8 of the stroke's width. The
// kept stroke's end cap, a disc of the last point's half width, reaches that far past its last
// point; untapered, it reaches the full width of the pressure.
TEST(drawn_width, taperedEndNarrowsToTheNarrowestWidth) {
    for (const float endTaper : {12.0f, 0.0f}) {
        input_settings settings;
        settings.filter.enabled = false;
        settings.pressure.nominalWidth = 5.0f;
        settings.taper = {0.0f, endTaper};
        stroke_input input(settings);
        input.begin({0.0, 8.0f, 32.0f, 1.0f}, std::make_shared<host::ink_stroke>(1));
        for (int k = 1; k <= 24; ++k) {
            input.move({4.0 * k, 8.0f + 2.0f * static_cast<float>(k), 32.0f, 1.0f});
        }
        const auto kept = input.end();
        auto engine = graphics::cpu::createCpuEngine(1);
        auto renderer = createInkRenderer(std::make_shared<host::ink_configuration>(), engine);
        renderer->addStroke(kept);
        const float lastX = kept->points()->points().back().x;
        const pressure_mapping mapping(settings.pressure);
        const float expected =
            endTaper > 0.0f ? mapping.width() * narrowestFactor : mapping.halfWidth(1.0f);
        EXPECT_NEAR(renderer->getBounds().right - lastX, expected, 1e-4f)
            << (endTaper > 0.0f ? "tapered" : "untapered");
    }
}

}  // namespace
}  // namespace zarn::ink::input
