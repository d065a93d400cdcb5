// The ids map on fuzzed geometry, cells and regions: origins near 2^32, sizes of 0, several
// floats per cell, cells holding NaN, infinities, negative and huge values, regions reaching
// anywhere. Every answer is compared with a plain reference scan.

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <new>

#include "fuzz/support/fuzz_input.h"
#include "ink_renderer/ink_ids_map/ink_ids_map.h"

namespace zarn::ink::fuzz {
namespace {

// Cells per map, so that a run measures behaviour, not memory.
constexpr std::uint64_t kMaxFloats = 1u << 20;

std::uint32_t coordinate(fuzz_input& in) {
    switch (in.byte() % 6) {
        case 0:
            return in.byte();
        case 1:
            return 0xffffffffu - in.byte();
        case 2:
            return in.u32();
        case 3:
            return 0x80000000u - in.byte();
        default:
            return in.u16() % 64;
    }
}

// The id of one cell, as the map documents it: v > 0 is the id trunc(v) - 1 modulo 2^32, values
// of 2^32 and above the largest id.
void referenceCell(float v, std::map<unsigned int, bool>& ids) {
    if (!(v > 0.0f)) {
        return;
    }
    const double value = v;
    const std::uint32_t id =
        value >= 4294967296.0 ? 0xffffffffu : static_cast<std::uint32_t>(value) - 1u;
    ids[id] = true;
}

void referenceFind(const ink_ids_map& map, const float* cells, std::uint64_t x1, std::uint64_t y1,
                   std::uint64_t x2, std::uint64_t y2, std::map<unsigned int, bool>& ids) {
    if (map._widthInCells == 0 || map._heightInCells == 0 || map._floatsPerCell == 0) {
        return;
    }
    const std::uint64_t left = std::max<std::uint64_t>(x1, map._x1);
    const std::uint64_t right =
        std::min<std::uint64_t>(x2, std::uint64_t{map._x1} + map._widthInCells - 1);
    const std::uint64_t top = std::max<std::uint64_t>(y1, map._y1);
    const std::uint64_t bottom =
        std::min<std::uint64_t>(y2, std::uint64_t{map._y1} + map._heightInCells - 1);
    for (std::uint64_t r = top; r <= bottom && left <= right; ++r) {
        for (std::uint64_t c = left; c <= right; ++c) {
            const std::uint64_t index =
                ((r - map._y1) * map._widthInCells + (c - map._x1)) * map._floatsPerCell;
            referenceCell(cells[index], ids);
        }
    }
}

void fuzzIdsMap(fuzz_input& in) {
    auto map = std::make_shared<ink_ids_map>();
    const int populations = 1 + in.byte() % 2;
    std::uint64_t floats = 0;
    float* cells = nullptr;
    for (int p = 0; p < populations; ++p) {
        const std::uint32_t x = coordinate(in);
        const std::uint32_t y = coordinate(in);
        const std::uint32_t width = in.flag() ? in.byte() % 70 : in.count();
        const std::uint32_t height = in.flag() ? in.byte() % 70 : in.count();
        const std::uint32_t perCell = in.byte() % 4;
        if (in.byte() % 16 == 0) {
            // A float count beyond any address space must be refused, not wrapped.
            bool refused = false;
            try {
                map->populate(x, y, 0xffffffffu - in.byte(), 0xffffffffu, 0xfffffff0u, &cells);
            } catch (const std::bad_alloc&) {
                refused = true;
            }
            FUZZ_CHECK(refused);
            return;
        }
        if (std::uint64_t{width} * height > kMaxFloats) {
            return;
        }
        floats = std::uint64_t{width} * height * perCell;
        map->populate(x, y, width, height, perCell, &cells);
        FUZZ_CHECK(map->_widthInCells == width && map->_heightInCells == height);
        FUZZ_CHECK(map->_rowPitchInCells == width);
    }
    FUZZ_CHECK(floats == 0 || cells != nullptr);
    // A few distinct values spread over the cells, as strokes cover an id target.
    float palette[8];
    for (float& value : palette) {
        value = in.flag() ? static_cast<float>(in.byte() % 6) : in.number();
    }
    for (std::uint64_t i = 0; i < floats; ++i) {
        cells[i] = palette[(in.byte() >> 5) & 7u];
    }

    std::map<unsigned int, bool> found;
    std::map<unsigned int, bool> expected;
    // Entries already present stay, and an id found turns its entry true.
    for (int k = in.byte() % 3; k > 0; --k) {
        const std::uint32_t id = in.byte() % 8;
        found[id] = false;
        expected[id] = false;
    }
    for (int query = 0; query < 8 && !in.empty(); ++query) {
        const std::uint32_t x1 = coordinate(in);
        const std::uint32_t y1 = coordinate(in);
        const std::uint32_t x2 = in.flag() ? x1 + in.byte() % 8 : coordinate(in);
        const std::uint32_t y2 = in.flag() ? y1 + in.byte() % 8 : coordinate(in);
        map->findIds(x1, y1, x2, y2, found);
        referenceFind(*map, cells, x1, y1, x2, y2, expected);
        FUZZ_CHECK(found == expected);
    }
}

}  // namespace
}  // namespace zarn::ink::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zarn::ink::fuzz::fuzz_input in(data, size);
    zarn::ink::fuzz::fuzzIdsMap(in);
    return 0;
}
