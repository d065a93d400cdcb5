/*
 * Settles how many threads tessellation uses and passes that number, with a factory for engines
 * that draw nothing, to the host's tessellation. The two entry points take the same input and
 * differ in what they return: the tessellated ink or just its extent.
 */
#include "tools/inkr/parallel_ink.h"

#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

#include "tools/inkr/null_engine.h"

namespace zarn::ink::inkr {

unsigned defaultThreadCount() {
#if defined(__linux__)
    // The cores this process may run on (taskset, a container's cpuset), not the machine's.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // If the call fails or the set is empty, the count falls through to hardware_concurrency,
    // which may itself return 0 when it cannot tell.
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
        return static_cast<unsigned>(CPU_COUNT(&allowed));
    }
#endif
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? cores : 1;
}

void addThreadsOption(CLI::App& command, unsigned& threads) {
    // Set before parsing, so it stands when the option is absent. The option writes through this
    // reference, so the variable must outlive the parse.
    threads = defaultThreadCount();
    command
        .add_option("--threads", threads,
                    "threads to tessellate with (and with several inputs, files drawn at once); "
                    "default: the cores it may run on")
        ->check(CLI::Range(1u, 1024u));
}

namespace {

host::tessellation_options optionsFor(unsigned threads) {
    host::tessellation_options options;
    options.threads = threads;
    // Passes the function itself, not one engine made here.
    options.makeEngine = createNullEngine;
    return options;
}

}  // namespace

host::tessellated_ink tessellateInk(
    const std::vector<std::shared_ptr<host::ink_stroke>>& strokes,
    const std::shared_ptr<iink_renderer_configuration>& configuration, unsigned threads) {
    return host::tessellateStrokes(strokes, configuration, optionsFor(threads));
}

std::optional<host::vertex_extent> tessellatedExtentOf(
    const std::vector<std::shared_ptr<host::ink_stroke>>& strokes,
    const std::shared_ptr<iink_renderer_configuration>& configuration, unsigned threads) {
    return host::tessellatedExtent(strokes, configuration, optionsFor(threads));
}

}  // namespace zarn::ink::inkr
