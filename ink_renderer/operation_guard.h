#pragma once

#include <array>

namespace zarn::ink {

// Marks an operation of a renderer or an ink data as running on this thread, together with the
// geometry vectors it works on, for as long as the guard lives. Host callbacks run inside such
// operations; a callback that calls back into the same object, or into any object that shares
// one of those vectors, would change state the running operation still holds (raw write
// positions into the store, references into the block and bundle lists, the current stroke).
// Constructing a guard over an object or vector that a running operation of this thread has
// marked throws std::logic_error before anything changes. Operations of unrelated objects, and
// of other threads, are not affected.
class operation_guard {
public:
    // `object` is the renderer or ink data; `vectors` the addresses of the vectors the
    // operation reads or changes (empty entries are ignored).
    operation_guard(const void* object, std::array<const void*, 6> vectors);
    // Three vectors, handed over in registers: every renderer operation takes one of these.
    operation_guard(const void* object, const void* a, const void* b, const void* c);
    ~operation_guard();
    operation_guard(const operation_guard&) = delete;
    operation_guard& operator=(const operation_guard&) = delete;

private:
    void enter();

    const void* _object;
    std::array<const void*, 6> _vectors;
    operation_guard* _outer;
};

}  // namespace zarn::ink
