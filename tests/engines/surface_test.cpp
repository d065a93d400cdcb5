// Surfaces: row 0 is the top row, readPixels clips, clear colours are packed ARGB.

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "engine_test_support.h"

namespace zarn::graphics::test {
namespace {

// Width and height differ so that swapped axes or a wrong row stride show up in the cell
// comparisons.
constexpr std::uint32_t width = 8;
constexpr std::uint32_t height = 4;
// Fills the buffers before a read; a cell that still holds it was left alone by readPixels.
constexpr std::uint32_t sentinel = 0xdeadbeefu;

class surface_test : public engine_test {
protected:
    std::shared_ptr<ieffect2> ids = engine->getResourceCache()->createEffect(
        engine, description(L"surface_ids", L"ink_pixel_shader_ids.cso",
                            blendImage({0, 2, 1, 1, 0, 0, 0, 15})));
    painter paint{engine};

    // An id surface whose top-left 3 x 1 pixels hold 5 and whose pixel (x, y) elsewhere holds 0.
    std::shared_ptr<isurface> marked() {
        auto target = engine->createSurface(width, height, 1, 2, 5, 0, 1, 0);
        bindTarget(*engine, target, width, height);
        engine->clear(1, 0, 1.0f, 0);
        // The last four arguments are the left, top, right and bottom edges, so this covers x 0 to
        // 2 of row 0. It must follow the clear, which would wipe the mark.
        paint.fill(*ids, flat(width, height, {0, 0, 0, 1}, 5.0f), 0.0f, 0.0f, 3.0f, 1.0f);
        return target;
    }
};

// The mark touches one corner, so a vertical flip would move it to row 3 and a mirrored row to x 5
// to 7.
TEST_P(surface_test, idSurfaceReturnsTheTopRowFirst) {
    const auto cells = readAll(marked(), width, height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            EXPECT_EQ(asFloat(cells[y * width + x]), (y == 0 && x < 3) ? 5.0f : 0.0f)
                << "pixel " << x << ", " << y;
        }
    }
}

// The clear takes packed ARGB while the bytes read back start with red. The clear's red, green and
// blue differ, so an exchange of red and blue would give 0x80 where 0x20 is expected.
TEST_P(surface_test, colourTargetReturnsTheTopRowFirstAsRedGreenBlueAlphaBytes) {
    auto ballpen = engine->getResourceCache()->createEffect(
        engine, description(L"surface_ballpen", L"ink_pixel_shader_ballpen.cso",
                            blendImage({0, 2, 1, 1, 2, 1, 1, 15})));
    auto target = colorTarget(width, height);
    bindTarget(*engine, target, width, height);
    engine->clear(1, 0xff204080u, 1.0f, 0);  // alpha ff, red 20, green 40, blue 80
    paint.fill(*ballpen, flat(width, height, {1.0f, 0.0f, 0.0f, 1.0f}), 6.0f, 3.0f, 8.0f, 4.0f);
    const auto cells = readAll(target, width, height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t cell = cells[y * width + x];
            const bool red = y == 3 && x >= 6;  // bottom right
            EXPECT_EQ(channel(cell, 0), red ? 0xffu : 0x20u) << x << ", " << y;
            EXPECT_EQ(channel(cell, 1), red ? 0x00u : 0x40u) << x << ", " << y;
            EXPECT_EQ(channel(cell, 2), red ? 0x00u : 0x80u) << x << ", " << y;
            EXPECT_EQ(channel(cell, 3), 0xffu) << x << ", " << y;
        }
    }
}

// Drawing positions are relative to the viewport: local x 0 to 2 of local row 0 land on surface x
// 4 to 6 of row 2. An engine that measured the viewport from the bottom edge would put them in row
// 0.
TEST_P(surface_test, aNarrowedDrawingAreaKeepsItsTopRowAtTheTop) {
    auto target = engine->createSurface(width, height, 1, 2, 5, 0, 1, 0);
    bindTarget(*engine, target, width, height);
    engine->clear(1, 0, 1.0f, 0);
    auto area = std::make_shared<render_target>();
    area->viewport = {4.0f, 2.0f, 4.0f, 2.0f, 0.0f, 1.0f};  // the bottom-right quarter
    engine->setViewport(area, false);
    paint.fill(*ids, flat(4, 2, {0, 0, 0, 1}, 5.0f), 0.0f, 0.0f, 3.0f, 1.0f);  // its top row
    const auto cells = readAll(target, width, height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            EXPECT_EQ(asFloat(cells[y * width + x]), (y == 2 && x >= 4 && x < 7) ? 5.0f : 0.0f)
                << "pixel " << x << ", " << y;
        }
    }
}

// The destination keeps the requested width as its row stride even when the rectangle is clipped.
// For x 6, y 2, w 4, h 3 the surface covers columns 6 to 7 and rows 2 to 3, so cells 0, 1, 4 and 5
// are written and the others keep the sentinel.
TEST_P(surface_test, readPixelsClipsAndNeverWritesOutside) {
    const auto target = marked();
    auto texture = std::dynamic_pointer_cast<itexture>(target);
    const auto full = readAll(target, width, height);

    struct read_case {
        const char* what;
        std::uint32_t level, x, y, w, h;
    };
    // In the wrapping corner x + w comes to 0x10 if taken in 32 bits, which could pass for a
    // rectangle that reaches the surface. The huge row must write just six cells, x 2 to 7.
    const read_case table[] = {
        {"inside", 0, 1, 0, 3, 2},
        {"beyond the right and bottom", 0, 6, 2, 4, 3},
        {"right of the surface", 0, width, 0, 2, 2},
        {"below the surface", 0, 0, height, 2, 2},
        {"wrapping corner", 0, 0xfffffff0u, 0xfffffff0u, 0x20, 0x20},
        {"one huge row", 0, 2, 1, 0xffffffffu, 1},
        {"empty", 0, 0, 0, 0, 3},
        {"level 1", 1, 0, 0, 2, 2},
    };
    for (const read_case& row : table) {
        // The rectangle's cells (at most 1024 of them are looked at) and a guard band.
        const std::uint64_t area = std::uint64_t{row.w} * row.h;
        std::vector<std::uint32_t> cells(
            static_cast<std::size_t>(std::min<std::uint64_t>(area, 1024) + 16), sentinel);
        texture->readPixels(row.level, row.x, row.y, row.w, row.h, cells.data());
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const std::uint64_t cx = row.w == 0 ? 0 : i % row.w;
            const std::uint64_t cy = row.w == 0 ? 0 : i / row.w;
            const std::uint64_t sx = row.x + cx;
            const std::uint64_t sy = row.y + cy;
            // The test on cy keeps the guard band behind the last row out of the expected writes.
            // The sums sx and sy are 64 bits wide, so they do not wrap.
            const bool inside =
                row.level == 0 && row.w != 0 && cy < row.h && sx < width && sy < height;
            const std::uint32_t want =
                inside ? full[static_cast<std::size_t>(sy * width + sx)] : sentinel;
            EXPECT_EQ(cells[i], want) << row.what << ", cell " << i;
        }
    }
}

TEST_P(surface_test, newSurfacesHoldZerosAndEmptyOnesDrawNothing) {
    const auto target = colorTarget(width, height);
    for (const std::uint32_t cell : readAll(target, width, height)) {
        EXPECT_EQ(cell, 0u);
    }
    // No columns means no pixels, yet binding, clearing, drawing and reading must still go
    // through. The cell asked for lies outside the surface and keeps the sentinel.
    auto empty = engine->createSurface(0, 3, 1, 2, 5, 0, 1, 0);
    bindTarget(*engine, empty, 0, 3);
    engine->clear(1, 0xffffffffu, 1.0f, 0);
    paint.fill(*ids, flat(1, 3, {0, 0, 0, 1}, 5.0f), 0.0f, 0.0f, 1.0f, 3.0f);
    std::uint32_t cell = sentinel;
    std::dynamic_pointer_cast<itexture>(empty)->readPixels(0, 0, 0, 1, 1, &cell);
    EXPECT_EQ(cell, sentinel);
}

// The viewport covers x 2 to 4 and y 1 to 2; cells outside it keep the zeros of a new surface. Red
// 0x33 is 51 of 255, so the cells inside read 0.2.
TEST_P(surface_test, clearFillsTheDrawingAreaOnlyWithTheRedChannelOfAnIdSurface) {
    auto target = engine->createSurface(width, height, 1, 2, 5, 0, 1, 0);
    bindTarget(*engine, target, width, height);
    auto area = std::make_shared<render_target>();
    area->viewport = {2.0f, 1.0f, 3.0f, 2.0f, 0.0f, 1.0f};
    engine->setViewport(area, false);
    engine->clear(1, 0x00330000u, 1.0f, 0);  // red 0x33
    const auto cells = readAll(target, width, height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
            EXPECT_FLOAT_EQ(asFloat(cells[y * width + x]), inside ? 0x33 / 255.0f : 0.0f)
                << x << ", " << y;
        }
    }
}

TEST_P(surface_test, aViewportOfNoSizeOrPositionClearsAndDrawsNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const viewport table[] = {
        {nan, 0.0f, 4.0f, 4.0f, 0.0f, 1.0f},
        {0.0f, 0.0f, -1.0f, 4.0f, 0.0f, 1.0f},
        {0.0f, 0.0f, 4.0f, std::numeric_limits<float>::infinity(), 0.0f, 1.0f},
    };
    // Each viewport gets a new surface, so its cells start at zero. A clear that got through would
    // leave 1 and a draw 5, which tells the two apart.
    for (const viewport& area : table) {
        auto target = engine->createSurface(width, height, 1, 2, 5, 0, 1, 0);
        bindTarget(*engine, target, width, height);
        auto bound = std::make_shared<render_target>();
        bound->viewport = area;
        engine->setViewport(bound, false);
        engine->clear(1, 0x00ff0000u, 1.0f, 0);
        paint.fill(*ids, flat(width, height, {0, 0, 0, 1}, 5.0f), 0.0f, 0.0f, 8.0f, 4.0f);
        for (const std::uint32_t cell : readAll(target, width, height)) {
            EXPECT_EQ(asFloat(cell), 0.0f);
        }
    }
}

// The refused createSurface calls each vary one thing from the form used above: the third, fifth
// or seventh argument, or a width too large.
TEST_P(surface_test, refusesSurfacesItCannotMake) {
    EXPECT_THROW(engine->createSurface(4, 4, 2, 2, 5, 0, 1, 0), std::invalid_argument);
    EXPECT_THROW(engine->createSurface(4, 4, 1, 2, 21, 0, 1, 0), std::invalid_argument);
    EXPECT_THROW(engine->createSurface(4, 4, 1, 2, 5, 0, 4, 0), std::invalid_argument);
    EXPECT_THROW(engine->createSurface(0x7fffffffu, 1, 1, 2, 5, 0, 1, 0), std::invalid_argument);
    EXPECT_THROW(colorTarget(1, 0xffffffffu), std::invalid_argument);
    // Without pixels in one direction there is nothing to refuse in the other.
    EXPECT_NO_THROW(engine->createSurface(0, 0xffffffffu, 1, 2, 5, 0, 1, 0));
    EXPECT_NO_THROW(colorTarget(0xffffffffu, 0));
}

// TEST_P bodies run only for the parameters of an instantiation, so without this line the tests
// above would not run.
INK_INSTANTIATE_FOR_ENGINES(surface_test);

}  // namespace
}  // namespace zarn::graphics::test
