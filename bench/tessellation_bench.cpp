// Stroke tessellation on both paths: kept strokes over the 2,000-stroke handwriting workload
// (points/s and vertices/s, bundling included) set against a plain loop that writes as many
// 16-byte vertices into a warm buffer in the same iteration, and the cost of a live point added
// by one updateStroke on a stroke that already holds 100, 10,000 or 100,000 points, which must
// not grow with the length, or added four at a time. Every benchmark counts the allocations it
// makes per point.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/allocation_counter.h"
#include "bench/bench_data.h"
#include "host/formats/json_reader.h"
#include "host/ink_configuration.h"
#include "host/ink_stroke.h"
#include "ink_renderer/ink_data/ink_data.h"
#include "ink_renderer/renderer/renderer.h"
#include "tests/support/test_host.h"

namespace {

using zarn::ink::ink_point;
using zarn::ink::ink_renderer;

using test_stroke = zarn::ink::test::test_stroke;

// A renderer without an engine: the store and the dot rotation set up as initResources does.
// The host kit's configuration at its defaults (64 Ki vertices of store and bundle, 16 dot
// segments, one curve sample per pixel): what a host built on the kit pays for each answer, where
// the tests' configuration counts every call.
std::shared_ptr<ink_renderer> makeRenderer(bool smoothing, std::uint32_t bundleCapacity = 65536) {
    auto configuration = std::make_shared<zarn::ink::host::ink_configuration>();
    configuration->setMaxVerticesPerBundle(bundleCapacity);
    configuration->setSmoothing(smoothing);
    auto renderer = std::make_shared<ink_renderer>(configuration);
    renderer->tessellation().useSegments(configuration->getDotSegmentCount());
    renderer->store().allocate();
    return renderer;
}

// The strokes of scribble.json, read once with the host kit's reader; none when it is missing.
const std::vector<std::shared_ptr<zarn::ink::host::ink_stroke>>& scribble() {
    static const std::vector<std::shared_ptr<zarn::ink::host::ink_stroke>> strokes = [] {
        const std::string path = zarn::ink::bench::benchDataFile("scribble.json");
        if (!std::filesystem::exists(path)) {
            return std::vector<std::shared_ptr<zarn::ink::host::ink_stroke>>{};
        }
        return zarn::ink::host::readJsonInk(path).strokes;
    }();
    return strokes;
}

// As many 16-byte vertices as the tessellation wrote, written in order into a warm buffer: what
// the memory allows one thread.
void plainLoop(std::vector<zarn::ink::ink_data::ink_vertex>& buffer, std::uint32_t count) {
    auto* v = buffer.data();
    for (std::uint32_t i = 0; i < count; ++i) {
        const float f = static_cast<float>(i);
        v[i] = {f, f, 0.5f, 1.0f};
    }
    benchmark::DoNotOptimize(v);
    benchmark::ClobberMemory();
}

void keptStrokes(benchmark::State& state, bool smoothing) {
    const auto& strokes = scribble();
    if (strokes.empty()) {
        state.SkipWithError("scribble.json not found (set INK_BENCH_DATA)");
        return;
    }
    using clock = std::chrono::steady_clock;
    auto renderer = makeRenderer(smoothing);
    std::vector<zarn::ink::ink_data::ink_vertex> buffer;
    std::uint64_t points = 0;
    std::uint64_t vertices = 0;
    std::uint64_t allocations = 0;
    clock::duration tessellating{};
    clock::duration looping{};
    for (auto _ : state) {
        renderer->blocks()->clear();
        renderer->bundles()->clear();
        // addStroke counts the (now no) blocks as bundled and starts behind them.
        renderer->rollback();
        const std::uint64_t allocationsBefore = zarn::ink::bench::allocationCount();
        const auto start = clock::now();
        for (const auto& stroke : strokes) {
            renderer->addStroke(stroke);
            points += stroke->points()->size();
        }
        const auto tessellated = clock::now();
        allocations += zarn::ink::bench::allocationCount() - allocationsBefore;
        const std::uint32_t written = renderer->tessellation().vertexEnd();
        vertices += written;
        benchmark::DoNotOptimize(renderer->store().vertices()->data());
        if (buffer.size() < written) {
            buffer.resize(written);
        }
        const auto loopStart = clock::now();
        plainLoop(buffer, written);
        looping += clock::now() - loopStart;
        tessellating += tessellated - start;
    }
    const double seconds = std::chrono::duration<double>(tessellating).count();
    const double loopSeconds = std::chrono::duration<double>(looping).count();
    state.counters["points/s"] = static_cast<double>(points) / seconds;
    state.counters["vertices/s"] = static_cast<double>(vertices) / seconds;
    state.counters["plain loop vertices/s"] = static_cast<double>(vertices) / loopSeconds;
    // The tessellation's vertices/s as a share of the plain loop's.
    state.counters["share of plain loop"] = loopSeconds / seconds;
    state.counters["vertices/point"] =
        static_cast<double>(vertices) / static_cast<double>(points ? points : 1);
    state.counters["allocations/point"] =
        static_cast<double>(allocations) / static_cast<double>(points ? points : 1);
}

// A handwriting-like random walk of `count` points, about 1.5 pixels apart.
std::vector<ink_point> walk(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<ink_point> points;
    points.reserve(count);
    float x = 1024.0f, y = 1024.0f, heading = 0.0f, turn = 0.0f, pressure = 0.6f;
    for (std::size_t k = 0; k < count; ++k) {
        points.push_back({x, y, pressure, 0, 0});
        turn = 0.9f * turn + 0.05f * unit(random);
        heading += turn;
        x += 1.5f * std::cos(heading);
        y += 1.5f * std::sin(heading);
        pressure = std::fmin(1.0f, std::fmax(0.3f, pressure + 0.02f * unit(random)));
    }
    return points;
}

// `perUpdate` new points and one updateStroke per iteration: one point, as a host that updates
// at every pen event does, or a few, as one that updates once a frame with the events the frame
// gathered (a 240 Hz pen on a 60 Hz display brings four). Every `kRun` points the stroke is cut
// back to its starting length and the renderer's intake state restored (untimed), so the
// measured stroke always holds between length and length + kRun points and the same kRun points
// are tessellated at every length.
void liveStroke(benchmark::State& state, bool smoothing, std::uint32_t bundleCapacity,
                std::size_t perUpdate) {
    constexpr std::size_t kRun = 1000;
    const auto length = static_cast<std::size_t>(state.range(0));
    // Every length measures the same kRun points: a fixed walk moved to the stroke's end.
    std::vector<ink_point> points = walk(length, 42);
    const ink_point end = points.back();
    for (ink_point p : walk(kRun, 7)) {
        p.x += end.x - 1024.0f + 1.5f;
        p.y += end.y - 1024.0f;
        points.push_back(p);
    }
    auto renderer = makeRenderer(smoothing, bundleCapacity);
    auto stroke = std::make_shared<test_stroke>();
    stroke->list->points.assign(points.begin(), points.begin() + static_cast<long>(length));
    renderer->reset(stroke);
    renderer->updateStroke(stroke);

    // Where the tessellation stands after `length` points, put back before every run.
    const zarn::ink::tessellation_state saved = renderer->tessellation();
    std::size_t next = length;
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        if (next + perUpdate > length + kRun) {
            state.PauseTiming();
            stroke->list->points.resize(length);
            renderer->tessellation() = saved;
            next = length;
            state.ResumeTiming();
        }
        for (std::size_t k = 0; k < perUpdate; ++k) {
            stroke->list->points.push_back(points[next++]);
        }
        const std::uint64_t allocationsBefore = zarn::ink::bench::allocationCount();
        renderer->updateStroke(stroke);
        allocations += zarn::ink::bench::allocationCount() - allocationsBefore;
    }
    const double pointCount = static_cast<double>(state.iterations() * perUpdate);
    state.counters["points/s"] = benchmark::Counter(pointCount, benchmark::Counter::kIsRate);
    state.counters["allocations/point"] = static_cast<double>(allocations) / pointCount;
    state.counters["bundles"] = static_cast<double>(renderer->bundles()->size());
}

}  // namespace

BENCHMARK_CAPTURE(keptStrokes, simple, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(keptStrokes, smoothed, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(liveStroke, simple, false, 65536, 1)->Arg(100)->Arg(10000)->Arg(100000);
BENCHMARK_CAPTURE(liveStroke, smoothed, true, 65536, 1)->Arg(100)->Arg(10000)->Arg(100000);
BENCHMARK_CAPTURE(liveStroke, simple_4_per_update, false, 65536, 4)->Arg(10000);
BENCHMARK_CAPTURE(liveStroke, smoothed_4_per_update, true, 65536, 4)->Arg(10000);
// Small bundles: a live stroke of 100,000 points spans thousands of them.
BENCHMARK_CAPTURE(liveStroke, smoothed_bundles_of_1000, true, 1000, 1)
    ->Arg(100)
    ->Arg(10000)
    ->Arg(100000);
