/*
 * Counts the CPUs in the calling thread's affinity mask on Linux; elsewhere, or when that query
 * fails, takes the standard library's count, which may be 0.
 */
#include "host/available_cores.h"

#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace zarn::ink::host {

unsigned availableCores() {
#if defined(__linux__)
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
        return static_cast<unsigned>(CPU_COUNT(&allowed));
    }
#endif
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? cores : 1;
}

}  // namespace zarn::ink::host
