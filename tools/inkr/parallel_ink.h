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

// Adds --threads N (default: defaultThreadCount()) to `command`; `severalFiles`: the command
// also draws that many files at once (render), which its help says.
void addThreadsOption(CLI::App& command, unsigned& threads, bool severalFiles);

// The strokes of `file` tessellated on up to `threads` workers, each on an engine that draws
// nothing; a file too small to gain stays on one. The stores hold no more vertices together than
// the configuration's vertex budget (a host::ink_configuration's, divided by `sharers`, the
// files tessellated at once); past it, throws usage_error with budgetMessage for `file`.
host::tessellated_ink tessellateInk(
    const std::vector<std::shared_ptr<host::ink_stroke>>& strokes,
    const std::shared_ptr<iink_renderer_configuration>& configuration, unsigned threads,
    const std::string& file, unsigned sharers = 1);

// The strokes of `file` tessellated in batches for drawing (host::tessellation_batches), on
// background workers when `threads` allows: none on one thread, one up to 7 threads, two from 8
// (drawing takes the other cores). The budget as for tessellateInk, over the file's geometry:
// next() throws usage_error with budgetMessage for `file` when it needs more.
class ink_batches {
public:
    ink_batches(const std::vector<std::shared_ptr<host::ink_stroke>>& strokes,
                const std::shared_ptr<iink_renderer_configuration>& configuration, unsigned threads,
                const std::string& file, unsigned sharers = 1);

    // The next batch (host::tessellation_batches::next), empty after the last.
    std::shared_ptr<iink_data> next();

private:
    std::string _file;
    std::uint64_t _budget;
    host::tessellation_batches _batches;
};

// host::strokeExtents of the strokes, as tessellateInk tessellates them.
std::vector<std::optional<host::vertex_extent>> strokeExtentsOf(
    const std::vector<std::shared_ptr<host::ink_stroke>>& strokes,
    const std::shared_ptr<iink_renderer_configuration>& configuration, unsigned threads,
    unsigned sharers = 1);

}  // namespace zarn::ink::inkr
