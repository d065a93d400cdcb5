#pragma once

// What the JavaScript API drives: the kept ink (finished strokes), the live strokes under the
// pens (one per pointer), erasing, geometric hit testing and the ink files. Drawing follows the
// wet and dry pattern: the kept ink is drawn once and then only what is new, the live strokes
// every frame on top of it. Two ways to draw:
// - one canvas: the kept ink is drawn onto the canvas until the first live stroke; from then on
//   it lives in an off-screen layer (at first a copy of the canvas) that each frame copies to the
//   canvas before it draws the live strokes;
// - a dry canvas and an overlay canvas above it: the kept ink is drawn straight onto the dry
//   canvas (only what is new, or all of it after a change of view), and a frame clears what
//   the overlay showed and draws only the live strokes there. A frame then costs the live
//   strokes alone, whatever the page holds.
// An erase draws again only the rectangle the erased strokes covered: cleared, and the strokes
// that reach into it drawn again in their order, clipped to it (the same pixels as drawing the
// whole page again).
// A surface without a canvas only tessellates and hit-tests (tests, benchmarks, workers).
//
// Every operation is all or nothing: when it throws, the surface is as it was.

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "graphics/graphics_fwd.h"
#include "host/ink_configuration.h"
#include "host/ink_stroke.h"
#include "host/input/pressure_mapping.h"
#include "host/input/speed_pressure.h"
#include "host/input/stroke_input.h"
#include "ink_renderer/ink_renderer.h"

namespace zarn::ink::web {

// Ids are 32-bit, and the largest is kept free so that "one more than the largest id" and the
// id target's id + 1 never wrap.
inline constexpr std::uint32_t kLargestStrokeId = 0xfffffffeu;

// One stroke's look, as the API takes it.
struct stroke_style {
    float width = 1.0f;  // half width at pressure 1, in ink units
    std::uint32_t color = 1;
    bool highlighter = false;
};

// One stroke of a batch: its id, how many of the batch's point triples are its own, its look.
struct stroke_entry {
    std::uint32_t id = 0;
    std::uint32_t pointCount = 0;
    stroke_style style;
};

// What a live stroke's samples are: points as given (x, y, pressure factor), or a pointer's
// samples (x, y, device pressure 0 to 1, time in ms) that go through the pressure mapping, with
// a mouse's pressure made from its speed, and, unless the surface's input is off, the host kit's
// input pipeline.
enum class sample_kind : std::uint32_t { points = 0, pen = 1, mouse = 2 };

// A live stroke's provisional tail as the last frame drew it: the stroke's last point, the head
// (the latest sample, filtered) and, last, `predicted` predicted points.
struct live_tail {
    std::vector<ink_point> points;
    std::size_t predicted = 0;
};

// Where the ink appears on the canvas: canvas pixel = (ink - origin) * scale.
struct view_transform {
    double originX = 0.0;
    double originY = 0.0;
    double scale = 1.0;
};

// The WebGL contexts a surface draws with, as emscripten handles (0: none).
struct canvas_contexts {
    int dry = 0;      // the canvas of the kept ink (and of the live strokes without an overlay)
    int overlay = 0;  // the canvas above it that shows only the live strokes
};

class ink_surface {
public:
    // `configurationJson` sets any of the configuration values by operation name
    // (host/configuration_json.h); an empty text keeps the defaults. Without a dry context the
    // surface only tessellates, and draw and readPixels throw std::logic_error. Throws
    // std::invalid_argument for bad configuration text and std::runtime_error when a context
    // lacks what the engine needs.
    ink_surface(const std::string& configurationJson, canvas_contexts contexts);
    ~ink_surface();
    ink_surface(const ink_surface&) = delete;
    ink_surface& operator=(const ink_surface&) = delete;

    // The id a stroke gets when the host gives none: the smallest free id from one above the
    // largest id given so far, wrapping to 0 past kLargestStrokeId. Throws std::length_error
    // when every id is in use.
    std::uint32_t nextId() const;

    // A finished stroke from points (x, y, pressure) with the given id. Throws
    // std::invalid_argument for an id in use or above kLargestStrokeId, a style the host kit
    // refuses (negative or non-finite width) or non-finite point values.
    void addStroke(std::uint32_t id, std::span<const float> xyp, const stroke_style& style);
    // Finished strokes in order, each taking the next `pointCount` triples of `xyp`: ids in use
    // or repeated, counts that do not add up to xyp's triples, a refused style or a non-finite
    // value throw std::invalid_argument. On a surface without strokes the store is sized for the
    // whole batch at once instead of growing stroke by stroke (a page opening a drawing).
    void addStrokes(std::span<const float> xyp, std::span<const stroke_entry> strokes);
    // Forgets the stroke: it is no longer drawn or found. Returns false for an unknown id.
    bool removeStroke(std::uint32_t id);
    void clearStrokes();

    // Live strokes, one per pointer: begin one with its id, extend it as points arrive, then end
    // it (it joins the kept ink) or cancel it. extend, end and cancel of an id that is not live
    // throw std::logic_error; begin with an id in use throws std::invalid_argument.
    //
    // Pointer samples (sample_kind pen or mouse) come as quadruples, their times in ms after
    // `originMs` on the page's clock (the one draw's `nowMs` is on). The first call with points
    // fixes the stroke's kind; with pointer samples its style's width is the nominal half width
    // that the mean pressure draws (host/input/pressure_mapping.h), and each sample's pressure
    // becomes the mapping's factor (a mouse's from its speed). With the input pipeline on (the
    // default, setInput) the samples go through host/input/stroke_input.h: resampled, filtered,
    // the start tapered as they come, the end when the stroke ends; each frame draws the
    // provisional tail (the head and the predicted points) after the live stroke, as a second
    // live stroke, and the kept stroke never holds a predicted point. `unitsPerPixel` is how many
    // ink units one of the page's pixels spans (the pipeline's lengths and speeds are in pixels).
    // Without a mapping (setPressure with none) pointer pressures are taken as factors, as they
    // come.
    void beginStroke(std::uint32_t id, const stroke_style& style, double unitsPerPixel = 1.0);
    void extendStroke(std::uint32_t id, std::span<const float> samples,
                      sample_kind kind = sample_kind::points, double originMs = 0.0);
    // The mapping for pointer samples of strokes begun from now on; none: pressures as given.
    // Throws std::invalid_argument for settings the mapping refuses.
    void setPressure(const std::optional<input::pressure_settings>& settings);
    // The input pipeline for pointer samples of strokes begun from now on (its pressure and
    // unitsPerPixel are the surface's and the stroke's); none: samples as they come. Throws
    // std::invalid_argument, changing nothing, for settings a part of the pipeline refuses.
    void setInput(const std::optional<input::input_settings>& settings);
    // The tail the last frame drew after the live stroke (empty without one). Throws
    // std::logic_error for an id that is not live.
    live_tail liveTail(std::uint32_t id) const;
    void endStroke(std::uint32_t id);
    void cancelStroke(std::uint32_t id);
    std::vector<std::uint32_t> liveStrokes() const;

    // Canvas size in pixels (the drawing buffers').
    void resize(std::uint32_t width, std::uint32_t height);
    // Throws std::invalid_argument for a scale that is not finite and positive or an origin that
    // is not finite.
    void setView(const view_transform& view);
    const view_transform& view() const { return _view; }
    // The kept ink's bounds (left, top, right, bottom), or nothing without kept ink.
    std::vector<float> bounds() const;

    // A frame drawn at `nowMs` on the page's clock (not a number: at the newest sample's time).
    // `background` is 0xAARRGGBB; with alpha 0 the canvas is left transparent where there is no
    // ink. Does nothing while the context is lost. Returns whether it drew predicted ink: then
    // a later frame is due, since a pen that has stopped sends nothing, and the prediction is
    // taken back once no sample has come for as long as it reaches ahead.
    bool draw(std::uint32_t background, double nowMs = std::numeric_limits<double>::quiet_NaN());
    // The ids of kept strokes whose triangles share a point with the rectangle, in ink units
    // (corners in either order, edges included), ascending; exact at triangle level
    // (host/strip_hit_test.h). The live strokes are not tested. Throws std::invalid_argument for
    // a corner that is not finite.
    std::vector<std::uint32_t> hitTest(double x1, double y1, double x2, double y2) const;
    // The frame draw would show on the dry canvas (with an overlay: the two composited), as
    // RGBA bytes, top row first; the live strokes' tails as the last frame made them.
    std::vector<std::uint8_t> readPixels(std::uint32_t background);

    // The contexts were lost: drawing stops until contextRestored. The strokes stay.
    void contextLost();
    bool isContextLost() const { return _lost; }
    // Lets go of every object of the lost contexts (call before the page registers the restored
    // ones), then, given them, makes the engines again and redraws the ink from the kept strokes.
    void releaseContexts();
    void contextRestored(canvas_contexts contexts);

    // What load read besides the strokes: the canvas the file gives (x, y, width, height,
    // given) and the reader's warnings (what it could not use, such as the other drawings of a
    // file of several), one line each.
    struct loaded_file {
        std::vector<float> canvas;
        std::vector<std::string> warnings;
    };
    // Replaces every stroke with those of the file (any format of the host kit's registry, by
    // content). Throws host::ink_file_error naming `name` for a file that cannot be read or
    // gives two strokes one id or an id above kLargestStrokeId.
    loaded_file load(const std::string& text, const std::string& name);

    // The kept strokes as a file the readers take back ("json" or "inkml", the host kit's
    // writers), with a canvas of the given size. Throws std::invalid_argument for another format.
    std::string save(const std::string& format, std::uint32_t width, std::uint32_t height) const;

    // The strokes, in order (for saving): ids, styles and points.
    const std::vector<std::shared_ptr<host::ink_stroke>>& strokes() const { return _strokes; }

    // The kept geometry, for tests and tools: vertices in use as floats (x, y, pressure, edge).
    std::uint32_t vertexCount() const;
    const float* vertexData() const;
    // A live stroke's geometry the same way (what its last extendStroke made).
    std::uint32_t liveVertexCount(std::uint32_t id) const;
    const float* liveVertexData(std::uint32_t id) const;
    // Re-tessellates the kept strokes into a fresh store, dropping erased strokes' vertices.
    void compact();
    std::uint32_t storeSize() const;

private:
    struct live_stroke {
        std::shared_ptr<host::ink_stroke> stroke;
        std::shared_ptr<iink_renderer> renderer;
        std::optional<input::pressure_mapping> mapping;  // the surface's when it was begun
        std::optional<sample_kind> kind;                 // fixed by the first points
        input::speed_pressure speed;
        // Pointer samples through the pipeline (made at begin with the surface's settings,
        // started by the first samples); the tail is a stroke of its own in a renderer of its
        // own, since a live renderer only appends and the tail is replaced every frame.
        std::optional<input::stroke_input> pipeline;
        std::shared_ptr<iink_renderer> tailRenderer;
        std::shared_ptr<host::ink_stroke> tailStroke;
        std::size_t tailPredicted = 0;  // of the tail's points, the last ones
        bool hasTail = false;
        double originMs = 0.0;  // the page's clock at the samples' time 0
        double latestMs = 0.0;  // the newest sample's time
    };
    // Which block of the kept ink data holds a kept stroke's strip, how many vertices it has,
    // and the box around them.
    struct kept_extent {
        std::uint32_t block = 0;
        std::uint32_t count = 0;
        float left = 0, top = 0, right = 0, bottom = 0;
    };
    // Canvas pixels, half-open, row 0 at the top.
    struct pixel_area {
        std::int32_t left = 0, top = 0, right = 0, bottom = 0;
        bool empty() const { return left >= right || top >= bottom; }
    };

    void makeEngines(canvas_contexts contexts);
    std::shared_ptr<host::ink_stroke> makeStroke(std::uint32_t id, const stroke_style& style) const;
    bool idInUse(std::uint32_t id) const;
    const live_stroke& liveStroke(std::uint32_t id, const char* what) const;
    live_stroke& liveStroke(std::uint32_t id, const char* what);
    void keep(const std::shared_ptr<host::ink_stroke>& stroke);
    static kept_extent tessellate(iink_renderer& renderer,
                                  const std::shared_ptr<host::ink_stroke>& stroke);
    std::pair<std::uint32_t, std::uint32_t> keptEnd() const;
    void noteGivenId(std::uint32_t id);
    std::shared_ptr<iink_renderer> keptRenderer(std::uint64_t points, std::uint64_t strokes) const;
    void replaceStrokes(std::vector<std::shared_ptr<host::ink_stroke>> strokes);
    void requireCanvas(const char* what) const;
    graphics::viewport inkViewport() const;
    float2 shaderVector() const;
    void clearTarget(graphics::iengine& engine, std::uint32_t color);
    void drawKept(std::uint32_t firstBundle, std::uint32_t firstBlock);
    // The canvas pixels that ink within the box (ink units, corners in either order) can touch,
    // anti-aliasing included.
    pixel_area pixelsOf(float left, float top, float right, float bottom) const;
    void noteDamage(const pixel_area& area);
    // Draws the damaged area of the kept ink again; false when a whole redraw is due instead.
    bool repairDamage();
    std::shared_ptr<iink_renderer> liveRenderer();
    // Each pipeline stroke's tail for a frame at `nowMs`; returns whether one holds predicted ink.
    bool updateTails(double nowMs);
    void drawLive(const std::shared_ptr<graphics::iengine>& engine);
    void drawFrame(const std::shared_ptr<graphics::isurface>& target, std::uint32_t background);

    std::shared_ptr<host::ink_configuration> _configuration;
    std::shared_ptr<graphics::iengine> _dry;
    std::shared_ptr<graphics::iengine> _wet;  // the overlay's engine, or _dry without one
    bool _overlay = false;
    bool _lost = false;
    std::shared_ptr<iink_renderer> _kept;
    std::vector<std::shared_ptr<host::ink_stroke>> _strokes;
    std::vector<kept_extent> _extents;  // of _strokes, index for index
    std::set<std::uint32_t> _ids;       // of _strokes
    std::map<std::uint32_t, live_stroke> _live;
    std::vector<std::shared_ptr<iink_renderer>> _spareLiveRenderers;
    std::uint64_t _erasedVertices = 0;
    std::uint32_t _idHint = 0;
    std::optional<input::pressure_settings> _pressure = input::pressure_settings{};
    std::optional<input::input_settings> _input = input::input_settings{};

    std::uint32_t _width = 0;
    std::uint32_t _height = 0;
    view_transform _view;
    // The kept ink, without an overlay, once a live stroke has been drawn over it.
    std::shared_ptr<graphics::isurface> _layer;
    std::uint32_t _background = 0;
    bool _keptValid = false;  // the layer (or the dry canvas) shows the kept ink
    // What the kept ink's picture lacks since an erase: drawn again by the next frame.
    std::optional<pixel_area> _damage;
    std::shared_ptr<iink_renderer> _patch;  // draws the strokes of a damaged area again
    // The overlay's pixels that live strokes were drawn on, which the next frame clears.
    std::optional<pixel_area> _wetShown;
};

}  // namespace zarn::ink::web
