/*
 * Replaces the plain global operator new and delete with malloc and free, counting requests;
 * subtracting two readings of the counter gives the allocations between them.
 */
#include "bench/allocation_counter.h"

#include <cstdlib>
#include <new>

namespace {
// Benchmarks run on one thread.
std::uint64_t gAllocations = 0;
}  // namespace

namespace zarn::ink::bench {

std::uint64_t allocationCount() {
    return gAllocations;
}

}  // namespace zarn::ink::bench

void* operator new(std::size_t size) {
    ++gAllocations;
    // malloc(0) may return null, which would end in bad_alloc here, so zero becomes one byte.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

void* operator new[](std::size_t size) {
    // The scalar form does the counting, so an array adds one.
    return operator new(size);
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete[](void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
