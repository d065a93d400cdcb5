/*
 * Builds workload paths, reading the environment anew on each call.
 */
#include "bench/bench_data.h"

#include <cstdlib>

namespace zarn::ink::bench {

std::string benchDataFile(const char* name) {
    const char* folder = std::getenv("INK_BENCH_DATA");
    // An empty variable counts as unset; otherwise "scribble.json" would become "/scribble.json".
    return std::string(folder != nullptr && *folder != '\0' ? folder : INK_BENCH_DEFAULT_DATA) +
           "/" + name;
}

}  // namespace zarn::ink::bench
