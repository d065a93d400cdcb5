#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ink_renderer/ink_data/ink_data.h"
#include "ink_renderer/ink_renderer.h"
#include "tools/inkr/budgeted_renderer.h"
#include "tools/inkr/command_setup.h"
#include "tools/inkr/commands.h"
#include "tools/inkr/null_engine.h"

namespace zarn::ink::inkr {

namespace {

struct replay_options {
    std::string input;
    configuration_options configuration;
};

// The vertices of the one block a live renderer holds, or of the newest block of a renderer
// that keeps finished strokes.
std::vector<ink::ink_data::ink_vertex> lastBlockVertices(ink::iink_renderer& renderer) {
    auto data = std::dynamic_pointer_cast<ink::ink_data>(renderer.getInkData());
    if (data->blocks->empty()) {
        return {};
    }
    const auto& block = data->blocks->back();
    const auto& store = *data->vertices;
    const std::size_t end =
        std::min<std::size_t>(std::size_t{block.start} + block.count, store.size());
    const std::size_t start = std::min<std::size_t>(block.start, end);
    return {store.begin() + static_cast<std::ptrdiff_t>(start),
            store.begin() + static_cast<std::ptrdiff_t>(end)};
}

bool sameBits(const std::vector<ink::ink_data::ink_vertex>& a,
              const std::vector<ink::ink_data::ink_vertex>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

double percentile(std::vector<double>& sorted, double fraction) {
    if (sorted.empty()) {
        return 0.0;
    }
    // Nearest rank: the smallest value with at least `fraction` of the values at or below it.
    auto rank = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size()) + 0.999999);
    rank = std::clamp<std::size_t>(rank, 1, sorted.size());
    return sorted[rank - 1];
}

void replay(const replay_options& options) {
    auto configuration = buildConfiguration(options.configuration);
    host::ink_document document = loadInk(options.input, options.configuration.verbose);
    auto engine = createNullEngine();
    auto live = createBudgetedRenderer(configuration, engine, options.input);
    auto kept = createBudgetedRenderer(configuration, engine, options.input);

    std::vector<double> latencies;
    std::size_t compared = 0, differing = 0;
    for (const auto& stroke : document.strokes) {
        const auto& points = stroke->points()->points();
        if (points.empty()) {
            continue;
        }
        auto pen = stroke->withoutPoints();
        pen->points()->reserve(points.size());
        live->reset(pen);
        for (const ink::ink_point& point : points) {
            pen->append(point);
            const auto start = std::chrono::steady_clock::now();
            live->updateStroke(pen);
            const std::chrono::duration<double, std::micro> took =
                std::chrono::steady_clock::now() - start;
            latencies.push_back(took.count());
        }
        // The pen is lifted: the finished stroke joins the kept ink.
        kept->addStroke(stroke);
        ++compared;
        if (!sameBits(lastBlockVertices(*live), lastBlockVertices(*kept))) {
            ++differing;
        }
    }
    std::sort(latencies.begin(), latencies.end());
    const bool smoothed = configuration->useSmoothing();
    std::printf("input: %s\n", options.input.c_str());
    std::printf("tessellation: %s\n", smoothed ? "smoothed" : "simple");
    std::printf("strokes: %zu\n", compared);
    std::printf("updates: %zu\n", latencies.size());
    std::printf("update latency: median %.3f us, 99th percentile %.3f us, max %.3f us\n",
                percentile(latencies, 0.5), percentile(latencies, 0.99),
                latencies.empty() ? 0.0 : latencies.back());
    std::printf("strokes whose final live vertices differ from addStroke's: %zu of %zu\n",
                differing, compared);
    if (!smoothed && differing > 0) {
        throw std::runtime_error(
            "with the simple path, live and added strokes must give the same vertices");
    }
}

}  // namespace

command addReplayCommand(CLI::App& tool) {
    auto options = std::make_shared<replay_options>();
    CLI::App* app = tool.add_subcommand(
        "replay",
        "Replay the file as a pen draws it: one renderer holds the live stroke (reset, then "
        "updateStroke after each point), a second keeps the finished ink (addStroke when a "
        "stroke ends). Prints the update latency (median, 99th percentile, maximum) and how "
        "many strokes' final live vertices differ from addStroke's; with the simple path any "
        "difference is a failure (exit code 1)");
    app->add_option("INPUT", options->input, "ink file (JSON or InkML)")->required();
    addConfigurationOptions(*app, options->configuration, true);
    return {app, [options] { replay(*options); }};
}

}  // namespace zarn::ink::inkr
