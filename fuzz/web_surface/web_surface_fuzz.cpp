// The web package's surface (web/src/ink_surface.h) as JavaScript drives it, without a canvas:
// fuzzed sequences of adding (stroke by stroke and in batches), erasing, live strokes (several at
// once, from points or pointer samples, through the input pipeline or not), pressure and input
// settings, the live strokes' tails, views and hit tests, compaction and
// loading ink text, with points that may be non-finite, ids that collide or lie outside the id
// range and batch counts that do not add up. Every refusal must leave the surface as it was;
// after every step the ids are unique, no live stroke takes a kept stroke's id, the next default
// id is free, hit tests answer kept ids in ascending order, and the kept geometry lies inside its
// store.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_input.h"
#include "web/src/ink_surface.h"

namespace {

using zarn::ink::fuzz::fuzz_input;
using zarn::ink::web::ink_surface;
using zarn::ink::web::sample_kind;
using zarn::ink::web::stroke_entry;
using zarn::ink::web::stroke_style;
using zarn::ink::web::view_transform;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "web_surface_fuzz: %s\n", what);
    std::abort();
}

// Mostly a few small ids that collide; now and then one at the edges of the id range.
std::uint32_t strokeId(fuzz_input& in) {
    const std::uint8_t selector = in.byte();
    return selector % 8 == 0 ? in.count() : selector % 16;
}

// Groups of `arity` numbers (points: 3, pointer samples: 4), sometimes one number too many.
std::vector<float> numbers(fuzz_input& in, std::size_t arity) {
    std::vector<float> values;
    const std::uint32_t count = in.byte() % 48;
    for (std::uint32_t k = 0; k < count * arity; ++k) {
        values.push_back(in.number());
    }
    if (in.byte() % 16 == 0) {
        values.push_back(1.0f);
    }
    return values;
}

stroke_style style(fuzz_input& in) {
    return {in.number(), in.count(), in.flag()};
}

// One to four entries (id, point count, style), then the batch's points.
void addBatch(ink_surface& surface, fuzz_input& in) {
    std::vector<stroke_entry> entries(1 + in.byte() % 4);
    for (stroke_entry& entry : entries) {
        entry.id = strokeId(in);
        entry.pointCount = in.byte() % 16;
        entry.style = style(in);
    }
    surface.addStrokes(numbers(in, 3), entries);
}

void extend(ink_surface& surface, fuzz_input& in) {
    const std::uint32_t id = strokeId(in);
    const auto kind = static_cast<sample_kind>(in.byte() % 3);
    const std::vector<float> samples = numbers(in, kind == sample_kind::points ? 3 : 4);
    surface.extendStroke(id, samples, kind, in.flag() ? 0.0 : in.number());
}

void setInput(ink_surface& surface, fuzz_input& in) {
    std::optional<zarn::ink::input::input_settings> settings;
    if (in.flag()) {
        settings.emplace();
        settings->prediction.enabled = in.flag();
        settings->prediction.frameMs = in.number();
        settings->prediction.latencyMs = in.number();
        settings->filter.enabled = in.flag();
        settings->filter.betaPerPixel = in.number();
        settings->taper.startLength = in.number();
        settings->taper.endLength = in.number();
    }
    surface.setInput(settings);
}

// A live stroke's tail: its predicted points are among its points.
void tail(const ink_surface& surface, fuzz_input& in) {
    const zarn::ink::web::live_tail t = surface.liveTail(strokeId(in));
    if (t.predicted > t.points.size() || (!t.points.empty() && t.points.size() < 2)) {
        fail("a tail with more predicted points than points, or of one point");
    }
}

void viewAndHitTest(ink_surface& surface, fuzz_input& in) {
    surface.setView(view_transform{in.number(), in.number(), in.number()});
    const std::vector<std::uint32_t> found =
        surface.hitTest(in.number(), in.number(), in.number(), in.number());
    std::set<std::uint32_t> kept;
    for (const auto& stroke : surface.strokes()) {
        kept.insert(stroke->getId());
    }
    if (!std::is_sorted(found.begin(), found.end()) ||
        std::adjacent_find(found.begin(), found.end()) != found.end()) {
        fail("a hit test answered ids out of order or twice");
    }
    for (const std::uint32_t id : found) {
        if (kept.count(id) == 0) {
            fail("a hit test found a stroke that is not kept");
        }
    }
}

void load(ink_surface& surface, fuzz_input& in) {
    const std::size_t length = in.byte() * 4u;
    std::string text;
    for (std::size_t k = 0; k < length && !in.empty(); ++k) {
        text += static_cast<char>(in.byte());
    }
    surface.load(text, in.flag() ? "fuzzed.json" : "fuzzed.inkml");
}

void check(const ink_surface& surface) {
    std::set<std::uint32_t> ids;
    for (const auto& stroke : surface.strokes()) {
        if (!ids.insert(stroke->getId()).second) {
            fail("two kept strokes share an id");
        }
        if (stroke->getId() > zarn::ink::web::kLargestStrokeId) {
            fail("a kept stroke has an id above the largest");
        }
    }
    for (const std::uint32_t id : surface.liveStrokes()) {
        if (!ids.insert(id).second) {
            fail("a live stroke shares an id");
        }
    }
    if (ids.count(surface.nextId()) != 0) {
        fail("the next default id is in use");
    }
    if (surface.vertexCount() > surface.storeSize()) {
        fail("kept geometry beyond its store");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_input in(data, size);
    // Small stores and bundles, so that growth and bundle boundaries are reached.
    const std::string configuration =
        "{\"getInitialVertexCount\": " + std::to_string(1 + in.byte() % 64) +
        ", \"getMaxVerticesPerBundle\": " + std::to_string(3 + in.byte() % 200) +
        ", \"useSmoothing\": " + (in.flag() ? "true" : "false") + "}";
    ink_surface surface(configuration, {});
    for (int step = 0; step < 64 && !in.empty(); ++step) {
        const std::size_t before = surface.strokes().size();
        const std::vector<std::uint32_t> live = surface.liveStrokes();
        bool refused = false;
        const std::uint8_t op = in.byte() % 14;
        try {
            switch (op) {
                case 0:
                    surface.addStroke(strokeId(in), numbers(in, 3), style(in));
                    break;
                case 1:
                    surface.removeStroke(strokeId(in));
                    break;
                case 2:
                    surface.beginStroke(strokeId(in), style(in), in.flag() ? 1.0 : in.number());
                    break;
                case 3:
                    extend(surface, in);
                    break;
                case 4:
                    surface.endStroke(strokeId(in));
                    break;
                case 5:
                    surface.cancelStroke(strokeId(in));
                    break;
                case 6:
                    surface.compact();
                    break;
                case 7:
                    surface.clearStrokes();
                    break;
                case 8:
                    viewAndHitTest(surface, in);
                    break;
                case 9:
                    addBatch(surface, in);
                    break;
                case 10: {
                    std::optional<zarn::ink::input::pressure_settings> settings;
                    if (in.flag()) {
                        settings.emplace();
                        settings->nominalWidth = in.number();
                        settings->range = in.number();
                        settings->meanPressure = in.number();
                    }
                    surface.setPressure(settings);
                    break;
                }
                case 11:
                    setInput(surface, in);
                    break;
                case 12:
                    tail(surface, in);
                    break;
                default:
                    load(surface, in);
                    break;
            }
        } catch (const std::exception&) {
            refused = true;
        }
        // A view refused after it was set, or a mapping refused, changes no stroke either.
        if (refused && (surface.strokes().size() != before || surface.liveStrokes() != live)) {
            fail("a refused call changed the strokes");
        }
        check(surface);
    }
    return 0;
}
