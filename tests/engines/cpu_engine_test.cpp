// What only the CPU engine promises: the same pixels whatever number of threads draws them, no
// fault on strips no host should send, and edges shared by triangles covered exactly once.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "engines/cpu/engine_access.h"

namespace zarn::graphics::test {
namespace {

const std::vector<std::uint8_t> noBlend = blendImage({0, 2, 1, 1, 0, 0, 0, 15});
// Source colour times source alpha plus destination times its inverse, so the result depends on
// drawing order. Mask 7 leaves the target's alpha untouched.
const std::vector<std::uint8_t> ballpenBlend = blendImage({1, 5, 6, 1, 2, 1, 1, 7});
// Both factors are one and the operation is addition on all four channels, so each pixel ends up
// as the sum of what was drawn over it.
const std::vector<std::uint8_t> addBlend = blendImage({1, 2, 2, 1, 2, 2, 1, 15});

// Strips of random vertices over a target, a wide range of sizes and overlaps, so that blending
// order shows in the pixels: each pixel's value depends on which triangles reached it in which
// order.
// `near`: the walk is kept within 20 pixels of the target (a small target on one thread is drawn
// without binning then).
std::vector<vertex> randomStrip(std::mt19937& random, std::uint32_t count, float width,
                                float height, bool near) {
    std::uniform_real_distribution<float> x(-20.0f, width + 20.0f);
    std::uniform_real_distribution<float> y(-20.0f, height + 20.0f);
    std::uniform_real_distribution<float> unit(0.0f, 2.0f);
    std::vector<vertex> strip;
    vertex last{x(random), y(random), unit(random), unit(random)};
    for (std::uint32_t i = 0; i < count; ++i) {
        // Mostly small steps, as ink's are, now and then a long one across the target.
        const float reach = i % 17 == 0 ? 1.0f : 0.05f;
        last = {last.x + (x(random) - width / 2) * reach, last.y + (y(random) - height / 2) * reach,
                unit(random) * 0.5f, unit(random)};
        if (near) {
            last.x = std::clamp(last.x, -20.0f, width + 20.0f);
            last.y = std::clamp(last.y, -20.0f, height + 20.0f);
        }
        strip.push_back(last);
    }
    return strip;
}

// Raw cells of the two targets. The sums are kept as the bit patterns of floats, so comparing them
// finds even a difference in the last bit.
struct drawn_pictures {
    std::vector<std::uint32_t> colours;
    std::vector<std::uint32_t> sums;
};

// `stripCount` strips of 3,000 vertices into each of two targets: more than 43 fill the queue
// (2^17 vertices) and are drawn in several passes, in the background from 4 threads on.
struct drawn_scene {
    int strips;
    std::uint32_t width;
    std::uint32_t height;
    bool near;  // randomStrip's
};

drawn_pictures drawWithThreads(std::uint32_t threads, const drawn_scene& scene) {
    const std::uint32_t width = scene.width;
    const std::uint32_t height = scene.height;
    const int stripCount = scene.strips;
    constexpr std::uint32_t vertices = 3000;
    auto engine = cpu::createCpuEngine(threads);
    EXPECT_EQ(engine->threadCount(), threads);
    auto cache = engine->getResourceCache();
    auto ballpen = cache->createEffect(
        engine, description(L"ballpen", L"ink_pixel_shader_ballpen.cso", ballpenBlend));
    auto sums =
        cache->createEffect(engine, description(L"sums", L"ink_pixel_shader_ids.cso", addBlend));
    painter paint(engine, vertices);
    std::mt19937 random(17);
    std::vector<std::vector<vertex>> strips;
    for (int i = 0; i < stripCount; ++i) {
        strips.push_back(randomStrip(random, vertices, float(width), float(height), scene.near));
    }

    drawn_pictures result;
    auto colour = engine->createColorTarget(width, height);
    bindTarget(*engine, colour, width, height);
    engine->clear(1, 0xffffffffu, 1.0f, 0);
    for (std::size_t i = 0; i < strips.size(); ++i) {
        constants values = flat(width, height, {0.1f * float(i % 5), 0.3f, 0.8f, 0.7f});
        values.colorB[0] = 1.0f;
        paint.upload(strips[i]);
        paint.drawStrip(*ballpen, values, 0, vertices - 2);
    }
    result.colours = readAll(colour, width, height);

    auto target = engine->createSurface(width, height, 1, 2, 5, 0, 1, 0);
    bindTarget(*engine, target, width, height);
    engine->clear(1, 0, 1.0f, 0);
    for (std::size_t i = 0; i < strips.size(); ++i) {
        // Sums of thirds are rounded differently in another order.
        paint.upload(strips[i]);
        paint.drawStrip(*sums, flat(width, height, {0, 0, 0, 1}, 1.0f / 3.0f + float(i)), 0,
                        vertices - 2);
    }
    result.sums = readAll(target, width, height);
    return result;
}

TEST(cpu_engine, drawsTheSameBytesWithOneTwoAndFifteenThreads) {
    // One pass, and several (drawn in the background from 4 threads while the next is queued);
    // a target of a few tiles with every vertex near it, which one thread draws without binning.
    for (const drawn_scene& scene :
         {drawn_scene{12, 300, 200, false}, drawn_scene{100, 300, 200, false},
          drawn_scene{12, 192, 128, true}}) {
        SCOPED_TRACE(std::to_string(scene.strips) + " strips, " + std::to_string(scene.width) +
                     " x " + std::to_string(scene.height));
        const drawn_pictures one = drawWithThreads(1, scene);
        std::size_t inked = 0;
        for (const std::uint32_t cell : one.colours) {
            inked += cell != 0xffffffffu ? 1 : 0;
        }
        ASSERT_GT(inked, one.colours.size() / 4) << "too little drawn to show anything";
        for (const std::uint32_t threads : {2u, 4u, 15u}) {
            const drawn_pictures other = drawWithThreads(threads, scene);
            EXPECT_TRUE(other.colours == one.colours) << threads << " threads, colours";
            EXPECT_TRUE(other.sums == one.sums) << threads << " threads, sums";
        }
    }
}

// A colour target read in place: what is queued for it is drawn first (the strips fill the queue
// more than once, so a pass may still be drawing in the background), and the bytes are
// readPixels' bytes. Other surfaces are refused.
TEST(cpu_engine, drawnPixelsAreTheReadBackBytesInPlace) {
    constexpr std::uint32_t width = 300;
    constexpr std::uint32_t height = 200;
    constexpr std::uint32_t vertices = 3000;
    auto engine = cpu::createCpuEngine(6);
    auto ballpen = engine->getResourceCache()->createEffect(
        engine, description(L"ballpen", L"ink_pixel_shader_ballpen.cso", ballpenBlend));
    painter paint(engine, vertices);
    std::mt19937 random(5);
    auto colour = engine->createColorTarget(width, height);
    bindTarget(*engine, colour, width, height);
    engine->clear(1, 0xffffffffu, 1.0f, 0);
    for (int i = 0; i < 60; ++i) {
        paint.upload(randomStrip(random, vertices, width, height, false));
        paint.drawStrip(*ballpen, flat(width, height, {0.2f, 0.3f, 0.8f, 0.7f}), 0, vertices - 2);
    }
    const std::uint8_t* drawn = cpu::drawnPixels(*engine, colour);
    const std::vector<std::uint32_t> read = readAll(colour, width, height);
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(std::memcmp(drawn, read.data(), read.size() * 4u), 0);
    EXPECT_NE(read.front(), 0u);  // cleared at least

    auto floats = engine->createSurface(width, height, 1, 2, 5, 0, 1, 0);
    EXPECT_THROW(cpu::drawnPixels(*engine, floats), std::invalid_argument);
    auto other = cpu::createCpuEngine(1);
    EXPECT_THROW(cpu::drawnPixels(*engine, other->createColorTarget(4, 4)), std::invalid_argument);
    EXPECT_THROW(cpu::drawnPixels(*engine, nullptr), std::invalid_argument);
}

TEST(cpu_engine, threadCountCanBeChangedBetweenDraws) {
    auto engine = cpu::createCpuEngine(3);
    EXPECT_EQ(engine->threadCount(), 3u);
    engine->setThreadCount(1);
    EXPECT_EQ(engine->threadCount(), 1u);
    // Zero names no particular count; the test only requires that at least one thread remains to
    // draw.
    engine->setThreadCount(0);
    EXPECT_GE(engine->threadCount(), 1u);
}

class shared_edges : public engine_test {};

TEST_P(shared_edges, triangleFansCoverEveryPixelOnce) {
    // Thin triangles around centres that fall on pixel centres and corners, summed by additive
    // blending into a float target: each pixel inside is covered by exactly one triangle.
    constexpr std::uint32_t size = 32;
    auto sums = engine->getResourceCache()->createEffect(
        engine, description(L"edge_sums", L"ink_pixel_shader_ids.cso", addBlend));
    painter paint(engine, 256);
    // 16.0 is a corner between pixels, 16.5 is the centre of a pixel, and 15.75 is neither. With
    // 16.5 shared edges run exactly through pixel centres, where the rule for ties decides which
    // triangle owns the pixel.
    for (const float centre : {16.0f, 16.5f, 15.75f}) {
        auto target = engine->createSurface(size, size, 1, 2, 5, 0, 1, 0);
        bindTarget(*engine, target, size, size);
        engine->clear(1, 0, 1.0f, 0);
        // A strip that alternates between points around the square [4, 28] and the centre:
        // triangles (p[i], centre, p[i + 1]) between degenerate ones, each sharing its edges with
        // its neighbours.
        std::vector<vertex> strip;
        // Walks once round the square: top, right, bottom, left. Each side has 24 points and stops
        // one short of its end corner, which the next side begins with, so no point occurs twice.
        for (int side = 0; side < 4; ++side) {
            for (int k = 0; k < 24; ++k) {
                const auto along = static_cast<float>(4 + k);
                const float points[4][2] = {
                    {along, 4.0f}, {28.0f, along}, {32.0f - along, 28.0f}, {4.0f, 32.0f - along}};
                strip.push_back({points[side][0], points[side][1], 1.0f, 1.0f});
                strip.push_back({centre, centre, 1.0f, 1.0f});
            }
        }
        // Repeating the first point closes the ring with the triangle (last point, centre, first
        // point). That makes 4 * 24 * 2 + 1 = 193 vertices and 191 triangles; without it a wedge
        // would stay empty.
        strip.push_back(strip.front());
        paint.upload(strip);
        paint.drawStrip(*sums, flat(size, size, {0, 0, 0, 1}, 1.0f), 0,
                        static_cast<std::uint32_t>(strip.size()) - 2);
        const auto cells = readAll(target, size, size);
        // Pixels 5 to 26 have their centres between 5.5 and 26.5, well inside the square. The
        // outermost covered ring is left out.
        for (std::uint32_t y = 5; y < 27; ++y) {
            for (std::uint32_t x = 5; x < 27; ++x) {
                // Exact equality is right here: a gap between neighbours leaves 0 and a pixel
                // drawn twice holds 2.
                EXPECT_EQ(asFloat(cells[y * size + x]), 1.0f)
                    << "centre " << centre << ", pixel " << x << ", " << y;
            }
        }
        // Row 0 and column 0 lie outside the square, which starts at 4, so they must still hold
        // the cleared 0.
        for (std::uint32_t i = 0; i < size; ++i) {
            EXPECT_EQ(asFloat(cells[i]), 0.0f) << "row 0, pixel " << i;
            EXPECT_EQ(asFloat(cells[i * size]), 0.0f) << "column 0, pixel " << i;
        }
    }
}

INK_INSTANTIATE_FOR_ENGINES(shared_edges);

class bad_strips : public engine_test {};

TEST_P(bad_strips, degenerateHugeOffTargetAndNanVerticesDrawNoFault) {
    constexpr std::uint32_t size = 16;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // Close to the largest float, about 3.4e38, so the difference between two such coordinates of
    // opposite sign overflows to infinity.
    const float huge = 3.0e38f;
    auto ballpen = engine->getResourceCache()->createEffect(
        engine, description(L"bad_ballpen", L"ink_pixel_shader_ballpen.cso", ballpenBlend));
    const struct {
        const char* what;
        std::vector<vertex> strip;
    } table[] = {
        {"all on one point", {{4, 4, 1, 1}, {4, 4, 1, 1}, {4, 4, 1, 1}, {4, 4, 1, 1}}},
        {"on one line", {{0, 0, 1, 1}, {8, 8, 1, 1}, {16, 16, 1, 1}, {4, 4, 1, 1}}},
        {"not a number", {{nan, 0, 1, 1}, {8, nan, 1, 1}, {16, 16, 1, 1}, {4, 4, nan, nan}}},
        {"infinite", {{-infinity, 0, 1, 1}, {8, infinity, 1, 1}, {16, 16, 1, 1}, {4, 4, 1, 1}}},
        {"huge, covering the target",
         {{-huge, -huge, 1, 1}, {huge, -huge, 1, 1}, {-huge, huge, 1, 1}, {huge, huge, 1, 1}}},
        {"far off the target",
         {{1e7f, 1e7f, 1, 1}, {1e7f + 5, 1e7f, 1, 1}, {1e7f, 1e7f + 5, 1, 1}}},
        {"just beyond fixed point", {{-2e6f, 8, 1, 1}, {2e6f, 0, 1, 1}, {2e6f, 16, 1, 1}}},
        {"attributes not finite",
         {{0, 0, infinity, nan},
          {16, 0, -infinity, infinity},
          {0, 16, nan, -infinity},
          {16, 16, 1e30f, -1e30f}}},
    };
    // One painter serves all rows, so a bad strip must not spoil the draws that follow it.
    painter paint(engine, 8);
    for (const auto& row : table) {
        auto target = colorTarget(size, size);
        bindTarget(*engine, target, size, size);
        engine->clear(1, 0xffffffffu, 1.0f, 0);
        paint.upload(row.strip);
        // The count is unsigned, so each row needs at least three vertices; fewer than two would
        // wrap to a huge number of triangles.
        EXPECT_NO_THROW(paint.drawStrip(*ballpen, flat(size, size, {0, 0, 0, 1}), 0,
                                        static_cast<std::uint32_t>(row.strip.size()) - 2))
            << row.what;
        const auto cells = readAll(target, size, size);
        // Says nothing about the colours drawn. It only requires that the draw returns and the
        // target can still be read in full, 16 * 16 = 256 cells.
        EXPECT_EQ(cells.size(), std::size_t{size} * size) << row.what;
    }
}

INK_INSTANTIATE_FOR_ENGINES(bad_strips);

}  // namespace
}  // namespace zarn::graphics::test
