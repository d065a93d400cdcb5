/*
 * Replays an ink file as a pen would draw it and reports figures, in one of two ways chosen by
 * --predict. Without the flag, each stroke goes point by point into a live renderer and then whole
 * into a second one; the time of each update is recorded and the two sets of vertices are
 * compared. With it, the timed strokes run twice through the input pipeline on a simulated
 * display, with prediction off and then on, and the lags are set side by side. The command line
 * fills the options first; the callback returned with the command reads them afterwards.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/formats/json_writer.h"
#include "host/input/display_replay.h"
#include "host/input/predictor.h"
#include "ink_renderer/ink_data/ink_data.h"
#include "ink_renderer/ink_renderer.h"
#include "tools/inkr/budgeted_renderer.h"
#include "tools/inkr/command_setup.h"
#include "tools/inkr/commands.h"
#include "tools/inkr/inkr_errors.h"
#include "tools/inkr/null_engine.h"
#include "tools/inkr/output_file.h"

namespace zarn::ink::inkr {

namespace {

struct replay_options {
    std::string input;
    configuration_options configuration;
    bool predict = false;
    double refreshHz = 60.0;
    // NaN marks an absent option because 0 is itself a valid latency.
    double latencyMs = std::numeric_limits<double>::quiet_NaN();  // not given: one frame
    // 25.4 / 96 is about 0.2646 mm, which makes one file unit equal one screen pixel in the
    // pipeline's settings.
    double unitMm = 25.4 / 96.0;
    bool filter = true;
    bool mouse = false;
    std::string kept;
    double nominalWidth = 1.5;              // screen pixels
    // The enabled member is overwritten before each of the two replays, so a value set here for it
    // has no effect.
    input::prediction_settings prediction;  // its model's settings; the horizon is the display's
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
    // Both ends are clamped to the store, so a block that reaches past it gives a shorter range
    // instead of iterators beyond the end. A block with start 4 and count 10 in a store of 12
    // gives the vertices 4 to 11, eight of them.
    const std::size_t end =
        std::min<std::size_t>(std::size_t{block.start} + block.count, store.size());
    // Clamped against end, not against the store's size, so that the range can be empty but never
    // reversed.
    const std::size_t start = std::min<std::size_t>(block.start, end);
    return {store.begin() + static_cast<std::ptrdiff_t>(start),
            store.begin() + static_cast<std::ptrdiff_t>(end)};
}

// Compares bytes, not numbers: 0.0 and -0.0 count as different, and no tolerance is applied. The
// sizes must match first because memcmp reads a's length from both buffers, and empty vectors skip
// it since their data pointers may be null.
bool sameBits(const std::vector<ink::ink_data::ink_vertex>& a,
              const std::vector<ink::ink_data::ink_vertex>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

// The values must already be in ascending order; nothing is sorted here. An empty list gives 0.
double percentile(std::vector<double>& sorted, double fraction) {
    if (sorted.empty()) {
        return 0.0;
    }
    // Nearest rank: the smallest value with at least `fraction` of the values at or below it.
    auto rank = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size()) + 0.999999);
    // Adding just under 1 before the cast rounds up without moving a whole product: 10 values at
    // 0.5 give 5.999999, so rank 5, and at 0.99 give 10.899999, so rank 10. The clamp lifts a
    // fraction of 0 to rank 1 and keeps the index inside the list.
    rank = std::clamp<std::size_t>(rank, 1, sorted.size());
    return sorted[rank - 1];
}

// The distances arrive in file units and are printed twice, as they are and in millimetres: a
// median of 2 at 0.2646 mm per unit shows as 2.000 and 0.529.
void printSummary(const char* what, const input::distance_summary& s, double unitMm) {
    std::printf("%-26s median %7.3f  p95 %7.3f  max %7.3f   (mm: %.3f, %.3f, %.3f)\n", what,
                s.median, s.p95, s.max, s.median * unitMm, s.p95 * unitMm, s.max * unitMm);
}

// The file's timed strokes through the input pipeline on a simulated display, without and with
// prediction. Prints only what follows from the file and the options, so the same run prints
// the same report.
void replayOnDisplay(const replay_options& options) {
    // The numeric options of the display, unit and pen, and the --kept path, are checked before
    // the file is loaded, so a mistyped figure fails at once. A rate of 0 has to be refused here
    // since the frame time below is 1000 divided by it.
    if (!std::isfinite(options.refreshHz) || !(options.refreshHz > 0.0) ||
        options.refreshHz > 1000.0) {
        throw usage_error("--refresh must lie above 0 and at most 1000 Hz");
    }
    const bool latencyGiven = !std::isnan(options.latencyMs);
    if (latencyGiven && (!std::isfinite(options.latencyMs) || options.latencyMs < 0.0 ||
                         options.latencyMs > 1000.0)) {
        throw usage_error("--latency must be a number of milliseconds from 0 to 1000");
    }
    if (!std::isfinite(options.unitMm) || !(options.unitMm > 0.0)) {
        throw usage_error("--unit-mm must be above 0");
    }
    if (!std::isfinite(options.nominalWidth) || !(options.nominalWidth > 0.0) ||
        options.nominalWidth > 1000.0) {
        throw usage_error("--nominal-width must lie above 0 and at most 1000 pixels");
    }
    // Only the input is listed, since this mode builds no renderer configuration and so reads no
    // file for one.
    if (!options.kept.empty()) {
        refuseOutputOverInputs(options.kept, {options.input});
    }
    const host::ink_document document = loadInk(options.input, options.configuration.verbose);
    // The replay runs at the points' own timestamps, so a file without them cannot be used in this
    // mode.
    if (!document.timed) {
        throw usage_error(
            options.input +
            ": no times for its points (InkML with a T channel, IAM-OnDB, Quick, Draw! raw, "
            "or JSON points with a time)");
    }
    input::display_settings display;
    display.refreshHz = options.refreshHz;
    // One frame at the default 60 Hz is 1000 / 60, about 16.7 ms; at 120 Hz it is 8.33 ms.
    display.latencyMs = latencyGiven ? options.latencyMs : 1000.0 / options.refreshHz;
    input::input_settings settings;
    // The pipeline's pixel figures are screen pixels of 96 to the inch.
    settings.unitsPerPixel = (25.4 / 96.0) / options.unitMm;
    settings.filter.enabled = options.filter;
    // The option is in screen pixels but the pipeline works in file units: 1.5 pixels in a file in
    // millimetres become about 0.397 units.
    settings.pressure.nominalWidth =
        static_cast<float>(options.nominalWidth * settings.unitsPerPixel);
    settings.prediction = options.prediction;
    settings.prediction.enabled = false;
    try {
        // Built only for the checks its constructor makes, and dropped at once. An
        // invalid_argument it throws is reported as a usage error before either replay starts.
        input::predictor check(settings.prediction);
    } catch (const std::invalid_argument& error) {
        throw usage_error(std::string("prediction: ") + error.what());
    }
    // The baseline. Both runs get the same document, display, filter and pressure source and
    // differ only in prediction.enabled, so a difference in lag comes from prediction.
    const input::replay_figures without = input::replayOnDisplay(
        document, display, settings,
        options.mouse ? input::replay_pressure::speed : input::replay_pressure::device);
    settings.prediction.enabled = true;
    const auto pressure =
        options.mouse ? input::replay_pressure::speed : input::replay_pressure::device;
    // Filled by the second run only, and only when --kept was given; otherwise a null pointer is
    // passed and nothing is collected.
    std::vector<std::shared_ptr<host::ink_stroke>> kept;
    const input::replay_figures with = input::replayOnDisplay(
        document, display, settings, pressure, options.kept.empty() ? nullptr : &kept);

    std::printf("input: %s\n", options.input.c_str());
    // The delay is one frame plus the latency: with the defaults 16.7 + 16.7, printed as 33.3 ms.
    std::printf("display: %.3g Hz, latency %.3g ms: a frame is shown %.3g ms after it is drawn\n",
                display.refreshHz, display.latencyMs,
                1000.0 / display.refreshHz + display.latencyMs);
    std::printf("filter: %s; distances in file units, %.4g mm each\n",
                options.filter ? "One Euro" : "off", options.unitMm);
    std::printf("strokes: %zu, frames: %zu\n", with.strokes, with.frames);
    printSummary("visible lag, no prediction", without.lag, options.unitMm);
    printSummary("visible lag, prediction", with.lag, options.unitMm);
    printSummary("overshoot, prediction", with.overshoot, options.unitMm);
    std::printf("frames with predicted ink: %zu of %zu\n", with.predictedFrames, with.frames);
    // With no lag in the baseline there is no ratio to give, so the line is left out. Medians of 4
    // without and 1 with prediction print 0.250.
    if (without.lag.median > 0.0) {
        std::printf("median lag with prediction: %.3f of the lag without\n",
                    with.lag.median / without.lag.median);
    }
    if (!options.kept.empty()) {
        host::ink_document out;
        out.canvas = document.canvas;
        // Empty pointers are skipped, and the others are moved out in order, so kept must not be
        // used after this loop.
        for (auto& stroke : kept) {
            if (stroke) {
                out.strokes.push_back(std::move(stroke));
            }
        }
        // The commit comes last: an exception while the text is built or written leaves the file
        // uncommitted, and the message below is printed only after it succeeded.
        output_file file(options.kept);
        file.write(host::jsonInkText(out));
        file.commit();
        std::printf("kept strokes written to %s\n", options.kept.c_str());
    }
}

// The --predict mode leaves before any renderer or configuration is made, so of the configuration
// options it uses only verbose.
void replay(const replay_options& options) {
    if (options.predict) {
        replayOnDisplay(options);
        return;
    }
    auto configuration = buildConfiguration(options.configuration);
    host::ink_document document = loadInk(options.input, options.configuration.verbose);
    auto engine = createNullEngine();
    // Both renderers share one configuration and one engine, so they differ only in how the
    // strokes reach them.
    auto live = createBudgetedRenderer(configuration, engine, options.input);
    auto kept = createBudgetedRenderer(configuration, engine, options.input);

    std::vector<double> latencies;
    std::size_t compared = 0, differing = 0;
    for (const auto& stroke : document.strokes) {
        const auto& points = stroke->points()->points();
        // A stroke without points has no update to time and is left out of the comparison, so the
        // printed stroke count can be lower than the file's.
        if (points.empty()) {
            continue;
        }
        // The pen's stroke starts empty and grows in the loop, while the document's own stroke
        // must keep its points: they are iterated here and handed over whole to addStroke
        // afterwards.
        auto pen = stroke->withoutPoints();
        pen->points()->reserve(points.size());
        live->reset(pen);
        for (const ink::ink_point& point : points) {
            pen->append(point);
            // The clock starts after the append, so only updateStroke is measured. Each point adds
            // one sample: three strokes of 100 points make 300 updates.
            const auto start = std::chrono::steady_clock::now();
            live->updateStroke(pen);
            const std::chrono::duration<double, std::micro> took =
                std::chrono::steady_clock::now() - start;
            latencies.push_back(took.count());
        }
        // The pen is lifted: the finished stroke joins the kept ink.
        kept->addStroke(stroke);
        ++compared;
        // Must run before the next stroke: live is about to be reset, and the newest block of kept
        // belongs to this stroke only until another is added.
        if (!sameBits(lastBlockVertices(*live), lastBlockVertices(*kept))) {
            ++differing;
        }
    }
    // percentile needs ascending order, and the maximum printed below is simply the last element.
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
    // Thrown after the report, so the counts are already printed when the command fails. With
    // smoothing, differences are only counted.
    if (!smoothed && differing > 0) {
        throw std::runtime_error(
            "with the simple path, live and added strokes must give the same vertices");
    }
}

}  // namespace

command addReplayCommand(CLI::App& tool) {
    // The parser keeps references to these fields and writes to them after this function has
    // returned. The callback's copy of the shared pointer keeps them alive until the command has
    // run.
    auto options = std::make_shared<replay_options>();
    CLI::App* app = tool.add_subcommand(
        "replay",
        "Replay the file as a pen draws it: one renderer holds the live stroke (reset, then "
        "updateStroke after each point), a second keeps the finished ink (addStroke when a "
        "stroke ends). Prints the update latency (median, 99th percentile, maximum) and how "
        "many strokes' final live vertices differ from addStroke's; with the simple path any "
        "difference is a failure (exit code 1)");
    addInkInput(*app, options->input);
    app->add_flag("--predict", options->predict,
                  "instead: replay the file's timed strokes at their own timestamps through the "
                  "input pipeline (filter, prediction) against a simulated display, and print per "
                  "frame the visible lag (from where the pen is when the frame is shown to where "
                  "the ink ends) and the overshoot of predicted ink beyond the true path: median, "
                  "95th percentile and maximum, without and with prediction");
    app->add_option("--refresh", options->refreshHz,
                    "with --predict: the display's refresh rate in Hz")
        ->default_val(60.0);
    app->add_option("--latency", options->latencyMs,
                    "with --predict: milliseconds from a frame reaching the screen to its being "
                    "seen, beyond the one frame of waiting for the refresh (default: one frame)");
    app->add_option("--unit-mm", options->unitMm,
                    "with --predict: millimetres per unit of the file's coordinates, for the "
                    "figures in mm and the pipeline's pixel settings (default: a 96 dpi pixel)");
    // The leading exclamation mark makes this a negated flag: giving --no-filter stores false in
    // filter.
    app->add_flag("!--no-filter", options->filter, "with --predict: no jitter filter");
    // The defaults named in the help texts below are plain text; the values in force are those of
    // prediction_settings, so a change there has to be repeated here.
    input::prediction_settings& p = options->prediction;
    app->add_option("--share", p.share,
                    "with --predict: the share of the modelled motion drawn (default 0.8)");
    app->add_option("--acceleration-weight", p.accelerationWeight,
                    "with --predict: how much of the fitted acceleration is followed (default 0)");
    app->add_option("--window-px", p.windowPixels,
                    "with --predict: the fit's window in pixels of travel; 0 for a fixed window "
                    "of --samples (default 20)");
    app->add_option("--samples", p.samples,
                    "with --predict: the fewest samples the fit takes (default 4)");
    app->add_option("--max-samples", p.maxSamples,
                    "with --predict: the most samples the fit takes (default 48)");
    app->add_option("--max-turn", p.maxTurnDegrees,
                    "with --predict: the turn in degrees past which nothing is predicted "
                    "(default 60)");
    app->add_flag("--mouse", options->mouse,
                  "with --predict: ignore the file's pressures and take them from the pen's "
                  "speed, as for a mouse");
    app->add_option("--nominal-width", options->nominalWidth,
                    "with --predict: the pen's half width at the mean pressure, in screen pixels, "
                    "for --kept (default 1.5)");
    app->add_option("--kept", options->kept,
                    "with --predict: write the strokes as the pipeline keeps them (filtered, "
                    "pressures mapped, ends tapered) to this JSON file");
    addConfigurationOptions(*app, options->configuration, true);
    return {app, [options] { replay(*options); }};
}

}  // namespace zarn::ink::inkr
