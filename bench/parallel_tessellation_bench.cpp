// The host kit's parallel tessellation of the 2,000-stroke handwriting workload
// (scribble.json, generated at build time, or INK_BENCH_DATA's) on 1 to 16 threads, the runs joined
// with append into one store, and framing's measuring pass (strokeExtents) on as many: points/s,
// against the one-thread figure of the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "engines/cpu/cpu_engine.h"
#include "host/formats/json_reader.h"
#include "host/ink_configuration.h"
#include "host/parallel_tessellation.h"

namespace {

namespace host = zarn::ink::host;

struct workload {
    host::ink_document document;
    std::shared_ptr<host::ink_configuration> configuration =
        std::make_shared<host::ink_configuration>();
    // The workers' renderers only take their resources from an engine; engines made once keep
    // the engine's start out of the figures.
    std::vector<std::shared_ptr<zarn::graphics::iengine>> engines;
    double points = 0;

    workload() {
        document = host::readJsonInk(zarn::ink::bench::benchDataFile("scribble.json"));
        for (const auto& stroke : document.strokes) {
            points += stroke->points()->size();
        }
        for (int i = 0; i < 16; ++i) {
            engines.push_back(zarn::graphics::cpu::createCpuEngine(1));
        }
    }
};

void BM_parallel_tessellation(benchmark::State& state) {
    static workload w;
    host::tessellation_options options;
    options.threads = static_cast<unsigned>(state.range(0));
    std::size_t next = 0;
    options.makeEngine = [&] { return w.engines[next++ % w.engines.size()]; };
    for (auto _ : state) {
        auto ink = host::tessellateStrokes(w.document.strokes, w.configuration, options);
        benchmark::DoNotOptimize(ink.data);
    }
    state.counters["points/s"] =
        benchmark::Counter(w.points, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_parallel_tessellation)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_stroke_extents(benchmark::State& state) {
    static workload w;
    host::tessellation_options options;
    options.threads = static_cast<unsigned>(state.range(0));
    std::size_t next = 0;
    options.makeEngine = [&] { return w.engines[next++ % w.engines.size()]; };
    for (auto _ : state) {
        auto extents = host::strokeExtents(w.document.strokes, w.configuration, options);
        benchmark::DoNotOptimize(extents.data());
    }
    state.counters["points/s"] =
        benchmark::Counter(w.points, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_stroke_extents)
    ->Arg(1)
    ->Arg(2)
    ->Arg(15)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
