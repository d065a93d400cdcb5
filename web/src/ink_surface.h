#pragma once

// What the JavaScript API drives: the kept ink (finished strokes, drawn once into an off-screen
// layer and then only what is new), the live stroke under the pen (drawn every frame on top),
// erasing and hit testing by stroke ids, and the ink files. One surface owns one canvas's WebGL 2
// context; without a canvas it only tessellates (tests, benchmarks, workers).

#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "graphics/graphics_fwd.h"
#include "host/ink_configuration.h"
#include "host/ink_stroke.h"
#include "ink_renderer/ink_renderer.h"

namespace zarn::ink::web {

// One stroke's look, as the API takes it.
struct stroke_style {
    float width = 1.0f;  // half width at pressure 1, in canvas pixels
    std::uint32_t color = 1;
    bool highlighter = false;
};

// One stroke of a batch: its id, how many of the batch's point triples are its own, its look.
struct stroke_entry {
    std::uint32_t id = 0;
    std::uint32_t pointCount = 0;
    stroke_style style;
};

class ink_surface {
public:
    // `configurationJson` sets any of the configuration values by operation name
    // (host/configuration_json.h); an empty text keeps the defaults. `canvasSelector` names the
    // canvas ("#id"); empty: geometry only, and draw, hitTest and readPixels throw
    // std::logic_error. Throws std::invalid_argument for bad configuration text and
    // std::runtime_error when the canvas has no WebGL 2 with float colour targets.
    ink_surface(const std::string& configurationJson, const std::string& canvasSelector);
    ~ink_surface();
    ink_surface(const ink_surface&) = delete;
    ink_surface& operator=(const ink_surface&) = delete;

    // A finished stroke from points (x, y, pressure) with the given id. Throws
    // std::invalid_argument for an id already in use, a style the host kit refuses (negative or
    // non-finite width) or non-finite point values; nothing changes then.
    void addStroke(std::uint32_t id, std::span<const float> xyp, const stroke_style& style);
    // Finished strokes in order, each taking the next `pointCount` triples of `xyp`, all or
    // nothing: ids in use or repeated, counts that do not add up to xyp's triples, a refused
    // style or a non-finite value throw std::invalid_argument before anything changes, and a
    // store that cannot grow (std::length_error) leaves the strokes as they were. On a surface
    // without strokes the store is sized for the whole batch at once instead of growing stroke
    // by stroke (a page opening a drawing knows its size).
    void addStrokes(std::span<const float> xyp, std::span<const stroke_entry> strokes);
    // Forgets the stroke: it is no longer drawn or found. Returns false for an unknown id.
    bool removeStroke(std::uint32_t id);
    void clearStrokes();

    // The live stroke: begin, then extend as points arrive, then end (it joins the kept ink) or
    // cancel. begin while a stroke is live throws std::logic_error, and so do extend and end
    // without one; an id in use throws std::invalid_argument.
    void beginStroke(std::uint32_t id, const stroke_style& style);
    void extendStroke(std::span<const float> xyp);
    void endStroke();
    void cancelStroke();
    bool hasLiveStroke() const { return _live != nullptr; }

    // Canvas size in pixels (the drawing buffer's); ink coordinates are those pixels.
    void resize(std::uint32_t width, std::uint32_t height);
    // A frame: the kept layer, then the live stroke. `background` is 0xAARRGGBB.
    void draw(std::uint32_t background);
    // The ids of kept strokes with ink in columns x1..x2, rows y1..y2 (both included, corners
    // in either order, clipped to the canvas), ascending. The live stroke is not tested.
    std::vector<std::uint32_t> hitTest(std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                       std::int32_t y2);
    // The frame draw would show, as RGBA bytes, top row first.
    std::vector<std::uint8_t> readPixels(std::uint32_t background);

    // Replaces every stroke with those of the file (JSON or InkML by content); returns the
    // canvas the file gives (x, y, width, height, given). Throws host::ink_file_error naming
    // `name` for a file that cannot be read or gives two strokes one id; the surface is
    // unchanged then.
    std::vector<float> load(const std::string& text, const std::string& name);

    // The strokes, in order (for saving): ids, styles and points.
    const std::vector<std::shared_ptr<host::ink_stroke>>& strokes() const { return _strokes; }

    // The kept geometry, for tests and tools: vertices in use as floats (x, y, pressure, edge).
    std::uint32_t vertexCount() const;
    const float* vertexData() const;
    // The live stroke's geometry the same way (what the last extendStroke made); none without a
    // live stroke.
    std::uint32_t liveVertexCount() const;
    const float* liveVertexData() const;
    // Re-tessellates the kept strokes into a fresh store, dropping erased strokes' vertices.
    void compact();
    std::uint32_t storeSize() const;

private:
    std::shared_ptr<host::ink_stroke> makeStroke(std::uint32_t id, const stroke_style& style) const;
    bool idInUse(std::uint32_t id) const;
    void keep(const std::shared_ptr<host::ink_stroke>& stroke);
    std::shared_ptr<iink_renderer> keptRenderer(std::uint64_t points, std::uint64_t strokes);
    void rebuild();
    void requireCanvas(const char* what) const;
    void redrawLayer(std::uint32_t firstBundle, std::uint32_t firstBlock);
    void drawFrame(const std::shared_ptr<graphics::isurface>& target, std::uint32_t background);

    std::shared_ptr<host::ink_configuration> _configuration;
    std::shared_ptr<graphics::iengine> _engine;
    std::shared_ptr<iink_renderer> _kept;
    std::shared_ptr<iink_renderer> _liveRenderer;
    std::vector<std::shared_ptr<host::ink_stroke>> _strokes;
    std::set<std::uint32_t> _ids;  // of _strokes
    std::shared_ptr<host::ink_stroke> _live;
    std::uint64_t _erasedVertices = 0;

    std::uint32_t _width = 0;
    std::uint32_t _height = 0;
    std::shared_ptr<graphics::isurface> _layer;  // the kept ink on the background
    std::uint32_t _layerBackground = 0;
    bool _layerValid = false;
};

}  // namespace zarn::ink::web
