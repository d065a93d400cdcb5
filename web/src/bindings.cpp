// The WebAssembly module's interface to JavaScript (embind). ink.js wraps it into the API that
// pages use; nothing here is meant to be called directly.
//
// Errors: an exception must not unwind through JavaScript frames (the WebAssembly stack pointer
// would not be restored, and the exception object would leak), so every entry point catches,
// keeps the message, and returns a neutral value; ink.js asks takeError() after each call and
// throws a JavaScript Error with the library's message.

#include <emscripten/bind.h>
#include <emscripten/val.h>
#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "web/src/ink_surface.h"

namespace zarn::ink::web {

namespace {

using emscripten::val;

std::string pendingError;

template <class Result, class Body>
Result guarded(Result fallback, Body&& body) {
    try {
        return body();
    } catch (const std::exception& error) {
        pendingError = error.what();
        if (pendingError.empty()) {
            pendingError = "unknown error";
        }
    } catch (...) {
        pendingError = "unknown error";
    }
    return fallback;
}

template <class Body>
void guardedVoid(Body&& body) {
    guarded(0, [&] {
        body();
        return 0;
    });
}

// Where JavaScript puts a call's numbers: ink.js asks for room, copies its typed array into the
// module's memory at the address it gets (one copy per call, however many points), then makes
// the call, which reads them from here. Grows only; uninitialised, since every call writes
// what it reads.
class staging_area {
public:
    // Room for `count` elements of `size` bytes; returns its address. Throws std::length_error
    // beyond what the 32-bit memory can hold (the sizes are computed in 64 bits, since size_t
    // has 32 here) and std::bad_alloc when the memory cannot grow.
    std::uint32_t reserve(std::uint64_t count, std::uint64_t size) {
        // Never empty, so that every address handed out is one of this area.
        const std::uint64_t bytes = std::max<std::uint64_t>(count * size, 64);
        if (bytes > kLargest) {
            throw std::length_error("too many numbers for the module's memory: " +
                                    std::to_string(count));
        }
        if (bytes > _capacity) {
            const std::uint64_t capacity = std::max(bytes, std::min(_capacity * 2, kLargest));
            _bytes.reset();
            _capacity = 0;
            _bytes.reset(new std::byte[static_cast<std::size_t>(capacity)]);
            _capacity = capacity;
        }
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(_bytes.get()));
    }
    template <class T>
    std::span<const T> view(std::uint64_t count) const {
        if (count * sizeof(T) > _capacity) {
            throw std::length_error("more numbers than were staged");
        }
        return {reinterpret_cast<const T*>(_bytes.get()), static_cast<std::size_t>(count)};
    }

private:
    static constexpr std::uint64_t kLargest = std::uint64_t{1} << 31;
    std::unique_ptr<std::byte[]> _bytes;
    std::uint64_t _capacity = 0;
};

// One for the points and one for a batch's stroke entries, shared by every surface of the page.
staging_area stagedPoints;
staging_area stagedEntries;

// Room for `count` floats of points; returns its address in the module's memory, or 0 with the
// error kept when there is no room.
std::uint32_t stagePoints(std::uint32_t count) {
    return guarded<std::uint32_t>(0, [&] { return stagedPoints.reserve(count, sizeof(float)); });
}

// Room for `count` stroke entries of a batch, five 32-bit words each: id, point count, colour,
// highlighter (0 or 1), width (the float's bits).
std::uint32_t stageEntries(std::uint32_t count) {
    return guarded<std::uint32_t>(
        0, [&] { return stagedEntries.reserve(count, 5 * sizeof(std::uint32_t)); });
}

stroke_style styleOf(float width, std::uint32_t color, bool highlighter) {
    return {width, color, highlighter};
}

// `dry` and `overlay` are emscripten handles of contexts the page registered (0: none).
ink_surface* createSurface(const std::string& configuration, int dry, int overlay) {
    return guarded<ink_surface*>(nullptr, [&] {
        return new ink_surface(configuration, canvas_contexts{dry, overlay});
    });
}

std::string takeError() {
    std::string error;
    error.swap(pendingError);
    return error;
}

// Bytes the module's allocator holds for the program: constant across add/remove cycles when
// nothing leaks.
std::uint32_t heapBytesInUse() {
    return static_cast<std::uint32_t>(mallinfo().uordblks);
}

// The strokes' points are the `floatCount` staged floats.
void addStroke(ink_surface& surface, std::uint32_t id, std::uint32_t floatCount, float width,
               std::uint32_t color, bool highlighter) {
    guardedVoid([&] {
        surface.addStroke(id, stagedPoints.view<float>(floatCount),
                          styleOf(width, color, highlighter));
    });
}

// `strokeCount` staged entries over `floatCount` staged floats.
void addStrokes(ink_surface& surface, std::uint32_t floatCount, std::uint32_t strokeCount) {
    guardedVoid([&] {
        const auto words = stagedEntries.view<std::uint32_t>(std::uint64_t{strokeCount} * 5);
        const auto widths = stagedEntries.view<float>(std::uint64_t{strokeCount} * 5);
        std::vector<stroke_entry> entries(strokeCount);
        for (std::size_t k = 0; k < strokeCount; ++k) {
            entries[k] = {words[5 * k], words[5 * k + 1],
                          styleOf(widths[5 * k + 4], words[5 * k + 2], words[5 * k + 3] != 0)};
        }
        surface.addStrokes(stagedPoints.view<float>(floatCount), entries);
    });
}

bool removeStroke(ink_surface& surface, std::uint32_t id) {
    return guarded(false, [&] { return surface.removeStroke(id); });
}

void clearStrokes(ink_surface& surface) {
    guardedVoid([&] { surface.clearStrokes(); });
}

// The id a stroke gets when none is given; 2^32 - 1 (never a stroke's) with the error kept.
double nextId(ink_surface& surface) {
    return guarded<double>(4294967295.0, [&] { return surface.nextId(); });
}

// `unitsPerPixel`: ink units per pixel of the page, for the input pipeline's lengths.
void beginStroke(ink_surface& surface, std::uint32_t id, float width, std::uint32_t color,
                 bool highlighter, double unitsPerPixel) {
    guardedVoid(
        [&] { surface.beginStroke(id, styleOf(width, color, highlighter), unitsPerPixel); });
}

// `kind`: 0 points (triples), 1 a pen or touch's samples, 2 a mouse's (quadruples with times in
// ms after `originMs`, the page's clock at the stroke's first sample).
void extendStroke(ink_surface& surface, std::uint32_t id, std::uint32_t floatCount,
                  std::uint32_t kind, double originMs) {
    guardedVoid([&] {
        if (kind > 2) {
            throw std::invalid_argument("unknown kind of samples " + std::to_string(kind));
        }
        surface.extendStroke(id, stagedPoints.view<float>(floatCount),
                             static_cast<sample_kind>(kind), originMs);
    });
}

// The input pipeline for strokes begun from now on; `enabled` false: samples as they come.
// Lengths in the page's pixels, times in ms.
void setInput(ink_surface& surface, bool enabled, bool prediction, double frameMs, double latencyMs,
              bool filter, double minCutoffHz, double beta, double derivativeCutoffHz,
              double taperStart, double taperEnd) {
    guardedVoid([&] {
        if (!enabled) {
            surface.setInput(std::nullopt);
            return;
        }
        input::input_settings settings;
        settings.prediction.enabled = prediction;
        settings.prediction.frameMs = frameMs;
        settings.prediction.latencyMs = latencyMs;
        settings.filter.enabled = filter;
        settings.filter.minCutoffHz = minCutoffHz;
        settings.filter.betaPerPixel = beta;
        settings.filter.derivativeCutoffHz = derivativeCutoffHz;
        settings.taper.startLength = static_cast<float>(taperStart);
        settings.taper.endLength = static_cast<float>(taperEnd);
        surface.setInput(settings);
    });
}

// {points: Float32Array of x, y, pressure, predicted: how many of the last are predicted}.
val liveTail(ink_surface& surface, std::uint32_t id) {
    return guarded(val::null(), [&] {
        const live_tail tail = surface.liveTail(id);
        std::vector<float> xyp;
        xyp.reserve(tail.points.size() * 3);
        for (const ink_point& p : tail.points) {
            xyp.insert(xyp.end(), {p.x, p.y, p.pressure});
        }
        val result = val::object();
        result.set("points", val::global("Float32Array")
                                 .new_(emscripten::typed_memory_view(xyp.size(), xyp.data()))
                                 .call<val>("slice"));
        result.set("predicted", static_cast<std::uint32_t>(tail.predicted));
        return result;
    });
}

// `curve`: "none" (pressures as given), "linear", "soft", "firm", or "points" with the curve's
// points as pressure, shaped pairs.
void setPressure(ink_surface& surface, const std::string& curve, double range, double mean,
                 const val& pairs) {
    guardedVoid([&] {
        const auto points = emscripten::vecFromJSArray<float>(pairs);
        if (curve == "none") {
            surface.setPressure(std::nullopt);
            return;
        }
        input::pressure_settings settings;
        settings.range = static_cast<float>(range);
        settings.meanPressure = static_cast<float>(mean);
        if (curve == "points") {
            std::vector<input::curve_point> through;
            for (std::size_t k = 0; k + 1 < points.size(); k += 2) {
                through.push_back({points[k], points[k + 1]});
            }
            settings.curve = input::pressure_curve::through(std::move(through));
        } else {
            settings.curve = input::pressure_curve::named(curve);
        }
        surface.setPressure(settings);
    });
}

void endStroke(ink_surface& surface, std::uint32_t id) {
    guardedVoid([&] { surface.endStroke(id); });
}

void cancelStroke(ink_surface& surface, std::uint32_t id) {
    guardedVoid([&] { surface.cancelStroke(id); });
}

val liveStrokes(ink_surface& surface) {
    return guarded(val::null(), [&] {
        val result = val::array();
        for (const std::uint32_t id : surface.liveStrokes()) {
            result.call<void>("push", id);
        }
        return result;
    });
}

void setView(ink_surface& surface, double originX, double originY, double scale) {
    guardedVoid([&] { surface.setView({originX, originY, scale}); });
}

// [left, top, right, bottom] of the kept ink, or [] without any.
val bounds(ink_surface& surface) {
    return guarded(val::null(), [&] {
        val result = val::array();
        for (const float value : surface.bounds()) {
            result.call<void>("push", value);
        }
        return result;
    });
}

void contextLost(ink_surface& surface) {
    surface.contextLost();
}

void releaseContexts(ink_surface& surface) {
    guardedVoid([&] { surface.releaseContexts(); });
}

void contextRestored(ink_surface& surface, int dry, int overlay) {
    guardedVoid([&] { surface.contextRestored(canvas_contexts{dry, overlay}); });
}

void resize(ink_surface& surface, std::uint32_t width, std::uint32_t height) {
    guardedVoid([&] { surface.resize(width, height); });
}

// `nowMs`: the page's clock (performance.now()). True when predicted ink was drawn: another
// frame is due.
bool draw(ink_surface& surface, std::uint32_t background, double nowMs) {
    return guarded(false, [&] { return surface.draw(background, nowMs); });
}

val hitTest(ink_surface& surface, double x1, double y1, double x2, double y2) {
    return guarded(val::null(), [&] {
        const auto ids = surface.hitTest(x1, y1, x2, y2);
        val result = val::array();
        for (const std::uint32_t id : ids) {
            result.call<void>("push", id);
        }
        return result;
    });
}

val readPixels(ink_surface& surface, std::uint32_t background) {
    return guarded(val::null(), [&] {
        const auto pixels = surface.readPixels(background);
        // A copy owned by JavaScript: the module's memory may move when it grows.
        return val::global("Uint8Array")
            .new_(emscripten::typed_memory_view(pixels.size(), pixels.data()))
            .call<val>("slice");
    });
}

val loaded(ink_surface& surface, const std::string& bytes, const std::string& name) {
    return guarded(val::null(), [&] {
        const auto file = surface.load(bytes, name);
        val result = val::object();
        result.set("canvas",
                   val::global("Float32Array")
                       .new_(emscripten::typed_memory_view(file.canvas.size(), file.canvas.data()))
                       .call<val>("slice"));
        val warnings = val::array();
        for (const std::string& warning : file.warnings) {
            warnings.call<void>("push", val(warning));
        }
        result.set("warnings", warnings);
        return result;
    });
}

val load(ink_surface& surface, const std::string& text, const std::string& name) {
    return loaded(surface, text, name);
}

// A file's bytes as they are (a Uint8Array): the registry tells UTF-16 text and gzip by them,
// which a JavaScript string decoded from the bytes would have lost.
val loadBytes(ink_surface& surface, const val& bytes, const std::string& name) {
    const std::vector<std::uint8_t> copy =
        emscripten::convertJSArrayToNumberVector<std::uint8_t>(bytes);
    return loaded(surface, std::string(copy.begin(), copy.end()), name);
}

std::uint32_t strokeCount(ink_surface& surface) {
    return static_cast<std::uint32_t>(surface.strokes().size());
}

double pointCount(ink_surface& surface) {
    double points = 0;
    for (const auto& stroke : surface.strokes()) {
        points += static_cast<double>(stroke->points()->size());
    }
    return points;
}

// {id, width, color, highlighter, points: Float32Array of x, y, pressure}
val strokeAt(ink_surface& surface, std::uint32_t index) {
    return guarded(val::null(), [&] {
        const auto& stroke = surface.strokes().at(index);
        const auto& points = stroke->points()->points();
        std::vector<float> xyp;
        xyp.reserve(points.size() * 3);
        for (const ink_point& p : points) {
            xyp.insert(xyp.end(), {p.x, p.y, p.pressure});
        }
        val result = val::object();
        result.set("id", stroke->getId());
        result.set("width", stroke->getWidth());
        result.set("color", stroke->getColor());
        result.set("highlighter", stroke->isHighlighter());
        result.set("points", val::global("Float32Array")
                                 .new_(emscripten::typed_memory_view(xyp.size(), xyp.data()))
                                 .call<val>("slice"));
        return result;
    });
}

// The kept vertices as a Float32Array copy (x, y, pressure, edge per vertex).
val vertices(ink_surface& surface) {
    return guarded(val::null(), [&] {
        const std::size_t count = std::size_t{surface.vertexCount()} * 4;
        return val::global("Float32Array")
            .new_(emscripten::typed_memory_view(count, surface.vertexData()))
            .call<val>("slice");
    });
}

std::uint32_t vertexCount(ink_surface& surface) {
    return surface.vertexCount();
}

// A live stroke's vertices as a Float32Array copy, like vertices.
val liveVertices(ink_surface& surface, std::uint32_t id) {
    return guarded(val::null(), [&] {
        const std::size_t count = std::size_t{surface.liveVertexCount(id)} * 4;
        return val::global("Float32Array")
            .new_(emscripten::typed_memory_view(count, surface.liveVertexData(id)))
            .call<val>("slice");
    });
}

std::uint32_t storeSize(ink_surface& surface) {
    return surface.storeSize();
}

// The kept strokes as JSON or InkML text (the host kit's writers).
std::string save(ink_surface& surface, const std::string& format, std::uint32_t width,
                 std::uint32_t height) {
    return guarded(std::string(), [&] { return surface.save(format, width, height); });
}

void compact(ink_surface& surface) {
    guardedVoid([&] { surface.compact(); });
}

}  // namespace

EMSCRIPTEN_BINDINGS(ink_module) {
    using namespace emscripten;
    class_<ink_surface>("Surface")
        .function("addStroke", &addStroke)
        .function("addStrokes", &addStrokes)
        .function("removeStroke", &removeStroke)
        .function("clearStrokes", &clearStrokes)
        .function("beginStroke", &beginStroke)
        .function("extendStroke", &extendStroke)
        .function("endStroke", &endStroke)
        .function("cancelStroke", &cancelStroke)
        .function("liveStrokes", &liveStrokes)
        .function("nextId", &nextId)
        .function("setView", &setView)
        .function("setPressure", &setPressure)
        .function("setInput", &setInput)
        .function("liveTail", &liveTail)
        .function("bounds", &bounds)
        .function("contextLost", &contextLost)
        .function("releaseContexts", &releaseContexts)
        .function("contextRestored", &contextRestored)
        .function("resize", &resize)
        .function("draw", &draw)
        .function("hitTest", &hitTest)
        .function("readPixels", &readPixels)
        .function("load", &load)
        .function("loadBytes", &loadBytes)
        .function("save", &save)
        .function("strokeCount", &strokeCount)
        .function("pointCount", &pointCount)
        .function("strokeAt", &strokeAt)
        .function("vertices", &vertices)
        .function("vertexCount", &vertexCount)
        .function("liveVertices", &liveVertices)
        .function("storeSize", &storeSize)
        .function("compact", &compact);
    function("createSurface", &createSurface, allow_raw_pointers());
    function("takeError", &takeError);
    function("stagePoints", &stagePoints);
    function("stageEntries", &stageEntries);
    function("heapBytesInUse", &heapBytesInUse);
}

}  // namespace zarn::ink::web
