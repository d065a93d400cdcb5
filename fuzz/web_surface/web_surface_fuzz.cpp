// The web package's surface (web/src/ink_surface.h) as JavaScript drives it, without a canvas:
// fuzzed sequences of adding (stroke by stroke and in batches), erasing, live strokes, compaction
// and loading ink text, with points that may be non-finite, ids that collide and batch counts
// that do not add up. Every refusal must leave the surface as it
// was; after every step the ids are unique and the kept geometry lies inside its store.

#include <cstdint>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engines/webgl/webgl_engine.h"
#include "fuzz/support/fuzz_input.h"
#include "web/src/ink_surface.h"

namespace zarn::graphics::webgl {
// Natively there is no canvas; the fuzzer makes surfaces without one.
std::shared_ptr<iwebgl_engine> createCanvasEngine(const std::string&) {
    throw std::runtime_error("no canvas outside a browser");
}
}  // namespace zarn::graphics::webgl

namespace {

using zarn::ink::fuzz::fuzz_input;
using zarn::ink::web::ink_surface;
using zarn::ink::web::stroke_entry;
using zarn::ink::web::stroke_style;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "web_surface_fuzz: %s\n", what);
    std::abort();
}

std::vector<float> points(fuzz_input& in) {
    std::vector<float> xyp;
    const std::uint32_t count = in.byte() % 48;
    for (std::uint32_t k = 0; k < count * 3; ++k) {
        xyp.push_back(in.number());
    }
    if (in.byte() % 16 == 0) {
        xyp.push_back(1.0f);  // not a whole triple
    }
    return xyp;
}

stroke_style style(fuzz_input& in) {
    return {in.number(), in.count(), in.flag()};
}

// One to four entries (id, point count, style), then the batch's points.
void addBatch(ink_surface& surface, fuzz_input& in) {
    std::vector<stroke_entry> entries(1 + in.byte() % 4);
    for (stroke_entry& entry : entries) {
        entry.id = in.byte() % 16;
        entry.pointCount = in.byte() % 16;
        entry.style = style(in);
    }
    surface.addStrokes(points(in), entries);
}

void check(const ink_surface& surface) {
    std::set<std::uint32_t> ids;
    for (const auto& stroke : surface.strokes()) {
        if (!ids.insert(stroke->getId()).second)
            fail("two kept strokes share an id");
    }
    if (surface.vertexCount() > surface.storeSize())
        fail("kept geometry beyond its store");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_input in(data, size);
    // Small stores and bundles, so that growth and bundle boundaries are reached.
    const std::string configuration =
        "{\"getInitialVertexCount\": " + std::to_string(1 + in.byte() % 64) +
        ", \"getMaxVerticesPerBundle\": " + std::to_string(3 + in.byte() % 200) +
        ", \"useSmoothing\": " + (in.flag() ? "true" : "false") + "}";
    ink_surface surface(configuration, "");
    for (int step = 0; step < 64 && !in.empty(); ++step) {
        const std::size_t before = surface.strokes().size();
        const bool live = surface.hasLiveStroke();
        bool refused = false;
        const std::uint8_t op = in.byte() % 10;
        try {
            switch (op) {
                case 0:
                    surface.addStroke(in.byte() % 16, points(in), style(in));
                    break;
                case 1:
                    surface.removeStroke(in.byte() % 16);
                    break;
                case 2:
                    surface.beginStroke(in.byte() % 16, style(in));
                    break;
                case 3:
                    surface.extendStroke(points(in));
                    break;
                case 4:
                    surface.endStroke();
                    break;
                case 5:
                    surface.cancelStroke();
                    break;
                case 6:
                    surface.compact();
                    break;
                case 7:
                    surface.clearStrokes();
                    break;
                case 9:
                    addBatch(surface, in);
                    break;
                default: {
                    const std::size_t length = in.byte() * 4u;
                    std::string text;
                    for (std::size_t k = 0; k < length && !in.empty(); ++k) {
                        text += static_cast<char>(in.byte());
                    }
                    surface.load(text, "fuzzed.json");
                    break;
                }
            }
        } catch (const std::exception&) {
            refused = true;
        }
        if (refused && (surface.strokes().size() != before || surface.hasLiveStroke() != live)) {
            fail("a refused call changed the strokes");
        }
        check(surface);
    }
    return 0;
}
