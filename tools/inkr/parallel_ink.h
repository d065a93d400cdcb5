#pragma once

// How render, hit and stats spread their work over the machine's cores: --threads, and a file's
// strokes tessellated by the host kit on several workers.

#include <memory>
#include <optional>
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

// The strokes tessellated on up to `threads` workers, each on an engine that draws nothing; a
// file too small to gain stays on one.
host::tessellated_ink tessellateInk(
    const std::vector<std::shared_ptr<host::ink_stroke>>& strokes,
    const std::shared_ptr<iink_renderer_configuration>& configuration, unsigned threads);

// host::tessellatedExtent of the strokes, as tessellateInk tessellates them.
std::optional<host::vertex_extent> tessellatedExtentOf(
    const std::vector<std::shared_ptr<host::ink_stroke>>& strokes,
    const std::shared_ptr<iink_renderer_configuration>& configuration, unsigned threads);

}  // namespace zarn::ink::inkr
