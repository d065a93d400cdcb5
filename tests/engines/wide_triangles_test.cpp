#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "engine_test_support.h"
#include "engines/cpu/draw_queue.h"
#include "engines/cpu/surface.h"
#include "engines/cpu/thread_pool.h"

// Triangles far larger than the target, as a stroke a million units wide makes: a tile that one
// of them overwrites whole keeps only what comes after it, so such strokes cost what their
// visible triangles do and their tile lists do not grow with triangles x tiles. The pixels must
// be those of drawing the triangles one at a time.

namespace zarn::graphics::test {
namespace {

constexpr std::uint32_t width = 300;
constexpr std::uint32_t height = 200;

const std::vector<std::uint8_t> ballpenBlend = blendImage({1, 5, 6, 1, 2, 1, 1, 7});
const std::vector<std::uint8_t> noBlend = blendImage({0, 2, 1, 1, 0, 0, 0, 15});

// A stroke `half` pixels wide around a walk through the target: side pairs with edge 0 on one
// outline and 2 on the other, as the library writes them.
std::vector<vertex> wideStroke(std::mt19937& random, std::uint32_t pairs, float half) {
    std::uniform_real_distribution<float> turn(-0.7f, 0.7f), pressure(0.2f, 1.0f);
    std::vector<vertex> strip;
    float x = width / 2.0f, y = height / 2.0f, heading = 0.0f;
    for (std::uint32_t i = 0; i < pairs; ++i) {
        heading += turn(random);
        x = std::fmin(std::fmax(x + 4.0f * std::cos(heading), 10.0f), width - 10.0f);
        y = std::fmin(std::fmax(y + 4.0f * std::sin(heading), 10.0f), height - 10.0f);
        const float nx = -std::sin(heading) * half, ny = std::cos(heading) * half;
        const float p = pressure(random);
        strip.push_back({x + nx, y + ny, p, 0.0f});
        strip.push_back({x - nx, y - ny, p, 2.0f});
    }
    return strip;
}

struct wide_draw {
    const char* name;
    float half;        // half the stroke's width in pixels
    float alpha;       // the ink's alpha
    float edgeFactor;  // above 1, no pixel is fully covered
    bool ids;          // an ids pass into a float target
    bool narrowViewport;
};

class wide_triangles : public ::testing::TestWithParam<wide_draw> {};

// Draws `strip` once as one draw, once a triangle at a time with the pixels read between (so no
// triangle is ever binned with another), and compares every byte.
TEST_P(wide_triangles, drawTheBytesOfDrawingThemOneByOne) {
    const wide_draw& c = GetParam();
    auto engine = cpu::createCpuEngine(4);
    auto cache = engine->getResourceCache();
    auto effect = cache->createEffect(
        engine, c.ids
                    ? description(L"wide_ids", L"ink_pixel_shader_ids.cso", noBlend)
                    : description(L"wide_ballpen", L"ink_pixel_shader_ballpen.cso", ballpenBlend));
    std::mt19937 random(5);
    const std::vector<vertex> strip = wideStroke(random, 120, c.half);
    painter paint(engine, static_cast<std::uint32_t>(strip.size()));
    paint.upload(strip);
    constants values = flat(width, height, {0.1f, 0.2f, 0.3f, c.alpha}, 7.0f);
    values.colorB[0] = 0.9f;
    values.colorB[1] = 0.6f;
    values.edgeFactor = c.edgeFactor;
    const auto triangles = static_cast<std::uint32_t>(strip.size()) - 2;

    auto drawn = [&](bool oneByOne) {
        auto target = c.ids ? engine->createSurface(width, height, 1, 2, 5, 0, 1, 0)
                            : engine->createColorTarget(width, height);
        bindTarget(*engine, target, width, height);
        engine->clear(1, 0xff808080u, 1.0f, 0);
        if (c.narrowViewport) {
            auto area = std::make_shared<render_target>();
            area->viewport = {70.0f, 30.0f, 150.0f, 120.0f, 0.0f, 1.0f};
            area->colorSurface = target;
            engine->setViewport(area, false);
        }
        if (!oneByOne) {
            paint.drawStrip(*effect, values, 0, triangles);
        } else {
            for (std::uint32_t t = 0; t < triangles; ++t) {
                paint.drawStrip(*effect, values, t, 1);
                readAll(target, 1, 1);  // draws what is queued
            }
        }
        return readAll(target, width, height);
    };
    const std::vector<std::uint32_t> together = drawn(false);
    const std::vector<std::uint32_t> alone = drawn(true);
    ASSERT_EQ(together.size(), alone.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < together.size(); ++i) {
        differing += together[i] != alone[i] ? 1 : 0;
    }
    EXPECT_EQ(differing, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    cpu, wide_triangles,
    ::testing::Values(wide_draw{"opaqueWide", 4.0e5f, 1.0f, 0.1f, false, false},
                      wide_draw{"opaqueBeyondFixedPoint", 3.0e6f, 1.0f, 0.1f, false, false},
                      wide_draw{"opaqueInANarrowViewport", 4.0e5f, 1.0f, 0.1f, false, true},
                      wide_draw{"translucent", 4.0e5f, 0.6f, 0.1f, false, false},
                      wide_draw{"neverFullyCovered", 4.0e5f, 1.0f, 3.0f, false, false},
                      // Its outline crosses the target: tiles are overwritten, cut and left alone.
                      wide_draw{"outlineAcrossTheTarget", 90.0f, 1.0f, 0.5f, false, false},
                      wide_draw{"idsPass", 4.0e5f, 1.0f, 0.1f, true, false},
                      wide_draw{"idsPassInANarrowViewport", 3.0e6f, 1.0f, 0.1f, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The queue's own drawing of a wide stroke onto a `side` x `side` target, in a target of its
// own, and the most entries its tile lists held.
struct queued_picture {
    std::vector<std::uint32_t> cells;
    std::size_t listed = 0;
};

queued_picture drawQueued(std::uint32_t side, float alpha, std::size_t entryLimit) {
    auto target = std::make_shared<cpu::surface>(nullptr, side, side, cpu::surface_format::rgba8);
    cpu::thread_pool pool(4);
    cpu::draw_queue queue(entryLimit);
    std::mt19937 random(9);
    std::vector<vertex> strip = wideStroke(random, 400, 5.0e5f);
    for (vertex& v : strip) {  // onto the larger target
        v.x = (v.x - width / 2.0f) * side / width + side / 2.0f;
        v.y = (v.y - height / 2.0f) * side / width + side / 2.0f;
    }
    const auto s = static_cast<float>(side);
    cpu::vertex_mapping mapping{2.0f / s, 2.0f / s, 0.0f, 0.0f, s, s};
    cpu::draw_shading shading;
    shading.kind = cpu::program_kind::ballpen;
    shading.colorA = {0.0f, 0.0f, 0.0f, alpha};
    shading.colorB = {0.5f, 0.0f, 0.0f, alpha};
    shading.edgeFactor = 0.1f;
    shading.blend.enable = true;
    shading.blend.sourceColor = cpu::blend_factor::sourceAlpha;
    shading.blend.destinationColor = cpu::blend_factor::inverseSourceAlpha;
    shading.blend.colorOperation = cpu::blend_operation::add;
    shading.blend.writeMask = 7;
    const auto whole = static_cast<std::int32_t>(side);
    cpu::screen_vertex* written = queue.append(target, static_cast<std::uint32_t>(strip.size()),
                                               mapping, shading, {0, 0, whole, whole});
    for (const vertex& v : strip) {
        *written++ = {v.x, v.y, v.pressure, v.edge};
    }
    queue.drawAll(pool);
    queued_picture picture;
    picture.listed = queue.listedAtLastDraw();
    const cpu::target_view view = target->view();
    picture.cells.assign(view.cells, view.cells + std::size_t{side} * side);
    return picture;
}

// Every triangle of an opaque wide stroke covers every tile, yet the lists hold a few entries a
// tile, not one per triangle and tile.
TEST(wide_triangles_lists, growWithTheTilesNotWithTrianglesTimesTiles) {
    constexpr std::uint32_t side = 1024;
    const std::size_t tiles = (side / cpu::tileSide) * (side / cpu::tileSide);
    const queued_picture picture = drawQueued(side, 1.0f, cpu::draw_queue::defaultEntryLimit);
    EXPECT_LT(picture.listed, 16 * tiles);
    EXPECT_GT(picture.listed, 0u);
}

// A translucent one overwrites nothing: its lists are bounded by drawing in rounds instead, and
// the rounds draw the bytes of one pass.
TEST(wide_triangles_lists, roundsBoundTheListsAndDrawTheBytesOfOnePass) {
    constexpr std::uint32_t side = 256;  // 16 tiles, 798 triangles reaching most of them
    const queued_picture onePass = drawQueued(side, 0.5f, cpu::draw_queue::defaultEntryLimit);
    const queued_picture rounds = drawQueued(side, 0.5f, 1000);
    EXPECT_GT(onePass.listed, 8000u);
    EXPECT_LE(rounds.listed, 1000u + 16u);  // a round ends after the triangle that passes it
    EXPECT_TRUE(rounds.cells == onePass.cells);
}

}  // namespace
}  // namespace zarn::graphics::test
