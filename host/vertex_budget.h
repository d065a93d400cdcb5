#pragma once

// A cap on the vertices that a host's vertex stores hold together, enforced through the
// library's budget signal (iink_renderer::max_vertex_reached_exception), which intake absorbs.
//
// The library does not report store sizes, so the host tells the budget how large a store is
// before each intake call on it (beginIntake) and after it (endIntake). The configuration asks
// the budget before every store growth (beforeGrowth, from getVertexGrowthPercent): a full store
// of S vertices grows to at least (percent + 100) * S / 100, and when that, with every other
// store the budget knows, would pass the cap, the budget throws the signal instead and
// remembers the total it refused. The host checks a new store of the initial size the same way
// (beforeNewStore) before it creates the object.
//
// Counting (beginIntake to endIntake) belongs to one thread; other threads may ask beforeGrowth
// meanwhile only for stores the budget does not count, which it lets grow.

#include <cstdint>
#include <map>

namespace zarn::ink::host {

class vertex_budget {
public:
    explicit vertex_budget(std::uint64_t maxVertices) : _limit(maxVertices) {}

    std::uint64_t limit() const { return _limit; }

    // Store `key` holds `storeSize` vertices and intake on it follows; growth asks until
    // endIntake are taken as that store's.
    void beginIntake(const void* key, std::uint64_t storeSize);
    // Intake on `key` ended with the store at `storeSize` vertices.
    void endIntake(const void* key, std::uint64_t storeSize);
    // Store `key` is gone.
    void forget(const void* key);

    // Throws max_vertex_reached_exception when a growth by `percent` of the store in intake
    // would take the total past the limit. Outside intake there is nothing to count.
    void beforeGrowth(std::uint32_t percent);
    // Throws max_vertex_reached_exception when a new store of `initialVertices` would take the
    // total past the limit.
    void beforeNewStore(std::uint32_t initialVertices);

    // The smallest total that was refused since the last clearRefusal, 0 for none.
    std::uint64_t refused() const { return _refused; }
    void clearRefusal() { _refused = 0; }

private:
    std::uint64_t others() const;
    void refuse(std::uint64_t total);

    std::uint64_t _limit;
    std::map<const void*, std::uint64_t> _stores;
    const void* _current = nullptr;
    std::uint64_t _currentSize = 0;
    std::uint64_t _refused = 0;
};

}  // namespace zarn::ink::host
