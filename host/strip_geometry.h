#pragma once

// Reading the geometry of ink data held by its interface (iink_data, from getInkData or
// createInkData): its blocks (one triangle strip per intake call, in intake order), their
// vertices and their boxes. The library makes every ink data as its own record; the cast to that
// record is here, so that a host needs only the public header.

#include <cstdint>
#include <optional>

#include "ink_renderer/ink_renderer.h"

namespace zarn::ink::host {

// One block: `count` vertices of the store from `start`.
struct strip_block {
    std::uint32_t start = 0;
    std::uint32_t count = 0;
};

// How many blocks the data holds.
std::uint32_t blockCount(const iink_data& data);

// Block `index`. Throws std::out_of_range for an index not below blockCount.
strip_block blockAt(const iink_data& data, std::uint32_t index);

// The vertices in use: up to the end of the last block (0 without blocks).
std::uint32_t usedVertexCount(const iink_data& data);

// The vertices the store has room for.
std::uint32_t storedVertexCount(const iink_data& data);

// The store's first vertex as four floats per vertex: x, y, the pressure of the point it was made
// for (bit for bit) and the edge (1 on the centre line, 0 or 2 on the outline); nullptr for an
// empty store. A view: valid until the data next grows or is changed.
const float* vertexFloats(const iink_data& data);

// The box around the block's vertices whose x and y are both finite, left and right the least
// and greatest x, top and bottom the least and greatest y; nothing without such vertices or for
// a block that reaches beyond the store.
std::optional<rectangle> stripExtent(const iink_data& data, const strip_block& block);

}  // namespace zarn::ink::host
