// Reading ink files: the JSON parse alone and the whole reader (parse and the document's strokes)
// over the 2,000-stroke handwriting workload, in bytes/s of JSON text.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/bench_data.h"
#include "host/formats/json_reader.h"
#include "host/formats/json_tree.h"
#include "host/ink_document.h"

namespace {

// INK_BENCH_DATA moves the workload's folder (bench/bench_data.h).
const std::string& workload() {
    static const std::string text = [] {
        return zarn::ink::host::readInkFileText(zarn::ink::bench::benchDataFile("scribble.json"));
    }();
    return text;
}

void parseTree(benchmark::State& state) {
    const std::string& text = workload();
    for (auto _ : state) {
        auto tree = zarn::ink::host::json_tree::parse(text, 32);
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(parseTree)->Unit(benchmark::kMillisecond);

void readDocument(benchmark::State& state) {
    const std::string& text = workload();
    for (auto _ : state) {
        auto document = zarn::ink::host::parseJsonInk(text, "scribble.json");
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(readDocument)->Unit(benchmark::kMillisecond);

// Many small strokes in one array: a reader that rescans the array after each stroke is
// quadratic. The complexity fit says which it is (O(N) expected, in strokes).
void readManyStrokes(benchmark::State& state) {
    const auto strokes = static_cast<std::size_t>(state.range(0));
    std::string json = "{\"strokes\": [";
    for (std::size_t i = 0; i < strokes; ++i) {
        json += i == 0 ? "" : ",";
        json += "{\"points\": [[1.5, 2, 0.5], [3, 4.25]]}";
    }
    json += "]}";
    for (auto _ : state) {
        auto document = zarn::ink::host::parseJsonInk(json, "many.json");
        benchmark::DoNotOptimize(document);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(readManyStrokes)
    ->RangeMultiplier(10)
    ->Range(2000, 200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
