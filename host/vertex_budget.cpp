/*
 * Tracks how many vertices a set of stores holds and turns down growth past a limit. beforeGrowth
 * adds the projected size of the store in intake to the sum of the others kept in the map.
 */
#include "host/vertex_budget.h"

#include "ink_renderer/ink_renderer.h"

namespace zarn::ink::host {

void vertex_budget::beginIntake(const void* key, std::uint64_t storeSize) {
    // Left in the map, the store would count twice in beforeGrowth: once through others() and once
    // as the current size.
    _stores.erase(key);
    _current = key;
    _currentSize = storeSize;
}

void vertex_budget::endIntake(const void* key, std::uint64_t storeSize) {
    if (_current == key) {
        _current = nullptr;
    }
    _stores[key] = storeSize;
}

void vertex_budget::forget(const void* key) {
    _stores.erase(key);
    if (_current == key) {
        _current = nullptr;
    }
}

std::uint64_t vertex_budget::others() const {
    std::uint64_t total = 0;
    for (const auto& [key, size] : _stores) {
        total += size;
    }
    return total;
}

void vertex_budget::refuse(std::uint64_t total) {
    if (_refused == 0 || total < _refused) {
        _refused = total;
    }
    throw iink_renderer::max_vertex_reached_exception();
}

void vertex_budget::beforeGrowth(std::uint32_t percent) {
    if (_current == nullptr) {
        return;
    }
    // The least the store grows to: it is full, and needs at least one more vertex.
    std::uint64_t grown = (std::uint64_t{percent} + 100u) * _currentSize / 100u;
    // Integer division can round the growth away: 50 percent on 1 vertex gives 150 / 100 = 1, so 2
    // is counted.
    if (grown <= _currentSize) {
        grown = _currentSize + 1u;
    }
    const std::uint64_t total = others() + grown;
    if (total > _limit) {
        refuse(total);
    }
    // A further growth in the same intake builds on this: 1000 vertices at 50 percent count as
    // 1500, then as 2250.
    _currentSize = grown;
}

void vertex_budget::beforeNewStore(std::uint32_t initialVertices) {
    const std::uint64_t total = others() + _currentSize + initialVertices;
    if (total > _limit) {
        refuse(total);
    }
}

}  // namespace zarn::ink::host
