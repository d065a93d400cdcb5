// Bundling of one million small blocks into bundles of 65,536 vertices (blocks/s), and appending a
// 64 MiB ink data (bytes/s) against memcpy of the same bytes in the same run; many small appends
// into one target (appends/s).
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "ink_renderer/ink_data/bundling.h"
#include "ink_renderer/ink_data/ink_data.h"
#include "ink_renderer/ink_renderer.h"
#include "tests/support/test_host.h"

namespace {

using zarn::ink::ink_data;
using ink_block = ink_data::ink_block;
using ink_bundle = ink_data::ink_bundle;
using ink_vertex = ink_data::ink_vertex;

// Bundles of 64 Ki vertices and a store that starts empty.
std::shared_ptr<zarn::ink::test::test_configuration> benchConfiguration() {
    auto configuration = std::make_shared<zarn::ink::test::test_configuration>();
    configuration->initialVertexCount = 0;
    configuration->maxVerticesPerBundle = 65536;
    return configuration;
}

using bench_stroke = zarn::ink::test::test_stroke;

constexpr std::uint32_t kSmallBlocks = 1'000'000;

// Blocks of 4 to 64 vertices (about 34 on average), following each other, over 1024 strokes.
struct small_blocks {
    std::vector<std::shared_ptr<zarn::ink::iink_stroke>> strokes;
    std::shared_ptr<std::vector<ink_block>> blocks = std::make_shared<std::vector<ink_block>>();

    small_blocks() {
        for (int i = 0; i < 1024; ++i) {
            strokes.push_back(std::make_shared<bench_stroke>());
        }
        std::uint32_t start = 0;
        blocks->reserve(kSmallBlocks);
        for (std::uint32_t i = 0; i < kSmallBlocks; ++i) {
            ink_block block;
            block.stroke = strokes[i % strokes.size()];
            block.start = start;
            block.count = 4 + (i * 7919u) % 61;
            start += block.count;
            blocks->push_back(block);
        }
    }
};

void bundleAllAtOnce(benchmark::State& state) {
    auto configuration = benchConfiguration();
    const small_blocks input;
    std::size_t bundleCount = 0;
    for (auto _ : state) {
        auto bundles = std::make_shared<std::vector<ink_bundle>>();
        benchmark::DoNotOptimize(zarn::ink::bundleBlocks(configuration, input.blocks, 0, bundles));
        bundleCount = bundles->size();
        state.PauseTiming();
        bundles.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kSmallBlocks);
    state.counters["bundles"] = static_cast<double>(bundleCount);
}

// As stroke intake calls it: once per new block, with the list grown by that block.
void bundleBlockByBlock(benchmark::State& state) {
    auto configuration = benchConfiguration();
    const small_blocks input;
    auto growing = std::make_shared<std::vector<ink_block>>();
    growing->reserve(kSmallBlocks);
    for (auto _ : state) {
        auto bundles = std::make_shared<std::vector<ink_bundle>>();
        std::uint32_t bundled = 0;
        for (const ink_block& block : *input.blocks) {
            growing->push_back(block);
            bundled = zarn::ink::bundleBlocks(configuration, growing, bundled, bundles);
        }
        benchmark::DoNotOptimize(bundles->size());
        state.PauseTiming();
        bundles.reset();
        growing->clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kSmallBlocks);
}

constexpr std::uint32_t kAppendVertices = 64u * 1024u * 1024u / sizeof(ink_vertex);
constexpr std::uint32_t kAppendBlockCount = 4096;  // strokes of 1024 vertices

std::shared_ptr<ink_data> makeSource(
    const std::shared_ptr<zarn::ink::test::test_configuration>& configuration,
    const std::shared_ptr<zarn::ink::iink_stroke>& stroke) {
    configuration->initialVertexCount = kAppendVertices;
    auto source = std::make_shared<ink_data>(configuration);
    for (std::uint32_t i = 0; i < kAppendVertices; ++i) {
        (*source->vertices)[i] = {static_cast<float>(i), 1.0f, 0.5f, 1.0f};
    }
    const std::uint32_t count = kAppendVertices / kAppendBlockCount;
    for (std::uint32_t i = 0; i < kAppendBlockCount; ++i) {
        ink_block block;
        block.stroke = stroke;
        block.start = i * count;
        block.count = count;
        source->blocks->push_back(block);
    }
    zarn::ink::bundleBlocks(configuration, source->blocks, 0, source->bundles);
    return source;
}

void setBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kAppendVertices *
                            static_cast<std::int64_t>(sizeof(ink_vertex)));
}

// Into a store that already holds the vertices: the copy, the rebased blocks and the bundling.
void appendIntoLargeEnoughStore(benchmark::State& state) {
    auto configuration = benchConfiguration();
    auto stroke = std::make_shared<bench_stroke>();
    const auto source = makeSource(configuration, stroke);
    configuration->initialVertexCount = kAppendVertices;
    auto target = std::make_shared<ink_data>(configuration);
    for (auto _ : state) {
        target->append(source);
        benchmark::DoNotOptimize(target->vertices->data());
        benchmark::ClobberMemory();
        state.PauseTiming();
        target->blocks->clear();
        target->bundles->clear();
        state.ResumeTiming();
    }
    setBytes(state);
}

// Into an empty store, which must first grow (allocation and zero fill) by half again.
void appendIntoEmptyStore(benchmark::State& state) {
    auto configuration = benchConfiguration();
    auto stroke = std::make_shared<bench_stroke>();
    const auto source = makeSource(configuration, stroke);
    configuration->initialVertexCount = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto target = std::make_shared<ink_data>(configuration);
        state.ResumeTiming();
        target->append(source);
        benchmark::DoNotOptimize(target->vertices->data());
        benchmark::ClobberMemory();
        state.PauseTiming();
        target.reset();
        state.ResumeTiming();
    }
    setBytes(state);
}

// The floor for the raw copy: the same bytes, store to store.
void memcpyOfTheSameBytes(benchmark::State& state) {
    std::vector<ink_vertex> from(kAppendVertices, ink_vertex{1.0f, 2.0f, 0.5f, 1.0f});
    std::vector<ink_vertex> to(kAppendVertices);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(ink_vertex));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    setBytes(state);
}

// Many appends of a one-stroke ink data into one target (appends/s), as a host that collects
// strokes one by one does: the rate must not fall as the target grows. The target's vectors are
// grown once before the timing and emptied (their capacity kept) between iterations, so that
// the figure is append's own work; a target made anew each iteration would measure how the
// allocator maps and first touches its growing store instead (glibc serves large blocks from
// fresh mappings up to its mmap threshold, which moves as blocks are freed), which changed the
// rate by several times between 10,000 and 100,000 appends.
void appendManySmallData(benchmark::State& state) {
    auto configuration = benchConfiguration();
    auto stroke = std::make_shared<bench_stroke>();
    configuration->initialVertexCount = 32;
    auto source = std::make_shared<ink_data>(configuration);
    ink_block block;
    block.stroke = stroke;
    block.count = 32;
    source->blocks->push_back(block);
    zarn::ink::bundleBlocks(configuration, source->blocks, 0, source->bundles);
    const auto appends = static_cast<std::uint32_t>(state.range(0));
    configuration->initialVertexCount = 0;
    auto target = std::make_shared<ink_data>(configuration);
    for (std::uint32_t i = 0; i < appends; ++i) {
        target->append(source);
    }
    for (auto _ : state) {
        state.PauseTiming();
        target->blocks->clear();
        target->bundles->clear();
        state.ResumeTiming();
        for (std::uint32_t i = 0; i < appends; ++i) {
            target->append(source);
        }
        benchmark::DoNotOptimize(target->blocks->data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * appends);
}

BENCHMARK(bundleAllAtOnce)->Unit(benchmark::kMillisecond);
BENCHMARK(bundleBlockByBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(appendIntoLargeEnoughStore)->Unit(benchmark::kMillisecond);
BENCHMARK(appendIntoEmptyStore)->Unit(benchmark::kMillisecond);
BENCHMARK(appendManySmallData)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(memcpyOfTheSameBytes)->Unit(benchmark::kMillisecond);

}  // namespace
