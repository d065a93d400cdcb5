#include "ink_renderer/renderer/vertex_writer.h"

#include "ink_renderer/ink_data/vertex_growth.h"
#include "ink_renderer/renderer/renderer.h"

namespace zarn::ink {

namespace {

// Resizes the store to the grown size, at least `minimum` vertices, and keeps the capacity equal
// to the store's size. Throws std::length_error (nothing changed) beyond the 32-bit index range.
void growStore(ink_renderer& renderer, std::uint64_t minimum) {
    renderer._vertexCapacity = static_cast<std::uint32_t>(renderer._vertices->size());
    const std::uint32_t percent = renderer._configuration->getVertexGrowthPercent();
    const std::uint32_t newSize = grownVertexCount(renderer._vertexCapacity, minimum, percent);
    renderer._vertices->resize(newSize);
    renderer._vertexCapacity = newSize;
}

}  // namespace

ink_renderer::ink_vertex* vertexSlot(ink_renderer& renderer, std::uint32_t index) {
    auto& store = *renderer._vertices;
    renderer._vertexCapacity = static_cast<std::uint32_t>(store.size());
    if (std::uint64_t{index} + 1u >= renderer._vertexCapacity) {
        growStore(renderer, std::uint64_t{index} + 2u);
    }
    return renderer._vertices->data() + index;
}

vertex_writer::vertex_writer(ink_renderer& renderer, std::uint32_t index)
    : _renderer(renderer), _bounds(renderer._bounds) {
    moveTo(index);
}

vertex_writer::~vertex_writer() {
    _renderer._bounds = _bounds;
}

void vertex_writer::moveTo(std::uint32_t index) {
    _data = vertexSlot(_renderer, index) - index;
    _capacity = _renderer._vertexCapacity;
    _index = index;
}

// Grow before the last slot is written, and always by at least one vertex beyond this one.
void vertex_writer::grow() {
    growStore(_renderer, std::uint64_t{_index} + 2u);
    _data = _renderer._vertices->data();
    _capacity = _renderer._vertexCapacity;
}

void ink_renderer::emitVertex(ink_vertex*& pos, float x, float y) {
    auto& store = *_vertices;
    const auto idx = static_cast<std::uint64_t>(pos - store.data());
    // The store's own size, not only _vertexCapacity, bounds the write: no stale count can ever
    // let a vertex land past the end.
    if (idx + 1u >= _vertexCapacity || idx + 1u >= store.size()) {
        // Grow before the last slot is written, and always by at least one vertex beyond this
        // one: the caller stores the next vertex's pressure and edge before calling again.
        growStore(*this, idx + 2u);
        pos = _vertices->data() + idx;
    }
    if (_bounds.left > x) {
        _bounds.left = x;
    }
    if (x > _bounds.right) {
        _bounds.right = x;
    }
    if (_bounds.bottom > y) {
        _bounds.bottom = y;
    }
    if (y > _bounds.top) {
        _bounds.top = y;
    }
    pos->x = x;
    pos->y = y;
    ++pos;
}

}  // namespace zarn::ink
