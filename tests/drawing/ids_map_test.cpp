/*
 * Checks how a map of cell values is filled through populate and turned into a set of stroke ids
 * by findIds. Shapes declared at the top hold a position, a size and the cell floats; makeMap
 * turns one into a live map, and a table of regions then compares the resulting set with the one
 * expected. The remaining tests cover repeated queries on one set, the state populate leaves after
 * success and after failure, and the check that stops findIds on a map that was never populated.
 * populate has to run first in each case, since it provides the buffer the cells are written to.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "ink_renderer/ink_ids_map/ink_ids_map.h"
#include "zarn/diagnostics.h"

namespace zarn::ink {
namespace {

constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

using id_set = std::map<unsigned int, bool>;

// The field order matters, because the shapes below are brace-initialised by position. x and y are
// the coordinates of the first cell, not an offset into cells.
struct map_shape {
    std::uint32_t x, y, width, height, floatsPerCell;
    std::vector<float> cells;  // width * height * floatsPerCell floats, rows packed
};

// populate hands back a pointer to the map's own storage, so the copy writes straight into the map
// and nothing here frees the buffer. cells must not hold more floats than populate was asked for;
// shapes with a zero dimension leave it empty, and the copy then writes nothing.
std::shared_ptr<ink_ids_map> makeMap(const map_shape& shape) {
    auto map = std::make_shared<ink_ids_map>();
    float* buffer = nullptr;
    map->populate(shape.x, shape.y, shape.width, shape.height, shape.floatsPerCell, &buffer);
    std::copy(shape.cells.begin(), shape.cells.end(), buffer);
    return map;
}

// Columns 10..13, rows 20..22.
const map_shape kGrid{10,
                      20,
                      4,
                      3,
                      1,
                      {
                          1.0f, 0.0f, 5.0f, 0.5f,   // ids 0, -, 4, 4294967295
                          -3.0f, kNaN, 2.0f, 2.0f,  // -, -, 1, 1
                          9.0f, 0.0f, 3.0f, 7.9f,   // 8, -, 2, 6
                      }};
// A 1 x 1 map at the origin, so that the region 0, 0, 0, 0 reads exactly the value v.
map_shape single(float v) {
    return {0, 0, 1, 1, 1, {v}};
}
// Two floats per cell: only the first one counts.
const map_shape kPairs{0, 0, 2, 2, 2, {1.0f, 50.0f, 0.0f, 60.0f, 3.0f, 70.0f, 4.0f, 80.0f}};
// Columns 4294967294..4294967297 (the last two lie beyond the coordinate range), row 0.
// Rows longer than the runs findIds skips at once: ids at the start, inside and at the tail of
// runs, repeated and new ones next to each other, and one after a long run of the same stroke.
map_shape wide() {
    map_shape shape{0, 0, 70, 3, 1, std::vector<float>(70 * 3, 0.0f)};
    // Returns a reference into shape.cells, so the assignments below write the cell itself. Row 1,
    // column 64 is index 1 * 70 + 64 = 134.
    auto at = [&](std::uint32_t c, std::uint32_t r) -> float& { return shape.cells[r * 70 + c]; };
    at(5, 0) = 3.0f;
    at(40, 0) = 3.0f;
    at(41, 0) = 2.0f;
    at(69, 0) = 9.0f;
    for (std::uint32_t c = 0; c < 64; ++c) {
        at(c, 1) = 9.0f;
    }
    at(64, 1) = 12.0f;
    // A positive value below 1 counts as a stroke: the fraction is dropped to give 0, and 0 - 1
    // wraps to 4294967295.
    at(0, 2) = 0.5f;
    at(31, 2) = 20.0f;
    at(32, 2) = 21.0f;
    return shape;
}
// 4294967294 + 4 does not fit in 32 bits and would wrap to 2, so a right edge computed that way
// would make the map look empty. Only the first two cells can be reached, which gives ids 0 and 1.
const map_shape kAtTheEdge{kMax - 1, 0, 4, 1, 1, {1.0f, 2.0f, 3.0f, 4.0f}};

// Both corners of a region are inclusive: 12, 20, 12, 20 is the single cell holding 5.0, which
// yields id 4.
TEST(IdsMap, FindIds) {
    struct row {
        const char* name;
        map_shape map;
        std::uint32_t x1, y1, x2, y2;
        // What the set holds before the call. Entries for ids outside the region have to survive
        // with their value, even when it is false.
        id_set before;
        id_set after;
    };
    // Twelve cells give seven ids: four cells hold no stroke (0, -3, NaN and 0), and the two cells
    // of 2.0 share id 1. The value 7.9 loses its fraction first, so it gives 7 - 1 = 6.
    const id_set gridIds{{0, true}, {4, true}, {kMax, true}, {1, true},
                         {8, true}, {2, true}, {6, true}};
    const row rows[] = {
        {"whole map", kGrid, 10, 20, 13, 22, {}, gridIds},
        {"region up to the largest coordinate", kGrid, 0, 0, kMax, kMax, {}, gridIds},
        {"right of the map", kGrid, 14, 0, kMax, kMax, {{7, true}}, {{7, true}}},
        {"below the map", kGrid, 0, 23, kMax, kMax, {}, {}},
        {"left of the map", kGrid, 0, 0, 9, kMax, {}, {}},
        {"above the map", kGrid, 0, 0, kMax, 19, {}, {}},
        {"single cell", kGrid, 12, 20, 12, 20, {}, {{4, true}}},
        {"single empty cell", kGrid, 11, 20, 11, 20, {}, {}},
        {"one column through every row",
         kGrid,
         12,
         0,
         12,
         kMax,
         {},
         {{4, true}, {1, true}, {2, true}}},
        {"one row through every column",
         kGrid,
         0,
         22,
         kMax,
         22,
         {},
         {{8, true}, {2, true}, {6, true}}},
        {"clipped corner", kGrid, 12, 21, kMax, kMax, {}, {{1, true}, {2, true}, {6, true}}},
        {"inverted region", kGrid, 13, 20, 12, 22, {}, {}},
        {"entries are kept and set true",
         kGrid,
         12,
         20,
         12,
         20,
         {{4, false}, {99, false}},
         {{4, true}, {99, false}}},
        {"1.0 is id 0", single(1.0f), 0, 0, 0, 0, {}, {{0, true}}},
        {"5.0 is id 4", single(5.0f), 0, 0, 0, 0, {}, {{4, true}}},
        {"0.5 wraps to the largest id", single(0.5f), 0, 0, 0, 0, {}, {{kMax, true}}},
        {"0 is no stroke", single(0.0f), 0, 0, 0, 0, {}, {}},
        {"-0 is no stroke", single(-0.0f), 0, 0, 0, 0, {}, {}},
        {"negative is no stroke", single(-5.0f), 0, 0, 0, 0, {}, {}},
        {"NaN is no stroke", single(kNaN), 0, 0, 0, 0, {}, {}},
        {"-infinity is no stroke", single(-kInf), 0, 0, 0, 0, {}, {}},
        {"largest float below 2^32", single(4294967040.0f), 0, 0, 0, 0, {}, {{4294967039u, true}}},
        {"2^32 is the largest id", single(4294967296.0f), 0, 0, 0, 0, {}, {{kMax, true}}},
        {"beyond 2^32 is the largest id", single(1e30f), 0, 0, 0, 0, {}, {{kMax, true}}},
        {"+infinity is the largest id", single(kInf), 0, 0, 0, 0, {}, {{kMax, true}}},
        {"long rows",
         wide(),
         0,
         0,
         kMax,
         kMax,
         {},
         {{2, true}, {1, true}, {8, true}, {11, true}, {kMax, true}, {19, true}, {20, true}}},
        {"long rows clipped inside a run",
         wide(),
         41,
         0,
         68,
         1,
         {},
         {{1, true}, {8, true}, {11, true}}},
        {"first float of each cell", kPairs, 0, 0, 1, 1, {}, {{0, true}, {2, true}, {3, true}}},
        {"origin plus size beyond 32 bits", kAtTheEdge, 0, 0, kMax, 0, {}, {{0, true}, {1, true}}},
        {"left of a map at the edge", kAtTheEdge, 0, 0, kMax - 2, 0, {}, {}},
        {"width 0", {5, 5, 0, 3, 1, {}}, 0, 0, kMax, kMax, {}, {}},
        {"height 0", {5, 5, 3, 0, 1, {}}, 0, 0, kMax, kMax, {}, {}},
        {"no floats per cell", {0, 0, 2, 2, 0, {}}, 0, 0, kMax, kMax, {}, {}},
        {"no floats per cell on the largest map",
         {0, 0, kMax, kMax, 0, {}},
         0,
         0,
         kMax,
         kMax,
         {},
         {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        id_set ids = r.before;
        makeMap(r.map)->findIds(r.x1, r.y1, r.x2, r.y2, ids);
        // Compares the whole set including the flags, so a surplus id fails just as a missing one
        // does.
        EXPECT_EQ(ids, r.after);
    }
}

// findIds adds to the caller's set without clearing it. The first call reads 1.0 and adds id 0,
// the second reads 7.9 and adds id 6.
TEST(IdsMap, SecondRegionAddsToTheFirst) {
    auto map = makeMap(kGrid);
    id_set ids;
    map->findIds(10, 20, 10, 20, ids);
    map->findIds(13, 22, 13, 22, ids);
    EXPECT_EQ(ids, (id_set{{0, true}, {6, true}}));
}

TEST(IdsMap, PopulateSetsGeometryAndZeroCells) {
    ink_ids_map map;
    float* buffer = nullptr;
    map.populate(3, 4, 5, 6, 2, &buffer);
    EXPECT_EQ(map._x1, 3u);
    EXPECT_EQ(map._y1, 4u);
    EXPECT_EQ(map._widthInCells, 5u);
    EXPECT_EQ(map._heightInCells, 6u);
    EXPECT_EQ(map._rowPitchInCells, 5u);
    EXPECT_EQ(map._floatsPerCell, 2u);
    // Stops the test on a mismatch, because the loop below reads 60 floats through this pointer.
    ASSERT_EQ(buffer, map._idsMap.get());
    for (int i = 0; i < 5 * 6 * 2; ++i) {
        ASSERT_EQ(buffer[i], 0.0f);
    }
    id_set ids;
    // Zero means no stroke, so a freshly populated map reports nothing even for the largest
    // region.
    map.findIds(0, 0, kMax, kMax, ids);
    EXPECT_TRUE(ids.empty());
}

// 65536 * 65536 and 65536 * 32768 * 2 are both exactly 2^32, which wraps to 0 in 32-bit arithmetic
// and would pass for an empty map. The last row exceeds 64 bits as well, so a plain 64-bit product
// is not enough either.
TEST(IdsMap, PopulateBeyondThe32BitRangeThrowsAndLeavesNoCells) {
    struct row {
        std::uint32_t width, height, floatsPerCell;
    };
    // From exactly 2^32 floats on, however the count is made up.
    for (const row r :
         {row{65536, 65536, 1}, row{65536, 32768, 2}, row{kMax, 1, 2}, row{1, 2, 1u << 31},
          row{1u << 31, 1u << 31, 1}, row{kMax, kMax, 1}, row{kMax, kMax, kMax}}) {
        SCOPED_TRACE(std::to_string(r.width) + " x " + std::to_string(r.height) + " x " +
                     std::to_string(r.floatsPerCell));
        ink_ids_map map;
        float* buffer = nullptr;
        // A successful call first, so that there are cells to give up and a known pointer to
        // compare with.
        map.populate(0, 0, 2, 2, 1, &buffer);
        // Only compared afterwards, never read through: once the second populate has thrown, the
        // map no longer holds the cells.
        float* unchanged = buffer;
        EXPECT_THROW(map.populate(1, 2, r.width, r.height, r.floatsPerCell, &buffer),
                     std::bad_alloc);
        EXPECT_EQ(map._idsMap, nullptr);
        EXPECT_EQ(buffer, unchanged);
        // The new geometry is stored although the allocation failed, so after the exception the
        // width describes cells that do not exist.
        EXPECT_EQ(map._widthInCells, r.width);
    }
}

TEST(IdsMapDeathTest, FindIdsBeforePopulateFailsTheCheck) {
    // The statement runs in a child process, so the replaced traceHandler does not reach other
    // tests. The handler writes to stderr because that is the stream the pattern is matched
    // against.
    EXPECT_DEATH(
        {
            traceHandler = [](const char* report) { std::fputs(report, stderr); };
            ink_ids_map map;
            id_set ids;
            map.findIds(0, 0, 1, 1, ids);
        },
        "ASSERTION FAILED: _idsMap != nullptr\nmessage: Cannot call findIds\\(\\) without "
        "calling populate\\(\\) first\\.");
}

}  // namespace
}  // namespace zarn::ink
