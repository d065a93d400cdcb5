/*
 * Keeps a cached capacity in step with a shared vertex vector and hands out write positions in it.
 * Both slot() and grow() read the vector's real size before deciding, since another holder may
 * have resized it. A resize can move the vertices, so a pointer handed out before one must be
 * fetched again.
 */
#include "ink_renderer/renderer/vertex_store.h"

#include "ink_renderer/ink_data/geometry_extent.h"
#include "ink_renderer/ink_data/ink_data.h"
#include "ink_renderer/ink_data/vertex_growth.h"

namespace zarn::ink {

vertex_store::vertex_store(std::uint32_t capacity)
    : _bounds(kEmptyBounds),
      _vertexCapacity(capacity),
      _vertices(std::make_shared<vertex_vector>()) {}

void vertex_store::clearBounds() {
    _bounds = kEmptyBounds;
}

void vertex_store::allocate() {
    _vertices->resize(_vertexCapacity);
}

void vertex_store::adopt(std::shared_ptr<vertex_vector> vertices) {
    _vertices = std::move(vertices);
    _vertexCapacity = static_cast<std::uint32_t>(_vertices->size());
}

ink_data::ink_vertex* vertex_store::slot(std::uint32_t index,
                                         iink_renderer_configuration& configuration) {
    _vertexCapacity = static_cast<std::uint32_t>(_vertices->size());
    if (index >= _vertexCapacity) {
        // With 100 vertices and index 100, at least 102 are asked for, so one slot follows the one
        // returned.
        grow(std::uint64_t{index} + 2u, configuration);
    }
    return _vertices->data() + index;
}

void vertex_store::grow(std::uint64_t minimum, iink_renderer_configuration& configuration) {
    _vertexCapacity = static_cast<std::uint32_t>(_vertices->size());
    const std::uint32_t percent = configuration.getVertexGrowthPercent();
    const std::uint32_t newSize = grownVertexCount(_vertexCapacity, minimum, percent);
    _vertices->resize(newSize);
    _vertexCapacity = newSize;
}

}  // namespace zarn::ink
