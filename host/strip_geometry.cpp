/*
 * Answers questions about ink data by reading the record's own vectors after one downcast. Blocks
 * and vertices hang on shared pointers, and a null one is answered like an empty vector. Nothing
 * is cached, so an answer describes the data only until it next changes.
 */
#include "host/strip_geometry.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "ink_renderer/ink_data/ink_data.h"

namespace zarn::ink::host {

namespace {

// vertexFloats hands out the address of the first x for stepping four floats at a time; an added
// field or padding would shift each later vertex.
static_assert(sizeof(ink_data::ink_vertex) == 4 * sizeof(float),
              "a vertex is read as four floats");

// The cast is not checked at run time: an object of another class behind the interface would be
// undefined behaviour.
const ink_data& recordOf(const iink_data& data) {
    return static_cast<const ink_data&>(data);
}

}  // namespace

std::uint32_t blockCount(const iink_data& data) {
    const ink_data& record = recordOf(data);
    return record.blocks ? static_cast<std::uint32_t>(record.blocks->size()) : 0;
}

strip_block blockAt(const iink_data& data, std::uint32_t index) {
    // Without blocks each index is refused here, so the dereference below never meets a null
    // pointer.
    if (index >= blockCount(data)) {
        throw std::out_of_range(std::string("block ").append(std::to_string(index)).append(
            " of ink data with ").append(std::to_string(blockCount(data))).append(" blocks"));
    }
    const ink_data::ink_block& block = (*recordOf(data).blocks)[index];
    return {block.start, block.count};
}

std::uint32_t usedVertexCount(const iink_data& data) {
    const std::uint32_t blocks = blockCount(data);
    if (blocks == 0) {
        return 0;
    }
    const strip_block last = blockAt(data, blocks - 1);
    // Blocks are appended in store order, so the last one ends furthest: start 90 and count 12
    // give 102.
    return last.start + last.count;
}

std::uint32_t storedVertexCount(const iink_data& data) {
    const ink_data& record = recordOf(data);
    return record.vertices ? static_cast<std::uint32_t>(record.vertices->size()) : 0;
}

const float* vertexFloats(const iink_data& data) {
    const ink_data& record = recordOf(data);
    return record.vertices && !record.vertices->empty() ? &record.vertices->front().x : nullptr;
}

std::optional<rectangle> stripExtent(const iink_data& data, const strip_block& block) {
    const ink_data& record = recordOf(data);
    // Summed in 64 bits, since in 32 bits a start of 4294967295 with count 2 would wrap to 1 and
    // pass.
    if (!record.vertices || std::uint64_t{block.start} + block.count > record.vertices->size()) {
        return std::nullopt;
    }
    std::optional<rectangle> box;
    for (std::uint32_t v = block.start; v < block.start + block.count; ++v) {
        const ink_data::ink_vertex& p = (*record.vertices)[v];
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
            continue;
        }
        // The first finite vertex makes a box of one point, which the others widen: (1, 5) then
        // (4, 2) give left 1, top 2, right 4, bottom 5.
        if (!box.has_value()) {
            box = rectangle{p.x, p.y, p.x, p.y};
        } else {
            box->left = std::min(box->left, p.x);
            box->top = std::min(box->top, p.y);
            box->right = std::max(box->right, p.x);
            box->bottom = std::max(box->bottom, p.y);
        }
    }
    return box;
}

}  // namespace zarn::ink::host
