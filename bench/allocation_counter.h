#pragma once

// Counts every allocation through operator new in the benchmark program that links
// allocation_counter.cpp (the library is linked statically, so its allocations count too).

#include <cstdint>

namespace zarn::ink::bench {

std::uint64_t allocationCount();

}  // namespace zarn::ink::bench
