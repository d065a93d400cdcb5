#include "ink_renderer/ink_ids_map/ink_ids_map.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <new>

#include "zarn/diagnostics.h"

namespace zarn::ink {

namespace {

// The id a cell value v > 0 stands for. Values of 2^32 and above cannot be converted to 32 bits;
// they are the largest id (the encoding of the top ids rounds up to exactly 2^32).
inline std::uint32_t cellId(float v) {
    if (v >= 4294967296.0f) {
        return std::numeric_limits<std::uint32_t>::max();
    }
    return static_cast<std::uint32_t>(v) - 1u;
}

// Enters the ids of `count` cells from `cell` on, `stride` floats apart. `last` is the value of
// the cell entered most recently: neighbouring cells mostly belong to one stroke, and entering
// the same value again changes nothing. It starts at 0, which is never entered.
void scanCells(const float* cell, std::size_t count, std::size_t stride,
               std::map<unsigned int, bool>& ids, float& last) {
    for (std::size_t i = 0; i < count; ++i, cell += stride) {
        const float v = *cell;
        if (v > 0.0f && v != last) {
            ids[cellId(v)] = true;
            last = v;
        }
    }
}

constexpr std::size_t kRun = 32;

// Whether a run of kRun packed cells holds a stroke other than `last`. Branch-free so that it
// compiles to vector compares.
inline bool holdsNews(const float* cell, float last) {
    int news = 0;
    for (std::size_t k = 0; k < kRun; ++k) {
        const float v = cell[k];
        news |= static_cast<int>(v > 0.0f) & static_cast<int>(v != last);
    }
    return news != 0;
}

// The same for packed cells (one float each), in runs that are skipped at once when they hold
// nothing new: empty cells and cells of the last stroke are by far the most common.
void scanPackedCells(const float* cell, std::size_t count, std::map<unsigned int, bool>& ids,
                     float& last) {
    std::size_t i = 0;
    for (; i + kRun <= count; i += kRun) {
        if (holdsNews(cell + i, last)) {
            scanCells(cell + i, kRun, 1, ids, last);
        }
    }
    scanCells(cell + i, count - i, 1, ids, last);
}

// width x height x floatsPerCell, or std::bad_alloc when that count passes the 32-bit range or
// does not fit the address space as floats. Three 32-bit factors may need 96 bits: the first
// product fits 64 bits, the second is checked before it is taken.
std::size_t cellFloats(std::uint32_t width, std::uint32_t height, std::uint32_t floatsPerCell) {
    constexpr std::uint64_t addressable =
        static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max()) / sizeof(float);
    constexpr std::uint64_t limit =
        std::min<std::uint64_t>(std::numeric_limits<std::uint32_t>::max(), addressable);
    const std::uint64_t cells = std::uint64_t{width} * height;
    if (floatsPerCell != 0 && cells > limit / floatsPerCell) {
        throw std::bad_alloc();
    }
    return static_cast<std::size_t>(cells * floatsPerCell);
}

}  // namespace

ink_ids_map::~ink_ids_map() = default;

void ink_ids_map::populate(std::uint32_t x, std::uint32_t y, std::uint32_t width,
                           std::uint32_t height, std::uint32_t floatsPerCell, float** buffer,
                           initial_cells initial) {
    _x1 = x;
    _y1 = y;
    _widthInCells = width;
    _heightInCells = height;
    _floatsPerCell = floatsPerCell;
    _rowPitchInCells = width;
    _idsMap.reset();

    const std::size_t floats = cellFloats(width, height, floatsPerCell);
    // new float[n] without () leaves the floats unset (make_unique_for_overwrite is missing
    // from some standard libraries the library is built with).
    _idsMap = initial == initial_cells::zero ? std::make_unique<float[]>(floats)
                                             : std::unique_ptr<float[]>(new float[floats]);
    if (buffer != nullptr) {
        *buffer = _idsMap.get();
    }
}

void ink_ids_map::findIds(std::uint32_t x1, std::uint32_t y1, std::uint32_t x2, std::uint32_t y2,
                          std::map<unsigned int, bool>& ids) {
    TRACE_ASSERT(_idsMap != nullptr, L"Cannot call findIds() without calling populate() first.");
    if (_idsMap == nullptr) {
        return;  // a debugger continued past the trap: there is nothing to read
    }
    if (_widthInCells == 0 || _heightInCells == 0 || _floatsPerCell == 0) {
        return;
    }

    // In 64 bits: the map's origin plus its size may pass 2^32.
    const std::uint64_t firstColumn = _x1;
    const std::uint64_t firstRow = _y1;
    const std::uint64_t lastColumn = firstColumn + _widthInCells - 1;
    const std::uint64_t lastRow = firstRow + _heightInCells - 1;
    if (x1 > lastColumn || x2 < firstColumn || y1 > lastRow || y2 < firstRow) {
        return;
    }
    const std::uint64_t left = std::max<std::uint64_t>(x1, firstColumn);
    const std::uint64_t right = std::min<std::uint64_t>(x2, lastColumn);
    const std::uint64_t top = std::max<std::uint64_t>(y1, firstRow);
    const std::uint64_t bottom = std::min<std::uint64_t>(y2, lastRow);
    if (left > right || top > bottom) {
        return;
    }

    const std::size_t stride = _floatsPerCell;
    const std::size_t columns = static_cast<std::size_t>(right - left + 1);
    const std::size_t firstCell = static_cast<std::size_t>(left - firstColumn);
    float last = 0.0f;
    for (std::uint64_t r = top; r <= bottom; ++r) {
        const std::size_t rowCell = static_cast<std::size_t>(r - firstRow) * _widthInCells;
        const float* cells = _idsMap.get() + (rowCell + firstCell) * stride;
        if (stride == 1) {
            scanPackedCells(cells, columns, ids, last);
        } else {
            scanCells(cells, columns, stride, ids, last);
        }
    }
}

}  // namespace zarn::ink
