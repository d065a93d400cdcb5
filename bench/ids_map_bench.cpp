// findIds over a 4096 x 4096 map, against a plain read of the same floats in the same run.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "ink_renderer/ink_ids_map/ink_ids_map.h"

namespace {

using zarn::ink::ink_ids_map;

constexpr std::uint32_t kSide = 4096;
constexpr std::size_t kCells = std::size_t{kSide} * kSide;

enum class ink { mostlyEmpty, dense };

// Mostly empty: diagonal strokes 4 cells wide every 128 cells, 3 % of the cells, 64 ids. Dense:
// every cell inked, in bands of 8 ids.
std::shared_ptr<ink_ids_map> makeMap(ink kind) {
    auto map = std::make_shared<ink_ids_map>();
    float* cells = nullptr;
    map->populate(0, 0, kSide, kSide, 1, &cells);
    for (std::uint32_t r = 0; r < kSide; ++r) {
        for (std::uint32_t c = 0; c < kSide; ++c) {
            float v = 0.0f;
            if (kind == ink::dense) {
                v = static_cast<float>(1 + (r * 8 / kSide));
            } else if ((c + r) % 128 < 4) {
                v = static_cast<float>(1 + (c + r) / 128 % 64);
            }
            cells[std::size_t{r} * kSide + c] = v;
        }
    }
    return map;
}

void setRates(benchmark::State& state) {
    const auto cells = static_cast<std::int64_t>(state.iterations()) * kCells;
    state.SetItemsProcessed(cells);
    state.SetBytesProcessed(cells * static_cast<std::int64_t>(sizeof(float)));
}

void findIds(benchmark::State& state, ink kind) {
    auto map = makeMap(kind);
    for (auto _ : state) {
        std::map<unsigned int, bool> ids;
        map->findIds(0, 0, kSide - 1, kSide - 1, ids);
        benchmark::DoNotOptimize(ids.size());
    }
    setRates(state);
}

// The least any scan must do: read every float and test it.
void plainRead(benchmark::State& state, ink kind) {
    auto map = makeMap(kind);
    const float* cells = map->_idsMap.get();
    for (auto _ : state) {
        std::size_t inked = 0;
        for (std::size_t i = 0; i < kCells; ++i) {
            inked += cells[i] > 0.0f ? 1 : 0;
        }
        benchmark::DoNotOptimize(inked);
    }
    setRates(state);
}

BENCHMARK_CAPTURE(findIds, mostly_empty, ink::mostlyEmpty)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(plainRead, mostly_empty, ink::mostlyEmpty)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(findIds, dense, ink::dense)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(plainRead, dense, ink::dense)->Unit(benchmark::kMillisecond);

}  // namespace
