/*
 * Ties a writer to its renderer's store for as long as it lives. Construction copies the store's
 * bounds and destruction writes the copy back, replacing whatever the store holds by then.
 */
#include "ink_renderer/renderer/vertex_writer.h"

#include "ink_renderer/renderer/renderer.h"

namespace zarn::ink {

ink_renderer::ink_vertex* vertexSlot(ink_renderer& renderer, std::uint32_t index) {
    return renderer.store().slot(index, renderer.configuration());
}

vertex_writer::vertex_writer(ink_renderer& renderer, std::uint32_t index)
    : _store(renderer.store()),
      _configuration(renderer.configuration()),
      _bounds(renderer.store().bounds()) {
    moveTo(index);
}

vertex_writer::vertex_writer(ink_renderer& renderer)
    : _store(renderer.store()),
      _configuration(renderer.configuration()),
      _bounds(renderer.store().bounds()) {}

vertex_writer::~vertex_writer() {
    _store.setBounds(_bounds.rect());
}

void vertex_writer::moveToSlot(std::uint32_t index) {
    // Stepping back by index gives the vector's start, so _index counts from vertex 0.
    _data = _store.slot(index, _configuration) - index;
    _capacity = _store.capacity();
    _index = index;
}

// Grow before the last slot is written, and always by at least one vertex beyond this one.
void vertex_writer::grow() {
    _store.grow(std::uint64_t{_index} + 2u, _configuration);
    // The resize may have moved the vertices; _index is an offset and stays valid.
    _data = _store.vertices()->data();
    _capacity = _store.capacity();
}

}  // namespace zarn::ink
