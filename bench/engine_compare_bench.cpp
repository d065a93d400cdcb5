// The GL engine (llvmpipe here) and the CPU engine drawing the same workload in one run, so that
// their ratio is measured under the same load: scribble.json (2,000 strokes, generated at build
// time, or INK_BENCH_DATA's) into a 2048 x 2048 RGBA8 target, finished by a read-back, and an
// ids pass with getIdsMap. The CPU
// engine runs with the thread counts given as the benchmark's argument. Reports triangles/s
// (strip triangles drawn) and pixels/s. Compare medians of repetitions:
//   engine_compare_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/bench_data.h"
#include "engines/cpu/cpu_engine.h"
#include "engines/gl/gl_engine.h"
#include "host/formats/json_reader.h"
#include "host/ink_configuration.h"
#include "ink_renderer/ink_data/ink_data.h"
#include "ink_renderer/ink_renderer.h"

namespace {

namespace cpu = zarn::graphics::cpu;
namespace gl = zarn::graphics::gl;
namespace host = zarn::ink::host;
using zarn::graphics::iengine;
using zarn::graphics::isurface;
using zarn::graphics::render_target;
using zarn::graphics::viewport;

constexpr std::uint32_t side = 2048;
const viewport area{0.0f, 0.0f, float{side}, float{side}, 0.0f, 1.0f};
const zarn::ink::float2 scale{2.0f / float{side}, 2.0f / float{side}};

// INK_BENCH_DATA in the environment names another folder holding a scribble.json.
const host::ink_document& document() {
    static const host::ink_document loaded = [] {
        return host::readJsonInk(zarn::ink::bench::benchDataFile("scribble.json"));
    }();
    return loaded;
}

const std::shared_ptr<gl::igl_engine>& glEngine() {
    static const std::shared_ptr<gl::igl_engine> engine = gl::createHeadlessEngine();
    return engine;
}

const std::shared_ptr<cpu::icpu_engine>& cpuEngine() {
    static const std::shared_ptr<cpu::icpu_engine> engine = cpu::createCpuEngine(1);
    return engine;
}

std::shared_ptr<zarn::ink::iink_renderer> tessellated(const std::shared_ptr<iengine>& engine) {
    auto renderer =
        zarn::ink::createInkRenderer(std::make_shared<host::ink_configuration>(), engine);
    for (const auto& stroke : document().strokes) {
        renderer->addStroke(stroke);
    }
    return renderer;
}

double triangleCount(const std::shared_ptr<zarn::ink::iink_renderer>& renderer) {
    auto data = std::dynamic_pointer_cast<zarn::ink::ink_data>(renderer->getInkData());
    double triangles = 0;
    for (const auto& block : *data->blocks) {
        triangles += block.count >= 3 ? block.count - 2 : 0;
    }
    return triangles;
}

void setRates(benchmark::State& state, double triangles) {
    const auto rate = benchmark::Counter::kIsIterationInvariantRate;
    state.counters["triangles/s"] = benchmark::Counter(triangles, rate);
    state.counters["pixels/s"] = benchmark::Counter(double{side} * side, rate);
}

void drawing(benchmark::State& state, const std::shared_ptr<iengine>& engine,
             const std::shared_ptr<isurface>& target) {
    auto renderer = tessellated(engine);
    auto bound = std::make_shared<render_target>();
    bound->viewport = area;
    bound->colorSurface = target;
    auto texture = std::dynamic_pointer_cast<zarn::graphics::itexture>(target);
    std::uint32_t pixel = 0;
    for (auto _ : state) {
        engine->setRenderSurfaces(target, nullptr, false);
        engine->setViewport(bound, false);
        engine->clear(1, 0xffffffffu, 1.0f, 0);
        renderer->drawInk(engine, scale, area, 0, 0, false, false);
        texture->readPixels(0, 0, 0, 1, 1, &pixel);  // waits until the drawing is done
        benchmark::DoNotOptimize(pixel);
    }
    setRates(state, triangleCount(renderer));
}

void idsPass(benchmark::State& state, const std::shared_ptr<iengine>& engine) {
    auto renderer = tessellated(engine);
    for (auto _ : state) {
        renderer->drawInk(engine, scale, area, 0, 0, false, true);
        auto map = renderer->getIdsMap(side, side, 0);
        benchmark::DoNotOptimize(map);
    }
    setRates(state, triangleCount(renderer));
}

void BM_gl_drawing(benchmark::State& state) {
    drawing(state, glEngine(), glEngine()->createColorTarget(side, side));
}
BENCHMARK(BM_gl_drawing)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_cpu_drawing(benchmark::State& state) {
    cpuEngine()->setThreadCount(static_cast<std::uint32_t>(state.range(0)));
    drawing(state, cpuEngine(), cpuEngine()->createColorTarget(side, side));
}
BENCHMARK(BM_cpu_drawing)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Arg(15)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_gl_ids_pass(benchmark::State& state) {
    idsPass(state, glEngine());
}
BENCHMARK(BM_gl_ids_pass)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_cpu_ids_pass(benchmark::State& state) {
    cpuEngine()->setThreadCount(static_cast<std::uint32_t>(state.range(0)));
    idsPass(state, cpuEngine());
}
BENCHMARK(BM_cpu_ids_pass)
    ->ArgName("threads")
    ->Arg(2)
    ->Arg(15)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
