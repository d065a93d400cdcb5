#pragma once

// Where the benchmark programs find their workload, scribble.json: the folder INK_BENCH_DATA
// names in the environment (the project's measuring data, say), else the page of generated
// handwriting the bench build writes (bench/CMakeLists.txt).

#include <string>

namespace zarn::ink::bench {

// The path of `name` in that folder.
std::string benchDataFile(const char* name);

}  // namespace zarn::ink::bench
