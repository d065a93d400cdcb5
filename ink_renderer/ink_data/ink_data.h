#pragma once

// The implementation behind iink_data, with the geometry records: ink_vertex (also the GPU vertex
// layout), ink_block and ink_bundle. Internal to the project: the library, and the host kit and
// tools built with it, reach geometry through these members; hosts use ink data only through
// createInkData and iink_data.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "ink_renderer/ink_data/zeroed_vector.h"
#include "ink_renderer/ink_renderer.h"

namespace zarn::ink {

struct ink_data : public iink_data {
    // One vertex of the triangle strips; stride 16 in the GPU vertex buffer.
    struct ink_vertex {
        float x;
        float y;
        float pressure;  // the pressure of the point the vertex was made for, bit for bit
        float edge;      // across the stroke: 1 on the centre line, 0 or 2 on the outline
    };
    // One triangle strip: the geometry of one intake call.
    struct ink_block {
        std::weak_ptr<iink_stroke> stroke;  // weak: geometry never keeps a stroke alive
        std::uint32_t start = 0;            // first vertex in the store
        std::uint32_t bundleOffset = 0;     // first vertex relative to its bundle's start
        std::uint32_t count = 0;            // number of vertices
    };
    // At most getMaxVerticesPerBundle() consecutive vertices, uploaded to the GPU in one piece,
    // with the blocks or pieces of blocks inside it. Consecutive bundles overlap by two vertices
    // where a block continues from one into the next.
    struct ink_bundle {
        std::vector<ink_block> blocks;
        std::uint32_t start = 0;
        std::uint32_t count = 0;
    };

    // The vertex store's vector (zeroed_vector.h: new elements are zeros, written only where
    // the memory is not zero already).
    using vertex_vector = zeroed_vector<ink_vertex>;

    explicit ink_data(std::shared_ptr<iink_renderer_configuration> configuration);
    // A snapshot: shares the given vectors instead of allocating a store of its own, so that
    // taking it costs the same whatever the store's size.
    ink_data(std::shared_ptr<iink_renderer_configuration> configuration,
             std::shared_ptr<vertex_vector> vertices,
             std::shared_ptr<std::vector<ink_block>> blocks,
             std::shared_ptr<std::vector<ink_bundle>> bundles, const rectangle& bounds);
    ~ink_data() override;

    void append(std::shared_ptr<iink_data> other) override;
    // append(other) for an `other` whose used vertices this store holds already, from where
    // this data's vertices end on (parallel tessellation writes them there itself, on several
    // threads): only its blocks are taken, moved by that offset, and bundled. Throws
    // std::length_error, changing nothing, when the store does not reach that far. Virtual so
    // that the host kit, which links none of the library's code, reaches it.
    virtual void appendPlaced(const ink_data& other);
    std::uint32_t getBundleCount() const override;
    std::uint32_t getBlockCount(std::uint32_t bundleIndex) const override;

    std::shared_ptr<iink_renderer_configuration> configuration;
    // The vertex store: its size is its capacity; the vertices in use end at the last block.
    std::shared_ptr<vertex_vector> vertices;
    std::shared_ptr<std::vector<ink_block>> blocks;
    std::shared_ptr<std::vector<ink_bundle>> bundles;
    rectangle bounds;

private:
    // Takes the first `sourceBlockCount` of `source` (room reserved) with their starts moved by
    // `offset`, and bundles them from block `targetBlockCount` on.
    void appendBlocks(const std::vector<ink_block>& source, std::size_t sourceBlockCount,
                      std::uint64_t offset, std::uint32_t targetBlockCount);
};
static_assert(sizeof(ink_data::ink_vertex) == 16);
static_assert(offsetof(ink_data::ink_vertex, x) == 0 && offsetof(ink_data::ink_vertex, y) == 4);
static_assert(offsetof(ink_data::ink_vertex, pressure) == 8);
static_assert(offsetof(ink_data::ink_vertex, edge) == 12);

}  // namespace zarn::ink
