/*
 * Tessellates a whole ink file, possibly on several threads, and prints its counts, bounds and
 * speed. The configuration is built and the file loaded first; the clock then runs around
 * tessellateInk alone, so reading the file is not part of the time. The points and strokes are
 * counted in the document, and the rest comes from the joined result.
 */
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "ink_renderer/ink_data/ink_data.h"
#include "ink_renderer/ink_renderer.h"
#include "tools/inkr/command_setup.h"
#include "tools/inkr/commands.h"
#include "tools/inkr/geometry_json.h"
#include "tools/inkr/parallel_ink.h"

namespace zarn::ink::inkr {

namespace {

struct stats_options {
    std::string input;
    unsigned threads = 1;
    configuration_options configuration;
};

void stats(const stats_options& options) {
    auto configuration = buildConfiguration(options.configuration);
    host::ink_document document = loadInk(options.input, options.configuration.verbose);
    std::uint64_t points = 0;
    // Counted before the clock starts, so that the walk over the strokes is not measured.
    for (const auto& stroke : document.strokes) {
        points += stroke->points()->points().size();
    }
    const auto start = std::chrono::steady_clock::now();
    const host::tessellated_ink ink =
        tessellateInk(document.strokes, configuration, options.threads, options.input);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // The cast is unchecked: it relies on tessellateInk handing back an ink_data, and has to
    // change if that ever does.
    auto data = std::static_pointer_cast<ink::ink_data>(ink.data);
    const ink::rectangle& bounds = ink.bounds;
    const double seconds = elapsed.count();
    std::printf("input: %s\n", options.input.c_str());
    std::printf("tessellation: %s\n", configuration->useSmoothing() ? "smoothed" : "simple");
    std::printf("strokes: %zu\n", document.strokes.size());
    std::printf("points: %llu\n", static_cast<unsigned long long>(points));
    // The first figure counts the vertices in use, the second all the store holds; the vertex rate
    // below is taken from the first.
    std::printf("vertices: %u (store of %zu)\n", usedVertexCount(*data), data->vertices->size());
    std::printf("blocks: %zu\n", data->blocks->size());
    std::printf("bundles: %zu\n", data->bundles->size());
    // As the picture shows it, y pointing down: the top is the smallest y. The library's
    // rectangle names the largest y its top (y pointing up), so the two are swapped here.
    std::printf("bounds: left %.9g, top %.9g, right %.9g, bottom %.9g\n",
                static_cast<double>(bounds.left), static_cast<double>(bounds.bottom),
                static_cast<double>(bounds.right), static_cast<double>(bounds.top));
    // The thread count is the one the result reports, not the one asked for. A time too short for
    // the clock prints rates of 0 instead of dividing by zero; 50000 points in 0.025 s print as
    // 25.000 ms and 2e+06 points/s.
    std::printf("tessellation time: %.3f ms on %u thread%s (%.3g points/s, %.3g vertices/s)\n",
                seconds * 1e3, ink.workers, ink.workers == 1 ? "" : "s",
                seconds > 0.0 ? static_cast<double>(points) / seconds : 0.0,
                seconds > 0.0 ? static_cast<double>(usedVertexCount(*data)) / seconds : 0.0);
}

}  // namespace

command addStatsCommand(CLI::App& tool) {
    // Shared with the callback, since the parser fills the fields only after this function has
    // returned.
    auto options = std::make_shared<stats_options>();
    CLI::App* app = tool.add_subcommand(
        "stats",
        "Add every stroke with addStroke (a large file on several threads, joined with append) "
        "and print strokes, points, vertices, blocks, bundles, bounds (in the file's "
        "coordinates, y pointing down: top is the smallest y) and the tessellation time");
    addInkInput(*app, options->input);
    addThreadsOption(*app, options->threads, false);
    addConfigurationOptions(*app, options->configuration, true);
    return {app, [options] { stats(*options); }};
}

}  // namespace zarn::ink::inkr
