#pragma once

// The renderer's vertex store: the shared vector of vertices (which every snapshot of the
// renderer shares), its capacity, and the bounds of every vertex written since the last reset.
// The store grows only through slot() and grow(); the vertex writer carries the bounds during an
// intake call and hands them back with setBounds().

#include <cstdint>
#include <memory>
#include <vector>

#include "ink_renderer/ink_data/ink_data.h"
#include "ink_renderer/ink_renderer.h"
#include "ink_renderer/renderer/vertex_lanes.h"

namespace zarn::ink {

class vertex_store {
public:
    using ink_vertex = ink_data::ink_vertex;
    using vertex_vector = ink_data::vertex_vector;

    // An empty store that allocate() sizes to `capacity` vertices; empty bounds.
    explicit vertex_store(std::uint32_t capacity);

    // The vector itself: shared with every snapshot, which may resize it.
    const std::shared_ptr<vertex_vector>& vertices() const { return _vertices; }
    // The store's size in vertices as last seen; slot() and grow() take it from the vector first.
    std::uint32_t capacity() const { return _vertexCapacity; }
    const rectangle& bounds() const { return _bounds; }

    void setBounds(const rectangle& bounds) { _bounds = bounds; }
    void clearBounds();
    // Widens the bounds by a vertex (lanes::scalar::widen: strict comparisons).
    void include(float x, float y) { lanes::scalar::widen(_bounds, x, y); }

    // Sizes the vector to the capacity (zero vertices), as the renderer's resources are made.
    void allocate();
    // Continues on `vertices`, whose size becomes the capacity (an adopted ink data's store).
    void adopt(std::shared_ptr<vertex_vector> vertices);
    // Continues on `vertices`, a copy of the store of the same size (detaching from others).
    void replace(std::shared_ptr<vertex_vector> vertices) { _vertices = std::move(vertices); }
    // Lets go of the vector (it lives on in any other holder).
    void release() { _vertices.reset(); }

    // The write position for vertex `index`. Takes the capacity from the vector's actual size,
    // since another holder of the shared vector may have grown it, and grows the store only when
    // `index` lies beyond it (a store of size 0, or counters beyond the store). The last slot is
    // handed out as it is: the writer grows the store when it is about to write there, so that
    // the growth is asked where a vertex needs it, not when a point merely starts there.
    ink_vertex* slot(std::uint32_t index, iink_renderer_configuration& configuration);
    // Resizes the vector to the grown size (getVertexGrowthPercent() asked once), at least
    // `minimum` vertices, and keeps the capacity equal to its size. Throws std::length_error
    // (nothing changed) beyond the 32-bit index range.
    void grow(std::uint64_t minimum, iink_renderer_configuration& configuration);

private:
    rectangle _bounds;
    std::uint32_t _vertexCapacity;
    std::shared_ptr<vertex_vector> _vertices;
};

}  // namespace zarn::ink
