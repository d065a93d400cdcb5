// The library end to end on every engine: addStroke, drawInk (colour and ids passes), getIdsMap and
// findIds, checked against where the strokes' pixels must be.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "ink_scene.h"

namespace zarn::graphics::test {
namespace {

using ids = std::map<unsigned int, bool>;

constexpr std::uint32_t width = 64;
constexpr std::uint32_t height = 32;

// Distance of the pixel centre (x, y) from the segment (x0, y) to (x1, y) on row line `y0`.
double distanceToSegment(std::uint32_t x, std::uint32_t y, double x0, double x1, double y0) {
    const double cx = x + 0.5;
    const double cy = y + 0.5;
    const double nearest = std::clamp(cx, x0, x1);
    return std::hypot(cx - nearest, cy - y0);
}

class end_to_end : public engine_test {};

TEST_P(end_to_end, horizontalStrokeIsFoundExactlyWhereItsPixelsAre) {
    ink_scene scene(kind, width, height);
    // Half width 4 at pressure 1: the straight part covers rows 12 to 19 exactly.
    scene.add({{10, 16, 1, 0, 0}, {50, 16, 1, 0, 0}}, 4.0f, 7);
    auto map = scene.ids();
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const double distance = distanceToSegment(x, y, 10.0, 50.0, 16.0);
            const ids found = idsAt(*map, x, y);
            if (x >= 10 && x < 50) {
                EXPECT_EQ(found, ((y >= 12 && y < 20) ? ids{{7, true}} : ids{})) << x << ", " << y;
            } else if (distance < 3.0) {  // the round caps, inside their polygon
                EXPECT_EQ(found, (ids{{7, true}})) << x << ", " << y;
            } else if (distance > 4.5) {
                EXPECT_EQ(found, ids{}) << x << ", " << y;
            }
        }
    }
    ids all;
    map->findIds(0, 0, width - 1, height - 1, all);
    EXPECT_EQ(all, (ids{{7, true}}));
    ids none;
    map->findIds(0, 0, width - 1, 10, none);
    map->findIds(0, 21, width - 1, height - 1, none);
    EXPECT_EQ(none, ids{});
}

TEST_P(end_to_end, overlapOfTwoStrokesReportsOnlyTheLater) {
    ink_scene scene(kind, width, height);
    scene.add({{4, 16, 1, 0, 0}, {60, 16, 1, 0, 0}}, 4.0f, 1);
    scene.add({{32, 2, 1, 0, 0}, {32, 30, 1, 0, 0}}, 4.0f, 2);
    auto map = scene.ids();
    ids overlap;
    map->findIds(29, 13, 34, 18, overlap);
    EXPECT_EQ(overlap, (ids{{2, true}}));
    EXPECT_EQ(idsAt(*map, 10, 16), (ids{{1, true}}));
    EXPECT_EQ(idsAt(*map, 50, 13), (ids{{1, true}}));
    EXPECT_EQ(idsAt(*map, 32, 5), (ids{{2, true}}));
    ids row;
    map->findIds(0, 16, width - 1, 16, row);
    EXPECT_EQ(row, (ids{{1, true}, {2, true}}));
}

TEST_P(end_to_end, strokeWithIdZeroIsFoundAsZero) {
    ink_scene scene(kind, width, height);
    scene.add({{10, 16, 1, 0, 0}, {50, 16, 1, 0, 0}}, 4.0f, 0);
    auto map = scene.ids();
    EXPECT_EQ(idsAt(*map, 30, 16), (ids{{0, true}}));
    EXPECT_EQ(idsAt(*map, 30, 4), ids{});
}

TEST_P(end_to_end, largeIdsComeBackExactly) {
    // Neighbouring ids this large differ only in the last bits of a 32-bit float: a target of
    // fewer bits, or any blending, dithering or conversion on the way, would merge them.
    ink_scene scene(kind, width, height);
    scene.add({{10, 8, 1, 0, 0}, {50, 8, 1, 0, 0}}, 2.0f, 16777214);
    scene.add({{10, 24, 1, 0, 0}, {50, 24, 1, 0, 0}}, 2.0f, 16777215);
    auto map = scene.ids();
    EXPECT_EQ(idsAt(*map, 30, 8), (ids{{16777214, true}}));
    EXPECT_EQ(idsAt(*map, 30, 24), (ids{{16777215, true}}));
    EXPECT_EQ(idsAt(*map, 30, 16), ids{});
}

TEST_P(end_to_end, idsPassOverAViewportWithoutWidthFindsNothingHoweverTall) {
    ink_scene scene(kind, width, height);
    scene.add({{10, 16, 1, 0, 0}, {50, 16, 1, 0, 0}}, 4.0f, 7);
    const graphics::viewport flat{0.0f, 0.0f, 0.0f, 1.0e6f, 0.0f, 1.0f};
    scene.renderer()->drawInk(engine, scene.scale(), flat, 0, 0, false, true);
    ids found;
    scene.renderer()->getIdsMap(0, 1000000, 0)->findIds(0, 0, 100, 100, found);
    EXPECT_EQ(found, ids{});
}

TEST_P(end_to_end, idsPassOverAViewportOfNoSizeOrPositionDoesNotThrow) {
    // The library counts a width or height that is not a finite, non-negative number as 0 and
    // hands the viewport on as it is; binding the id target then makes all of it the drawing
    // area, so a position that is not a number changes nothing.
    ink_scene scene(kind, width, height);
    scene.add({{10, 16, 1, 0, 0}, {50, 16, 1, 0, 0}}, 4.0f, 7);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const struct {
        graphics::viewport area;
        bool finds;
    } table[] = {
        {{0.0f, 0.0f, nan, float{height}, 0.0f, 1.0f}, false},
        {{0.0f, 0.0f, float{width}, -1.0f, 0.0f, 1.0f}, false},
        {{0.0f, 0.0f, infinity, infinity, 0.0f, 1.0f}, false},
        {{nan, -infinity, float{width}, float{height}, nan, nan}, true},
    };
    for (const auto& row : table) {
        EXPECT_NO_THROW(
            scene.renderer()->drawInk(engine, scene.scale(), row.area, 0, 0, false, true));
        ids found;
        scene.renderer()->getIdsMap(width, height, 0)->findIds(0, 0, width - 1, height - 1, found);
        EXPECT_EQ(found, (row.finds ? ids{{7, true}} : ids{}));
    }
}

TEST_P(end_to_end, idsMapIsRelativeToTheViewportOfTheIdsPass) {
    // The id target is the size of the viewport; binding it makes all of it the drawing area, so
    // a viewport away from the origin changes nothing in the map.
    ink_scene scene(kind, width, height);
    scene.add({{10, 4, 1, 0, 0}, {50, 4, 1, 0, 0}}, 2.0f, 3);
    const graphics::viewport offset{10.0f, 5.0f, float{width}, float{height}, 0.0f, 1.0f};
    scene.renderer()->drawInk(engine, scene.scale(), offset, 0, 0, false, true);
    auto map = scene.renderer()->getIdsMap(width, height, 0);
    EXPECT_EQ(idsAt(*map, 30, 4), (ids{{3, true}}));
    EXPECT_EQ(idsAt(*map, 30, 27), ids{});
    EXPECT_EQ(idsAt(*map, 40, 9), ids{});
}

TEST_P(end_to_end, ballpenIsItsColourInsideBackgroundOutsideAndCentredCoverageAtTheOutline) {
    ink_scene scene(kind, width, height);
    // Half width 3.75: the outline runs along y = 12.25 and y = 19.75, so the centres of rows 12
    // and 19 lie a quarter pixel inside it and are covered 0.75, as a box filter would cover them.
    scene.add({{10, 16, 1, 0, 0}, {50, 16, 1, 0, 0}}, 3.75f, 1, 2);  // red
    const auto pixels = scene.colours();
    const auto at = [&](std::uint32_t x, std::uint32_t y) { return pixels[y * width + x]; };
    for (std::uint32_t x = 14; x < 46; ++x) {
        for (std::uint32_t y = 13; y < 19; ++y) {  // centres at least half a pixel inside
            EXPECT_EQ(channel(at(x, y), 0), 255u) << x << ", " << y;
            EXPECT_EQ(channel(at(x, y), 1), 0u) << x << ", " << y;
            EXPECT_EQ(channel(at(x, y), 2), 0u) << x << ", " << y;
        }
        for (const std::uint32_t y : {0u, 9u, 11u, 20u, 22u, 31u}) {  // centres outside
            EXPECT_EQ(at(x, y), 0xffffffffu) << x << ", " << y;
        }
        for (const std::uint32_t y : {12u, 19u}) {  // a quarter pixel inside the outline
            EXPECT_EQ(channel(at(x, y), 0), 255u) << x << ", " << y;
            EXPECT_NEAR(channel(at(x, y), 1), 0.25 * 255, 3.0) << x << ", " << y;
            EXPECT_EQ(channel(at(x, y), 1), channel(at(x, y), 2)) << x << ", " << y;
        }
    }
}

TEST_P(end_to_end, ballpenColourFollowsPressureFromColourAToColourB) {
    ink_scene scene(kind, width, height);
    // Colour code 4: blue at pressure 0, red at pressure 1.
    scene.add({{6, 8, 1, 0, 0}, {58, 8, 1, 0, 0}}, 4.0f, 1, 4);
    scene.add({{6, 24, 0.25f, 0, 0}, {58, 24, 0.25f, 0, 0}}, 16.0f, 2, 4);
    const auto pixels = scene.colours();
    const std::uint32_t full = pixels[8 * width + 30];
    const std::uint32_t light = pixels[24 * width + 30];
    EXPECT_EQ(channel(full, 0), 255u);
    EXPECT_EQ(channel(full, 2), 0u);
    EXPECT_NEAR(channel(light, 0), 0.25 * 255, 1.0);
    EXPECT_NEAR(channel(light, 2), 0.75 * 255, 1.0);
}

TEST_P(end_to_end, highlighterOverAColourDoesNotDarkenIt) {
    ink_scene scene(kind, width, height);
    scene.add({{4, 16, 1, 0, 0}, {60, 16, 1, 0, 0}}, 6.0f, 1, 3, true);  // yellow
    scene.add({{32, 2, 1, 0, 0}, {32, 30, 1, 0, 0}}, 6.0f, 2, 3, true);  // yellow across it
    scene.add({{8, 4, 1, 0, 0}, {56, 4, 1, 0, 0}}, 2.0f, 3, 2);          // a red ballpen line
    scene.add({{20, 0, 1, 0, 0}, {20, 12, 1, 0, 0}}, 6.0f, 4, 3, true);  // yellow over the red
    const auto pixels = scene.colours();
    const auto at = [&](std::uint32_t x, std::uint32_t y) { return pixels[y * width + x]; };
    const std::uint32_t yellow = at(10, 16);
    EXPECT_EQ(channel(yellow, 0), 255u);
    EXPECT_EQ(channel(yellow, 1), 255u);
    EXPECT_EQ(channel(yellow, 2), 0u);
    EXPECT_EQ(at(32, 16), yellow) << "two layers of one highlighter colour";
    EXPECT_EQ(at(32, 6), yellow);
    EXPECT_EQ(at(20, 4), at(40, 4)) << "red under yellow stays the red it was";
    EXPECT_EQ(channel(at(20, 4), 0), 255u);
    EXPECT_EQ(channel(at(20, 4), 1), 0u);
    EXPECT_EQ(at(45, 28), 0xffffffffu);
}

TEST_P(end_to_end, strokesSpreadOverManyBundlesAreEachFoundAtTheirPlace) {
    // A buffer of 64 vertices: short strokes fill several bundles, and a long one of many points
    // continues from bundle to bundle.
    ink_scene scene(kind, 256, 64, 64);
    for (std::uint32_t i = 0; i < 24; ++i) {
        const float x = 6.0f + 10.0f * static_cast<float>(i);
        scene.add({{x, 8, 1, 0, 0}, {x, 40, 1, 0, 0}}, 3.0f, 100 + i);
    }
    std::vector<ink::ink_point> wave;
    for (std::uint32_t i = 0; i <= 60; ++i) {
        const float x = 4.0f + 4.0f * static_cast<float>(i);
        wave.push_back({x, (i % 2 == 0) ? 52.0f : 54.0f, 1, 0, 0});
    }
    scene.add(wave, 3.0f, 7);
    ASSERT_GT(scene.renderer()->getInkData()->getBundleCount(), 4u);
    scene.colours();
    auto map = scene.ids();
    for (std::uint32_t i = 0; i < 24; ++i) {
        EXPECT_EQ(idsAt(*map, 6 + 10 * i, 24), (ids{{100 + i, true}})) << i;
        EXPECT_EQ(idsAt(*map, 11 + 10 * i, 24), ids{}) << i;
    }
    for (std::uint32_t x = 4; x < 244; ++x) {
        EXPECT_EQ(idsAt(*map, x, 53), (ids{{7, true}})) << x;
    }
}

INK_INSTANTIATE_FOR_ENGINES(end_to_end);

}  // namespace
}  // namespace zarn::graphics::test
