#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "ink_renderer/ink_renderer.h"

namespace zarn::ink {

// Cells read back from the id target. Each cell is `_floatsPerCell` floats of which only the first
// is read: a value not greater than 0 (or NaN) is no stroke; a value v > 0 is the stroke whose id
// is v truncated toward zero, minus 1, modulo 2^32 (so 1.0 is id 0 and 0.5 is id 4294967295).
// A value of 2^32 or more, +infinity included, is the largest id 4294967295: the ids pass writes
// 2^32 for the ids whose float rounds up to 2^32, and nothing it writes lies higher.
// Made with shared ownership by the renderer's getIdsMap and only read from then on.
class ink_ids_map : public iink_ids_map {
public:
    ink_ids_map() = default;
    ~ink_ids_map() override;

    // Region coordinates are in id-target pixels, the same as _x1/_y1. A map that was never
    // populated fails an internal check (the library hands out only populated maps).
    void findIds(std::uint32_t x1, std::uint32_t y1, std::uint32_t x2, std::uint32_t y2,
                 std::map<unsigned int, bool>& ids) override;

    // What the cells of a new buffer hold: 0 (no stroke), or nothing yet for a caller that
    // writes every cell itself and would otherwise pay for filling them twice.
    enum class initial_cells { zero, unset };

    // Takes the geometry, releases the old cells and allocates width x height x floatsPerCell
    // floats, as `initial` says, whose address goes to *buffer for the caller to fill (rows
    // packed, row 0 first). Throws std::bad_alloc when the allocation fails or the float count
    // passes 2^32 - 1; the map is then left with the new geometry but without cells.
    void populate(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height,
                  std::uint32_t floatsPerCell, float** buffer,
                  initial_cells initial = initial_cells::zero);

    std::uint32_t _x1 = 0;
    std::uint32_t _y1 = 0;
    std::uint32_t _widthInCells = 0;  // also the row stride of findIds
    std::uint32_t _heightInCells = 0;
    std::uint32_t _rowPitchInCells = 0;
    std::uint32_t _floatsPerCell = 1;
    std::unique_ptr<float[]> _idsMap;
};

}  // namespace zarn::ink
