#pragma once

// How render, hit and stats spread their work over the machine's cores: --threads, and a file's
// strokes tessellated by the host kit on several workers.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "host/ink_stroke.h"
#include "host/parallel_tessellation.h"

namespace zarn::ink::inkr {

// The hardware threads this process may run on (on Linux its affinity, so that taskset and
// cpusets are respected), at least 1.
unsigned defaultThreadCount();

// Adds --threads N (default: defaultThreadCount()) to `command`.
void addThreadsOption(CLI::App& command, unsigned& threads);

// The strokes of `file` tessellated on up to `threads` workers, each on an engine that draws
// nothing; a file too small to gain stays on one. The stores hold no more vertices together than
// the configuration's vertex budget (a host::ink_configuration's, divided by `sharers`, the
// files tessellated at once); past it, throws usage_error with budgetMessage for `file`.
host::tessellated_ink tessellateInk(
    const std::vector<std::shared_ptr<host::ink_stroke>>& strokes,
    const std::shared_ptr<iink_renderer_configuration>& configuration, unsigned threads,
    const std::string& file, unsigned sharers = 1);

// host::strokeExtents of the strokes, as tessellateInk tessellates them.
std::vector<std::optional<host::vertex_extent>> strokeExtentsOf(
    const std::vector<std::shared_ptr<host::ink_stroke>>& strokes,
    const std::shared_ptr<iink_renderer_configuration>& configuration, unsigned threads,
    unsigned sharers = 1);

}  // namespace zarn::ink::inkr
