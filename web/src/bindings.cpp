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

#include <exception>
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

std::vector<float> floats(const val& array) {
    return emscripten::convertJSArrayToNumberVector<float>(array);
}

stroke_style styleOf(float width, std::uint32_t color, bool highlighter) {
    return {width, color, highlighter};
}

ink_surface* createSurface(const std::string& configuration, const std::string& selector) {
    return guarded<ink_surface*>(nullptr, [&] { return new ink_surface(configuration, selector); });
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

void addStroke(ink_surface& surface, std::uint32_t id, const val& xyp, float width,
               std::uint32_t color, bool highlighter) {
    guardedVoid([&] { surface.addStroke(id, floats(xyp), styleOf(width, color, highlighter)); });
}

bool removeStroke(ink_surface& surface, std::uint32_t id) {
    return guarded(false, [&] { return surface.removeStroke(id); });
}

void clearStrokes(ink_surface& surface) {
    guardedVoid([&] { surface.clearStrokes(); });
}

void beginStroke(ink_surface& surface, std::uint32_t id, float width, std::uint32_t color,
                 bool highlighter) {
    guardedVoid([&] { surface.beginStroke(id, styleOf(width, color, highlighter)); });
}

void extendStroke(ink_surface& surface, const val& xyp) {
    guardedVoid([&] { surface.extendStroke(floats(xyp)); });
}

void endStroke(ink_surface& surface) {
    guardedVoid([&] { surface.endStroke(); });
}

void cancelStroke(ink_surface& surface) {
    guardedVoid([&] { surface.cancelStroke(); });
}

bool hasLiveStroke(ink_surface& surface) {
    return surface.hasLiveStroke();
}

void resize(ink_surface& surface, std::uint32_t width, std::uint32_t height) {
    guardedVoid([&] { surface.resize(width, height); });
}

void draw(ink_surface& surface, std::uint32_t background) {
    guardedVoid([&] { surface.draw(background); });
}

val hitTest(ink_surface& surface, std::int32_t x1, std::int32_t y1, std::int32_t x2,
            std::int32_t y2) {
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

val load(ink_surface& surface, const std::string& text, const std::string& name) {
    return guarded(val::null(), [&] {
        const auto canvas = surface.load(text, name);
        return val::global("Float32Array")
            .new_(emscripten::typed_memory_view(canvas.size(), canvas.data()))
            .call<val>("slice");
    });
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

std::uint32_t storeSize(ink_surface& surface) {
    return surface.storeSize();
}

void compact(ink_surface& surface) {
    guardedVoid([&] { surface.compact(); });
}

}  // namespace

EMSCRIPTEN_BINDINGS(ink_module) {
    using namespace emscripten;
    class_<ink_surface>("Surface")
        .function("addStroke", &addStroke)
        .function("removeStroke", &removeStroke)
        .function("clearStrokes", &clearStrokes)
        .function("beginStroke", &beginStroke)
        .function("extendStroke", &extendStroke)
        .function("endStroke", &endStroke)
        .function("cancelStroke", &cancelStroke)
        .function("hasLiveStroke", &hasLiveStroke)
        .function("resize", &resize)
        .function("draw", &draw)
        .function("hitTest", &hitTest)
        .function("readPixels", &readPixels)
        .function("load", &load)
        .function("strokeCount", &strokeCount)
        .function("pointCount", &pointCount)
        .function("strokeAt", &strokeAt)
        .function("vertices", &vertices)
        .function("vertexCount", &vertexCount)
        .function("storeSize", &storeSize)
        .function("compact", &compact);
    function("createSurface", &createSurface, allow_raw_pointers());
    function("takeError", &takeError);
    function("heapBytesInUse", &heapBytesInUse);
}

}  // namespace zarn::ink::web
