/*
 * Connects the commands to the host's tessellation, giving it null engines, a thread count and a
 * share of the configuration's vertex budget. Callers get the geometry whole from tessellateInk,
 * piece by piece from ink_batches, or only the strokes' extents from strokeExtentsOf. The first
 * two turn a refusal over the budget into a usage_error that names the file.
 */
#include "tools/inkr/parallel_ink.h"

#include <algorithm>
#include <thread>

#include "host/available_cores.h"
#include "host/ink_configuration.h"
#include "tools/inkr/budgeted_renderer.h"
#include "tools/inkr/inkr_errors.h"
#include "tools/inkr/null_engine.h"

namespace zarn::ink::inkr {

unsigned defaultThreadCount() {
    return host::availableCores();
}

void addThreadsOption(CLI::App& command, unsigned& threads, bool severalFiles) {
    // Set before parsing, so the default stays when --threads is absent. The option writes through
    // this reference, so the variable must outlive the parse.
    threads = defaultThreadCount();
    command
        .add_option("--threads", threads,
                    std::string("threads to tessellate with") +
                        (severalFiles ? " (and with several inputs, files drawn at once)" : "") +
                        "; default: the cores it may run on")
        ->check(CLI::Range(1u, 1024u));
}

namespace {

// The configuration's vertex budget, shared out among the files tessellated at once; 0 for none.
std::uint64_t budgetOf(const std::shared_ptr<iink_renderer_configuration>& configuration,
                       unsigned sharers) {
    // Only a host::ink_configuration can carry a budget; the cast gives null for another type and
    // for a null configuration.
    const auto* host = dynamic_cast<const host::ink_configuration*>(configuration.get());
    if (host == nullptr || !host->vertexBudget()) {
        return 0;
    }
    // A limit of 1000000 among 4 sharers gives 250000 each. A limit of 3 among 8 divides to 0,
    // which would mean no budget, so the share is raised to 1.
    return std::max<std::uint64_t>(host->vertexBudget()->limit() / std::max(sharers, 1u), 1);
}

host::tessellation_options optionsFor(
    unsigned threads, const std::shared_ptr<iink_renderer_configuration>& configuration,
    unsigned sharers) {
    host::tessellation_options options;
    options.threads = threads;
    options.makeEngine = createNullEngine;
    options.maxVertices = budgetOf(configuration, sharers);
    return options;
}

}  // namespace

host::tessellated_ink tessellateInk(
    const std::vector<std::shared_ptr<host::ink_stroke>>& strokes,
    const std::shared_ptr<iink_renderer_configuration>& configuration, unsigned threads,
    const std::string& file, unsigned sharers) {
    const host::tessellation_options options = optionsFor(threads, configuration, sharers);
    host::tessellated_ink ink = host::tessellateStrokes(strokes, configuration, options);
    if (ink.refusedVertices != 0) {
        throw usage_error(budgetMessage(file, ink.refusedVertices, options.maxVertices));
    }
    return ink;
}

namespace {

host::tessellation_batches::options_type batchOptions(unsigned threads, std::uint64_t budget) {
    host::tessellation_batches::options_type options;
    // Up to 1 thread gives 0 workers, 2 to 7 give 1, and 8 or more give 2.
    options.workers = threads <= 1 ? 0u : threads < 8 ? 1u : 2u;
    options.makeEngine = createNullEngine;
    options.maxVertices = budget;
    return options;
}

}  // namespace

ink_batches::ink_batches(const std::vector<std::shared_ptr<host::ink_stroke>>& strokes,
                         const std::shared_ptr<iink_renderer_configuration>& configuration,
                         unsigned threads, const std::string& file, unsigned sharers)
    : _file(file),
      _budget(budgetOf(configuration, sharers)),
      _batches(strokes, configuration, batchOptions(threads, _budget)) {}

std::shared_ptr<iink_data> ink_batches::next() {
    std::shared_ptr<iink_data> batch = _batches.next();
    // A null batch means either the end or a refusal, and the count tells which. A refusal can
    // follow batches already returned, so output is complete only once null comes back.
    if (!batch && _batches.refusedVertices() != 0) {
        throw usage_error(budgetMessage(_file, _batches.refusedVertices(), _budget));
    }
    return batch;
}

std::vector<std::optional<host::vertex_extent>> strokeExtentsOf(
    const std::vector<std::shared_ptr<host::ink_stroke>>& strokes,
    const std::shared_ptr<iink_renderer_configuration>& configuration, unsigned threads,
    unsigned sharers) {
    return host::strokeExtents(strokes, configuration, optionsFor(threads, configuration, sharers));
}

}  // namespace zarn::ink::inkr
