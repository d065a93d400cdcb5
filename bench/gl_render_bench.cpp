// The 2,000-stroke workload scribble.json (a 2048 x 2048 page, generated at build time)
// through the library and the OpenGL engine on a headless context, split into tessellation
// (addStroke of every stroke into a new renderer: strokes/s, points/s) and drawing (one colour
// pass into a 2048 x 2048 RGBA8 target, finished by a read-back: strokes/s, points/s, pixels/s,
// vertices/s, and the drawing time per stroke), plus an ids pass with getIdsMap (pixels/s).
// INK_BENCH_DATA moves the workload's folder (bench/bench_data.h).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/bench_data.h"
#include "engines/gl/gl_engine.h"
#include "host/formats/json_reader.h"
#include "host/ink_configuration.h"
#include "ink_renderer/ink_data/ink_data.h"
#include "ink_renderer/ink_renderer.h"

namespace {

namespace gl = zarn::graphics::gl;
namespace host = zarn::ink::host;
using zarn::graphics::render_target;
using zarn::graphics::viewport;

constexpr std::uint32_t side = 2048;

struct workload {
    host::ink_document document =
        host::readJsonInk(zarn::ink::bench::benchDataFile("scribble.json"));
    std::shared_ptr<gl::igl_engine> engine = gl::createHeadlessEngine();
    std::shared_ptr<host::ink_configuration> configuration =
        std::make_shared<host::ink_configuration>();
    double points = 0;

    workload() {
        for (const auto& stroke : document.strokes) {
            points += stroke->points()->size();
        }
    }
    std::shared_ptr<zarn::ink::iink_renderer> tessellated() {
        auto renderer = zarn::ink::createInkRenderer(configuration, engine);
        for (const auto& stroke : document.strokes) {
            renderer->addStroke(stroke);
        }
        return renderer;
    }
};

workload& shared() {
    static workload instance;
    return instance;
}

const viewport area{0.0f, 0.0f, float{side}, float{side}, 0.0f, 1.0f};
const zarn::ink::float2 scale{2.0f / float{side}, 2.0f / float{side}};

void setRates(benchmark::State& state, const workload& w, bool withPixels) {
    const auto rate = benchmark::Counter::kIsIterationInvariantRate;
    state.counters["strokes/s"] =
        benchmark::Counter(static_cast<double>(w.document.strokes.size()), rate);
    state.counters["points/s"] = benchmark::Counter(w.points, rate);
    if (withPixels) {
        state.counters["pixels/s"] = benchmark::Counter(double{side} * side, rate);
    }
}

void BM_tessellation(benchmark::State& state) {
    workload& w = shared();
    for (auto _ : state) {
        auto renderer = w.tessellated();
        benchmark::DoNotOptimize(renderer->getBounds());
    }
    setRates(state, w, false);
}
BENCHMARK(BM_tessellation)->Unit(benchmark::kMillisecond);

// Vertices of every block: what the GPU transforms per pass.
double vertexCount(const std::shared_ptr<zarn::ink::iink_renderer>& renderer) {
    auto data = std::dynamic_pointer_cast<zarn::ink::ink_data>(renderer->getInkData());
    double vertices = 0;
    for (const auto& block : *data->blocks) {
        vertices += block.count;
    }
    return vertices;
}

void BM_drawing(benchmark::State& state) {
    workload& w = shared();
    auto renderer = w.tessellated();
    auto target = w.engine->createColorTarget(side, side);
    auto bound = std::make_shared<render_target>();
    bound->viewport = area;
    bound->colorSurface = target;
    auto texture = std::dynamic_pointer_cast<zarn::graphics::itexture>(target);
    std::uint32_t pixel = 0;
    for (auto _ : state) {
        w.engine->setRenderSurfaces(target, nullptr, false);
        w.engine->setViewport(bound, false);
        w.engine->clear(1, 0xffffffffu, 1.0f, 0);
        renderer->drawInk(w.engine, scale, area, 0, 0, false, false);
        texture->readPixels(0, 0, 0, 1, 1, &pixel);  // waits until the drawing is done
        benchmark::DoNotOptimize(pixel);
    }
    setRates(state, w, true);
    state.counters["vertices/s"] =
        benchmark::Counter(vertexCount(renderer), benchmark::Counter::kIsIterationInvariantRate);
    // Seconds of a pass per stroke: the drawing time that one more stroke of a page costs.
    state.counters["s/stroke"] = benchmark::Counter(
        static_cast<double>(w.document.strokes.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_drawing)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ids_pass_and_map(benchmark::State& state) {
    workload& w = shared();
    auto renderer = w.tessellated();
    for (auto _ : state) {
        renderer->drawInk(w.engine, scale, area, 0, 0, false, true);
        auto map = renderer->getIdsMap(side, side, 0);
        benchmark::DoNotOptimize(map);
    }
    setRates(state, w, true);
}
BENCHMARK(BM_ids_pass_and_map)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
