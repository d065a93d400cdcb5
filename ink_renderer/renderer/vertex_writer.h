#pragma once

// The vertex writer: every vertex of a stroke enters the renderer's store through it. It owns,
// for the length of one intake call, the write position and the running bounds, and grows the
// store; the vertex store (vertex_store.h) keeps the vertices, their capacity and the bounds
// between calls.

#include <cstdint>
#include <memory>
#include <vector>

#include "ink_renderer/ink_data/ink_data.h"
#include "ink_renderer/renderer/renderer.h"
#include "ink_renderer/renderer/vertex_lanes.h"
#include "ink_renderer/renderer/vertex_store.h"

namespace zarn::ink {

// The write position for vertex `index` (vertex_store::slot): grows the store only when `index`
// lies beyond it; the writer grows it before writing the last slot.
ink_renderer::ink_vertex* vertexSlot(ink_renderer& renderer, std::uint32_t index);

class vertex_writer {
public:
    using ink_vertex = ink_data::ink_vertex;

    // Writes into the renderer's store from vertex `index` on (see vertexSlot). The bounds are
    // carried in the writer and handed back to the store when it is destroyed, also when an
    // exception leaves the call.
    vertex_writer(ink_renderer& renderer, std::uint32_t index);
    // A writer that writes nothing before its first moveTo.
    explicit vertex_writer(ink_renderer& renderer);
    ~vertex_writer();
    vertex_writer(const vertex_writer&) = delete;
    vertex_writer& operator=(const vertex_writer&) = delete;

    std::uint32_t index() const { return _index; }
    const lanes::bounds_lanes& boundsLanes() const { return _bounds; }
    // Continues at vertex `index`, growing the store as vertexSlot does.
    void moveTo(std::uint32_t index) {
        // Where the store is still the vector written, of the size written, with room beyond
        // index, vertex_store::slot would change nothing: the common case, once per point.
        const auto& vertices = *_store.vertices();
        if (vertices.data() == _data && vertices.size() == _capacity &&
            _store.capacity() == _capacity && std::uint64_t{index} + 1u < _capacity) {
            _index = index;
            return;
        }
        moveToSlot(index);
    }

    // Whether `count` vertices can be written without any growth: the store grows before its
    // last slot is written, so the last of them must lie below the last slot.
    bool fits(std::uint64_t count) const {
        return std::uint64_t{_index} + count < std::uint64_t{_capacity};
    }

    // Writes one vertex where fits() has been checked for it.
    void put(float x, float y, float pressure, float edge) {
        include(x, y);
        store(x, y, pressure, edge);
    }

    // put() for a vertex already taken into the bounds.
    void store(float x, float y, float pressure, float edge) {
        _data[_index++] = ink_vertex{x, y, pressure, edge};
    }

    // The next `count` slots, where fits(count) has been checked; the caller writes them all.
    ink_vertex* claim(std::uint32_t count) {
        ink_vertex* run = _data + _index;
        _index += count;
        return run;
    }

    // For a run of writes made outside the writer (where fits() has been checked for them): the
    // slot of the next vertex, and then where the run ended, with the bounds it carried.
    ink_vertex* cursor() const { return _data + _index; }
    void resume(const ink_vertex* at, const lanes::bounds_lanes& bounds) {
        _index = static_cast<std::uint32_t>(at - _data);
        _bounds = bounds;
    }

    // Writes one vertex, growing the store first when it is about to write the last slot.
    void emit(float x, float y, float pressure, float edge) {
        if (!fits(1)) {
            grow();
        }
        put(x, y, pressure, edge);
    }

    // Widens the bounds by a vertex without writing it (the rule of lanes::scalar::widen).
    void include(float x, float y) { _bounds.take(x, y); }

private:
    void moveToSlot(std::uint32_t index);
    void grow();

    vertex_store& _store;
    iink_renderer_configuration& _configuration;
    ink_vertex* _data = nullptr;
    std::uint32_t _capacity = 0;
    std::uint32_t _index = 0;
    // Kept in the lanes' form, so that taking a vertex in is one lane-wise minimum.
    lanes::bounds_lanes _bounds;
};

}  // namespace zarn::ink
