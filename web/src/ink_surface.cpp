#include "web/src/ink_surface.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>

#include "engines/gl/gl_engine.h"
#include "graphics/graphics.h"
#include "host/configuration_json.h"
#include "host/formats/format_registry.h"
#include "host/formats/inkml_writer.h"
#include "host/formats/json_writer.h"
#include "host/ink_document.h"
#include "host/strip_geometry.h"
#include "host/strip_hit_test.h"
#include "tools/inkr/null_engine.h"

namespace zarn::ink::web {

namespace {

// Vertices a stroke makes per point on handwriting (about 9.5 smoothed, 12 simple, more for
// single-point dots), a little above, so that sizing a store for a batch rarely needs a growth
// after it.
constexpr std::uint64_t kSmoothVerticesPerPoint = 10;
constexpr std::uint64_t kSimpleVerticesPerPoint = 12;
// Added once per stroke, so that a batch of many short strokes, where the rate per point is too
// low, still gets enough room.
constexpr std::uint64_t kVerticesPerStroke = 64;
// A batch never sizes the store beyond this up front (64 MiB); growth takes over from there.
constexpr std::uint64_t kLargestReservation = std::uint64_t{1} << 22;

// Turns flat triples into points with the last two fields zero: 6 numbers give 2 points, none give
// an empty list. It throws before returning anything, so callers that convert first and store
// afterwards change nothing on bad input.
std::vector<ink_point> pointsOf(std::span<const float> xyp) {
    if (xyp.size() % 3 != 0) {
        throw std::invalid_argument("points come as x, y, pressure triples; got " +
                                    std::to_string(xyp.size()) + " numbers");
    }
    std::vector<ink_point> points;
    points.reserve(xyp.size() / 3);
    for (std::size_t k = 0; k < xyp.size(); k += 3) {
        // Non-finite values would give meaningless geometry and a useless saved file.
        if (!std::isfinite(xyp[k]) || !std::isfinite(xyp[k + 1]) || !std::isfinite(xyp[k + 2])) {
            // k steps by three, so k / 3 is the point's index: a bad value at number 7 is reported
            // as point 2.
            throw std::invalid_argument("point " + std::to_string(k / 3) +
                                        " has a value that is not a finite number");
        }
        points.push_back({xyp[k], xyp[k + 1], xyp[k + 2], 0, 0});
    }
    return points;
}

// The engines of a canvas are GL engines, which keep layers.
graphics::gl::igl_layers& layersOf(graphics::iengine& engine) {
    return dynamic_cast<graphics::gl::igl_layers&>(engine);
}

}  // namespace

ink_surface::ink_surface(const std::string& configurationJson, canvas_contexts contexts)
    : _configuration(std::make_shared<host::ink_configuration>()) {
    if (!configurationJson.empty()) {
        try {
            host::applyConfigurationJson(configurationJson, "configuration", *_configuration);
        } catch (const host::ink_file_error& error) {
            throw std::invalid_argument(error.what());
        }
    }
    makeEngines(contexts);
    _kept = createInkRenderer(_configuration, _dry);
}

ink_surface::~ink_surface() {
    // Renderers hold buffers of the engines: they go first.
    _live.clear();
    _spareLiveRenderers.clear();
    _patch.reset();
    _kept.reset();
    _layer.reset();
}

void ink_surface::makeEngines(canvas_contexts contexts) {
    if (contexts.dry == 0) {
        _dry = inkr::createNullEngine();
        _wet = _dry;
        _overlay = false;
        return;
    }
#if defined(__EMSCRIPTEN__)
    auto dry = graphics::gl::createContextEngine(contexts.dry);
    std::shared_ptr<graphics::iengine> wet = dry;
    if (contexts.overlay != 0) {
        wet = graphics::gl::createContextEngine(contexts.overlay);
    }
#else
    // Natively (the fuzz target) there is no canvas.
    std::shared_ptr<graphics::iengine> dry;
    std::shared_ptr<graphics::iengine> wet;
    throw std::logic_error("a canvas exists only in a browser");
#endif
    _dry = std::move(dry);
    _wet = std::move(wet);
    _overlay = contexts.overlay != 0;
}

// A kept renderer whose store is sized for that many points and strokes, or of the configured
// size when that is more. The configuration's initial count is changed only while the renderer
// is made (it takes its size then), so every other store keeps the configured size.
std::shared_ptr<iink_renderer> ink_surface::keptRenderer(std::uint64_t points,
                                                         std::uint64_t strokes) const {
    const std::uint32_t configured = _configuration->getInitialVertexCount();
    const std::uint64_t perPoint =
        _configuration->useSmoothing() ? kSmoothVerticesPerPoint : kSimpleVerticesPerPoint;
    const std::uint64_t wanted =
        std::min(points * perPoint + strokes * kVerticesPerStroke, kLargestReservation);
    if (wanted <= configured) {
        return createInkRenderer(_configuration, _dry);
    }
    _configuration->setInitialVertexCount(static_cast<std::uint32_t>(wanted));
    try {
        auto renderer = createInkRenderer(_configuration, _dry);
        _configuration->setInitialVertexCount(configured);
        return renderer;
    } catch (...) {
        _configuration->setInitialVertexCount(configured);
        throw;
    }
}

std::shared_ptr<host::ink_stroke> ink_surface::makeStroke(std::uint32_t id,
                                                          const stroke_style& style) const {
    if (id > kLargestStrokeId) {
        throw std::invalid_argument("stroke id " + std::to_string(id) +
                                    " is above the largest stroke id " +
                                    std::to_string(kLargestStrokeId));
    }
    if (idInUse(id)) {
        throw std::invalid_argument("stroke id " + std::to_string(id) + " is already in use");
    }
    auto stroke = std::make_shared<host::ink_stroke>(id);
    stroke->setWidth(style.width);
    stroke->setColor(style.color);
    stroke->setHighlighter(style.highlighter);
    return stroke;
}

bool ink_surface::idInUse(std::uint32_t id) const {
    return _live.count(id) != 0 || _ids.count(id) != 0;
}

std::uint32_t ink_surface::nextId() const {
    // Ids in use from the hint on are consecutive in the sets; the first gap is free.
    auto freeFrom = [this](std::uint64_t from) -> std::uint64_t {
        std::uint64_t candidate = from;
        auto kept = _ids.lower_bound(static_cast<std::uint32_t>(from));
        auto live = _live.lower_bound(static_cast<std::uint32_t>(from));
        while (candidate <= kLargestStrokeId) {
            if (kept != _ids.end() && *kept == candidate) {
                ++kept;
            } else if (live != _live.end() && live->first == candidate) {
                ++live;
            } else {
                return candidate;
            }
            ++candidate;
        }
        return std::uint64_t{kLargestStrokeId} + 1;
    };
    std::uint64_t id = _idHint <= kLargestStrokeId ? freeFrom(_idHint) : kLargestStrokeId + 1ull;
    if (id > kLargestStrokeId) {
        id = freeFrom(0);
    }
    if (id > kLargestStrokeId) {
        throw std::length_error("every stroke id is in use");
    }
    return static_cast<std::uint32_t>(id);
}

void ink_surface::noteGivenId(std::uint32_t id) {
    _idHint = std::max(_idHint, id + 1);  // id <= kLargestStrokeId, so this does not wrap
}

// Tessellates the stroke behind the renderer's kept ink and says where its strip lies: a stroke
// without points, or one the vertex budget stops, gets no strip.
ink_surface::kept_extent ink_surface::tessellate(iink_renderer& renderer,
                                                 const std::shared_ptr<host::ink_stroke>& stroke) {
    const std::uint32_t before = host::blockCount(*renderer.getInkData());
    renderer.addStroke(stroke);
    const auto data = renderer.getInkData();
    if (host::blockCount(*data) == before) {
        return {};
    }
    const host::strip_block block = host::blockAt(*data, before);
    const rectangle box = host::stripExtent(*data, block)
                              .value_or(rectangle{std::numeric_limits<float>::infinity(),
                                                  std::numeric_limits<float>::infinity(),
                                                  -std::numeric_limits<float>::infinity(),
                                                  -std::numeric_limits<float>::infinity()});
    return {before, block.count, box.left, box.top, box.right, box.bottom};
}

// Where the kept renderer's next block will start, so that only what is added is drawn.
std::pair<std::uint32_t, std::uint32_t> ink_surface::keptEnd() const {
    const auto data = _kept->getInkData();
    const std::uint32_t bundles = data->getBundleCount();
    return {bundles == 0 ? 0 : bundles - 1, bundles == 0 ? 0 : data->getBlockCount(bundles - 1)};
}

void ink_surface::keep(const std::shared_ptr<host::ink_stroke>& stroke) {
    // Room first, so that nothing after the renderer's addStroke can fail.
    _strokes.reserve(_strokes.size() + 1);
    _extents.reserve(_strokes.size() + 1);
    const auto [firstBundle, firstBlock] = keptEnd();
    auto id = _ids.insert(stroke->getId()).first;
    kept_extent extent;
    try {
        extent = tessellate(*_kept, stroke);
    } catch (...) {
        _ids.erase(id);
        throw;
    }
    _strokes.push_back(stroke);
    _extents.push_back(extent);
    if (_keptValid && !_lost) {
        drawKept(firstBundle, firstBlock);
    }
}

void ink_surface::addStroke(std::uint32_t id, std::span<const float> xyp,
                            const stroke_style& style) {
    auto stroke = makeStroke(id, style);
    *stroke->points() = host::ink_point_list(pointsOf(xyp));
    keep(stroke);
    noteGivenId(id);
}

void ink_surface::addStrokes(std::span<const float> xyp, std::span<const stroke_entry> strokes) {
    if (xyp.size() % 3 != 0) {
        throw std::invalid_argument("points come as x, y, pressure triples; got " +
                                    std::to_string(xyp.size()) + " numbers");
    }
    // Every stroke is made and checked before the first is kept.
    std::vector<std::shared_ptr<host::ink_stroke>> made;
    made.reserve(strokes.size());
    std::vector<std::uint32_t> batchIds(strokes.size());
    std::transform(strokes.begin(), strokes.end(), batchIds.begin(),
                   [](const stroke_entry& entry) { return entry.id; });
    std::sort(batchIds.begin(), batchIds.end());
    const auto twice = std::adjacent_find(batchIds.begin(), batchIds.end());
    if (twice != batchIds.end()) {
        throw std::invalid_argument("stroke id " + std::to_string(*twice) +
                                    " is given twice in one batch");
    }
    std::size_t at = 0;
    for (std::size_t k = 0; k < strokes.size(); ++k) {
        const stroke_entry& entry = strokes[k];
        // In 64 bits: size_t has 32 in WebAssembly, where three times a count can wrap.
        const std::uint64_t floats = std::uint64_t{entry.pointCount} * 3;
        if (floats > xyp.size() - at) {
            throw std::invalid_argument("stroke " + std::to_string(k) + " of the batch needs " +
                                        std::to_string(entry.pointCount) + " points but only " +
                                        std::to_string((xyp.size() - at) / 3) + " are left");
        }
        try {
            auto stroke = makeStroke(entry.id, entry.style);
            *stroke->points() =
                host::ink_point_list(pointsOf(xyp.subspan(at, static_cast<std::size_t>(floats))));
            made.push_back(std::move(stroke));
        } catch (const std::invalid_argument& error) {
            throw std::invalid_argument("stroke " + std::to_string(k) +
                                        " of the batch: " + error.what());
        }
        at += static_cast<std::size_t>(floats);
    }
    if (at != xyp.size()) {
        throw std::invalid_argument("the batch's strokes take " + std::to_string(at / 3) +
                                    " points but " + std::to_string(xyp.size() / 3) + " are given");
    }
    if (made.empty()) {
        return;
    }
    if (_strokes.empty()) {
        // Nothing kept but erased strokes' vertices, if any: a fresh store of the batch's size.
        replaceStrokes(std::move(made));
    } else {
        std::vector<std::shared_ptr<host::ink_stroke>> all;
        all.reserve(_strokes.size() + made.size());
        all = _strokes;
        all.insert(all.end(), made.begin(), made.end());
        // Appending to the kept renderer could fail halfway; a fresh one is all or nothing,
        // and a batch costs a tessellation of its own strokes either way. Only when the kept
        // store can take the batch is it appended in place.
        const auto [firstBundle, firstBlock] = keptEnd();
        std::set<std::uint32_t> ids = _ids;
        for (const auto& stroke : made) {
            ids.insert(stroke->getId());
        }
        std::vector<kept_extent> extents = _extents;
        extents.reserve(all.size());
        try {
            for (const auto& stroke : made) {
                extents.push_back(tessellate(*_kept, stroke));
            }
        } catch (...) {
            // The kept renderer may hold some of the batch: it is made again without it.
            replaceStrokes(std::move(_strokes));
            throw;
        }
        _strokes = std::move(all);
        _ids = std::move(ids);
        _extents = std::move(extents);
        if (_keptValid && !_lost) {
            drawKept(firstBundle, firstBlock);
        }
    }
    for (const auto& stroke : made) {
        noteGivenId(stroke->getId());
    }
}

bool ink_surface::removeStroke(std::uint32_t id) {
    const auto found = std::find_if(_strokes.begin(), _strokes.end(),
                                    [id](const auto& stroke) { return stroke->getId() == id; });
    if (found == _strokes.end()) {
        return false;
    }
    // The block's stroke is gone, so drawing and hit testing skip it at once; its vertices
    // stay in the store until enough are dead to be worth a compaction.
    const auto index = static_cast<std::size_t>(found - _strokes.begin());
    const kept_extent erased = _extents[index];
    // The kept renderer holds the stroke it took last as its current one, which would keep
    // that block drawn by every full redraw: a block whose stroke has no points is not drawn.
    *(*found)->points() = host::ink_point_list();
    _erasedVertices += erased.count;
    _ids.erase(id);
    _strokes.erase(found);
    _extents.erase(_extents.begin() + static_cast<std::ptrdiff_t>(index));
    if (erased.count != 0) {
        noteDamage(pixelsOf(erased.left, erased.top, erased.right, erased.bottom));
    }
    if (_erasedVertices * 2 > vertexCount()) {
        try {
            compact();
        } catch (const std::bad_alloc&) {
            // The erase stands; the dead vertices wait for the next compaction.
        }
    }
    return true;
}

void ink_surface::clearStrokes() {
    replaceStrokes({});
    _idHint = 0;
}

void ink_surface::compact() {
    replaceStrokes(_strokes);
}

// The kept ink becomes `strokes`, tessellated into a fresh store; when that fails the surface
// keeps what it had.
void ink_surface::replaceStrokes(std::vector<std::shared_ptr<host::ink_stroke>> strokes) {
    std::uint64_t points = 0;
    for (const auto& stroke : strokes) {
        points += stroke->points()->size();
    }
    auto fresh = keptRenderer(points, strokes.size());
    std::set<std::uint32_t> ids;
    std::vector<kept_extent> extents;
    extents.reserve(strokes.size());
    for (const auto& stroke : strokes) {
        extents.push_back(tessellate(*fresh, stroke));
        ids.insert(stroke->getId());
    }
    _kept = std::move(fresh);
    _strokes = std::move(strokes);
    _ids = std::move(ids);
    _extents = std::move(extents);
    _erasedVertices = 0;
    _keptValid = false;
}

// A renderer for a live stroke or a tail: a spare one of an ended stroke, or a new one.
std::shared_ptr<iink_renderer> ink_surface::liveRenderer() {
    if (_spareLiveRenderers.empty()) {
        return createInkRenderer(_configuration, _wet);
    }
    auto renderer = std::move(_spareLiveRenderers.back());
    _spareLiveRenderers.pop_back();
    return renderer;
}

void ink_surface::beginStroke(std::uint32_t id, const stroke_style& style, double unitsPerPixel) {
    auto stroke = makeStroke(id, style);
    std::optional<input::pressure_mapping> mapping;
    std::optional<input::stroke_input> pipeline;
    if (_pressure.has_value() && style.width > 0.0f) {
        auto settings = *_pressure;
        settings.nominalWidth = style.width;
        mapping.emplace(settings);
        if (_input.has_value()) {
            input::input_settings in = *_input;
            in.pressure = settings;
            in.unitsPerPixel = unitsPerPixel;
            pipeline.emplace(std::move(in));  // throws for a scale it refuses
        }
    }
    // Everything that can fail comes before the renderers leave the pool.
    live_stroke live;
    live.stroke = stroke;
    live.mapping = std::move(mapping);
    live.speed = input::speed_pressure(_pressure.has_value()
                                           ? _pressure->meanPressure
                                           : input::speed_pressure::defaultStartPressure);
    live.pipeline = std::move(pipeline);
    auto [at, added] = _live.emplace(id, std::move(live));
    try {
        at->second.renderer = liveRenderer();
        at->second.renderer->reset(stroke);
        if (at->second.pipeline.has_value()) {
            at->second.tailRenderer = liveRenderer();
            at->second.tailStroke = stroke->withoutPoints();
        }
    } catch (...) {
        _live.erase(at);
        throw;
    }
    noteGivenId(id);
}

const ink_surface::live_stroke& ink_surface::liveStroke(std::uint32_t id, const char* what) const {
    const auto found = _live.find(id);
    if (found == _live.end()) {
        throw std::logic_error(std::string(what) + ": stroke " + std::to_string(id) +
                               " is not live (call beginStroke first)");
    }
    return found->second;
}

ink_surface::live_stroke& ink_surface::liveStroke(std::uint32_t id, const char* what) {
    return const_cast<live_stroke&>(std::as_const(*this).liveStroke(id, what));
}

void ink_surface::setPressure(const std::optional<input::pressure_settings>& settings) {
    if (settings.has_value()) {
        input::pressure_mapping check(*settings);  // throws for what it refuses
    }
    _pressure = settings;
}

void ink_surface::setInput(const std::optional<input::input_settings>& settings) {
    if (settings.has_value()) {
        input::input_settings check = *settings;
        check.pressure = {};
        check.unitsPerPixel = 1.0;
        input::stroke_input made(check);  // throws for what a part refuses
    }
    _input = settings;
}

live_tail ink_surface::liveTail(std::uint32_t id) const {
    const live_stroke& live = liveStroke(id, "liveTail");
    if (!live.hasTail) {
        return {};
    }
    return {live.tailStroke->points()->points(), live.tailPredicted};
}

void ink_surface::extendStroke(std::uint32_t id, std::span<const float> samples, sample_kind kind,
                               double originMs) {
    live_stroke& live = liveStroke(id, "extendStroke");
    std::vector<ink_point> points;
    std::vector<double> times;
    if (kind == sample_kind::points) {
        points = pointsOf(samples);
    } else {
        if (samples.size() % 4 != 0) {
            throw std::invalid_argument("pointer samples come as x, y, pressure, time; got " +
                                        std::to_string(samples.size()) + " numbers");
        }
        std::vector<float> xyp;
        xyp.reserve(samples.size() / 4 * 3);
        for (std::size_t k = 0; k < samples.size(); k += 4) {
            xyp.insert(xyp.end(), {samples[k], samples[k + 1], samples[k + 2]});
            if (!std::isfinite(samples[k + 3])) {
                throw std::invalid_argument("sample " + std::to_string(k / 4) +
                                            " has a time that is not a finite number");
            }
            times.push_back(samples[k + 3]);
        }
        points = pointsOf(xyp);
    }
    if (points.empty()) {
        return;
    }
    if (kind != sample_kind::points && !std::isfinite(originMs)) {
        throw std::invalid_argument("pointer samples need a finite time origin");
    }
    auto& list = *live.stroke->points();
    const bool first = !live.kind.has_value();
    if (first) {
        // The first points fix the stroke's kind; a mapped stroke's width is the mapping's.
        live.kind = kind;
        if (kind != sample_kind::points && live.mapping.has_value()) {
            live.stroke->setWidth(live.mapping->width());
        }
        if (kind == sample_kind::points) {
            live.pipeline.reset();  // points are the library's, as given
        }
    }
    if (live.pipeline.has_value() && kind == sample_kind::points) {
        // The pipeline keeps the stroke's end: points past it would break its thread.
        throw std::invalid_argument(
            "a live stroke begun with pointer events goes on with pointer events, not points");
    }
    if (live.pipeline.has_value()) {
        // A mouse has no pressure of its own: the pipeline makes one from its speed.
        const auto event = [&](std::size_t k) {
            return input::input_event{times[k], points[k].x, points[k].y,
                                      kind == sample_kind::mouse ? -1.0f : points[k].pressure};
        };
        const std::uint32_t before = list.size();
        std::size_t k = 0;
        if (first) {
            live.originMs = originMs;
            live.pipeline->begin(event(0), live.stroke);
            live.latestMs = times[0];
            k = 1;
        }
        for (; k < points.size(); ++k) {
            live.pipeline->move(event(k));
            live.latestMs = std::max(live.latestMs, times[k]);
        }
        if (list.size() != before) {
            live.renderer->updateStroke(live.stroke);
        }
        return;
    }
    if (live.kind != sample_kind::points && kind != sample_kind::points) {
        for (std::size_t k = 0; k < points.size(); ++k) {
            float pressure = points[k].pressure;
            if (live.kind == sample_kind::mouse) {
                pressure = list.size() == 0 && k == 0
                               ? live.speed.begin(points[k].x, points[k].y, times[k])
                               : live.speed.next(points[k].x, points[k].y, times[k]);
            }
            if (live.mapping.has_value()) {
                points[k].pressure = live.mapping->factor(pressure);
            } else {
                points[k].pressure = pressure;
            }
        }
    }
    const std::uint32_t before = list.size();
    list.reserve(std::size_t{before} + points.size());
    for (const ink_point& point : points) {
        list.append(point);
    }
    live.renderer->updateStroke(live.stroke);
}

void ink_surface::endStroke(std::uint32_t id) {
    live_stroke& live = liveStroke(id, "endStroke");
    if (live.pipeline.has_value() && live.pipeline->drawing()) {
        // The pen's last position and the end taper; the tail is dropped. Should keeping fail,
        // the stroke stays live with these points, ready to be kept by another endStroke.
        live.pipeline->end();
        live.hasTail = false;
    }
    if (live.stroke->points()->size() > 0) {
        keep(live.stroke);
    }
    cancelStroke(id);
}

void ink_surface::cancelStroke(std::uint32_t id) {
    const auto found = _live.find(id);
    if (found == _live.end()) {
        throw std::logic_error("cancelStroke: stroke " + std::to_string(id) + " is not live");
    }
    try {
        _spareLiveRenderers.push_back(found->second.renderer);
        if (found->second.tailRenderer != nullptr) {
            _spareLiveRenderers.push_back(found->second.tailRenderer);
        }
    } catch (const std::bad_alloc&) {
        // The renderers are simply not kept for the next stroke.
    }
    _live.erase(found);
}

std::vector<std::uint32_t> ink_surface::liveStrokes() const {
    std::vector<std::uint32_t> ids;
    for (const auto& [id, live] : _live) {
        ids.push_back(id);
    }
    return ids;
}

void ink_surface::requireCanvas(const char* what) const {
    if (std::dynamic_pointer_cast<graphics::gl::igl_engine>(_dry) == nullptr) {
        throw std::logic_error(std::string(what) + " needs a surface made on a canvas");
    }
}

void ink_surface::resize(std::uint32_t width, std::uint32_t height) {
    if (width == _width && height == _height) {
        return;
    }
    _width = width;
    _height = height;
    _layer.reset();
    _keptValid = false;
}

void ink_surface::setView(const view_transform& view) {
    if (!std::isfinite(view.originX) || !std::isfinite(view.originY) ||
        !std::isfinite(view.scale) || !(view.scale > 0.0)) {
        throw std::invalid_argument("a view has a finite origin and a finite scale above 0");
    }
    if (view.originX != _view.originX || view.originY != _view.originY ||
        view.scale != _view.scale) {
        _view = view;
        _keptValid = false;
    }
}

std::vector<float> ink_surface::bounds() const {
    bool any = false;
    float left = 0, top = 0, right = 0, bottom = 0;
    for (const kept_extent& e : _extents) {
        if (e.count == 0 || !(e.left <= e.right)) {
            continue;
        }
        left = any ? std::min(left, e.left) : e.left;
        top = any ? std::min(top, e.top) : e.top;
        right = any ? std::max(right, e.right) : e.right;
        bottom = any ? std::max(bottom, e.bottom) : e.bottom;
        any = true;
    }
    if (!any) {
        return {};
    }
    return {left, top, right, bottom};
}

// The drawing area that maps ink to canvas pixels as the view says: the library maps x to
// clip x * sx - 1 over the viewport's width, so a viewport of the canvas's size placed at
// -origin * scale, with sx = 2 * scale / width, puts ink x at (x - origin) * scale.
graphics::viewport ink_surface::inkViewport() const {
    return {static_cast<float>(-_view.originX * _view.scale),
            static_cast<float>(-_view.originY * _view.scale),
            float(_width),
            float(_height),
            0.0f,
            1.0f};
}

float2 ink_surface::shaderVector() const {
    const auto scale = static_cast<float>(_view.scale);
    return {2.0f * scale / float(_width), 2.0f * scale / float(_height)};
}

// Clears the whole bound target (the engines clear only the drawing area).
void ink_surface::clearTarget(graphics::iengine& engine, std::uint32_t color) {
    auto whole = std::make_shared<graphics::render_target>();
    whole->viewport = {0.0f, 0.0f, float(_width), float(_height), 0.0f, 1.0f};
    engine.setViewport(whole, false);
    engine.clear(graphics::codes::clear::color, color, 1.0f, 0);
}

// The kept ink from (firstBundle, firstBlock) on, onto the layer (or with an overlay, the dry
// canvas); from the start, the target is cleared first.
void ink_surface::drawKept(std::uint32_t firstBundle, std::uint32_t firstBlock) {
    auto& engine = *_dry;
    engine.setRenderSurfaces(_layer, nullptr, false);
    layersOf(engine).setCoverageInAlpha((_background >> 24) != 0xffu);
    if (firstBundle == 0 && firstBlock == 0) {
        clearTarget(engine, _background);
        _damage.reset();
    }
    auto area = std::make_shared<graphics::render_target>();
    area->viewport = inkViewport();
    engine.setViewport(area, false);
    _kept->drawInk(_dry, shaderVector(), area->viewport, firstBundle, firstBlock, false, false);
}

ink_surface::pixel_area ink_surface::pixelsOf(float left, float top, float right,
                                              float bottom) const {
    // A pixel is covered where a triangle holds its centre, so the box's pixels, rounded out,
    // hold every one the ink touches; one more on each side leaves room for rounding.
    const auto edge = [](double value, bool low) {
        const double rounded = low ? std::floor(value) - 1.0 : std::ceil(value) + 1.0;
        return static_cast<std::int32_t>(std::clamp(rounded, -1.0e9, 1.0e9));
    };
    // Either corner may come first (a renderer's bounds keep the larger y as their top).
    const double s = _view.scale;
    const double x0 = (std::min(left, right) - _view.originX) * s;
    const double x1 = (std::max(left, right) - _view.originX) * s;
    const double y0 = (std::min(top, bottom) - _view.originY) * s;
    const double y1 = (std::max(top, bottom) - _view.originY) * s;
    return {edge(x0, true), edge(y0, true), edge(x1, false), edge(y1, false)};
}

void ink_surface::noteDamage(const pixel_area& area) {
    if (!_keptValid) {
        return;  // the whole picture is drawn again anyway
    }
    _damage = _damage.has_value()
                  ? pixel_area{std::min(_damage->left, area.left), std::min(_damage->top, area.top),
                               std::max(_damage->right, area.right),
                               std::max(_damage->bottom, area.bottom)}
                  : area;
}

bool ink_surface::repairDamage() {
    if (!_damage.has_value()) {
        return true;
    }
    const pixel_area area{std::max(_damage->left, 0), std::max(_damage->top, 0),
                          std::min(_damage->right, static_cast<std::int32_t>(_width)),
                          std::min(_damage->bottom, static_cast<std::int32_t>(_height))};
    _damage.reset();
    if (area.empty()) {
        return true;
    }
    // Beyond a third of the canvas, drawing everything again costs about as much.
    const std::uint64_t pixels =
        std::uint64_t(area.right - area.left) * std::uint64_t(area.bottom - area.top);
    if (3 * pixels > std::uint64_t{_width} * _height) {
        return false;
    }
    // The strokes that reach into the area, in their order, tessellated again into the patch.
    if (_patch == nullptr) {
        _patch = createInkRenderer(_configuration, _dry);
    }
    _patch->setInkData(createInkData(_configuration));
    for (std::size_t k = 0; k < _strokes.size(); ++k) {
        const kept_extent& e = _extents[k];
        const pixel_area touched = pixelsOf(e.left, e.top, e.right, e.bottom);
        if (e.count != 0 && touched.left < area.right && touched.right > area.left &&
            touched.top < area.bottom && touched.bottom > area.top) {
            _patch->addStroke(_strokes[k]);
        }
    }
    auto& engine = *_dry;
    auto& layers = layersOf(engine);
    engine.setRenderSurfaces(_layer, nullptr, false);
    layers.setCoverageInAlpha((_background >> 24) != 0xffu);
    layers.setScissor(area.left, area.top, area.right, area.bottom);
    try {
        clearTarget(engine, _background);
        auto placed = std::make_shared<graphics::render_target>();
        placed->viewport = inkViewport();
        engine.setViewport(placed, false);
        _patch->drawInk(_dry, shaderVector(), placed->viewport, 0, 0, false, false);
    } catch (...) {
        layers.clearScissor();
        throw;
    }
    layers.clearScissor();
    return true;
}

bool ink_surface::updateTails(double nowMs) {
    bool predicted = false;
    for (auto& [id, live] : _live) {
        if (!live.pipeline.has_value() || !live.pipeline->drawing()) {
            continue;
        }
        const double now = std::isfinite(nowMs) ? nowMs - live.originMs : nowMs;
        const std::vector<ink_point>& tail = live.pipeline->tail(now);
        std::size_t count = tail.size();
        std::size_t ahead = live.pipeline->predictedCount();
        // No sample for as long as the prediction reaches: the pen has stopped (a resting pen
        // sends nothing), and ink is not left where it may not go.
        const input::prediction_settings& p = live.pipeline->settings().prediction;
        if (ahead > 0 && std::isfinite(now) && now - live.latestMs > p.frameMs + p.latencyMs) {
            count -= ahead;
            ahead = 0;
        }
        live.hasTail = count >= 2;
        live.tailPredicted = live.hasTail ? ahead : 0;
        if (live.hasTail) {
            *live.tailStroke->points() =
                host::ink_point_list(std::vector<ink_point>(tail.begin(), tail.begin() + count));
            live.tailRenderer->reset(live.tailStroke);
            live.tailRenderer->updateStroke(live.tailStroke);
        }
        predicted = predicted || live.tailPredicted > 0;
    }
    return predicted;
}

// The live strokes, each with its tail after it, onto the target bound on `engine`.
void ink_surface::drawLive(const std::shared_ptr<graphics::iengine>& engine) {
    auto area = std::make_shared<graphics::render_target>();
    area->viewport = inkViewport();
    engine->setViewport(area, false);
    for (const auto& [id, live] : _live) {
        live.renderer->drawInk(engine, shaderVector(), area->viewport, 0, 0, false, false);
        if (live.hasTail) {
            live.tailRenderer->drawInk(engine, shaderVector(), area->viewport, 0, 0, false, false);
        }
    }
}

void ink_surface::drawFrame(const std::shared_ptr<graphics::isurface>& target,
                            std::uint32_t background) {
    requireCanvas("drawing");
    if (_lost) {
        return;
    }
    auto& dry = dynamic_cast<graphics::gl::igl_engine&>(*_dry);
    auto& wet = dynamic_cast<graphics::gl::igl_engine&>(*_wet);
    dry.setHostFramebuffer(0, _width, _height);
    wet.setHostFramebuffer(0, _width, _height);
    if (_width == 0 || _height == 0) {
        return;
    }
    if (_background != background) {
        _background = background;
        _keptValid = false;
    }
    if (target != nullptr && _layer == nullptr) {
        // The kept ink is on a canvas (with an overlay, or before any live stroke): everything
        // drawn anew into the target. An overlay's live strokes have renderers of its engine, so
        // a renderer of this one draws them.
        dry.setRenderSurfaces(target, nullptr, false);
        layersOf(dry).setCoverageInAlpha((_background >> 24) != 0xffu);
        clearTarget(dry, _background);
        auto area = std::make_shared<graphics::render_target>();
        area->viewport = inkViewport();
        dry.setViewport(area, false);
        _kept->drawInk(_dry, shaderVector(), area->viewport, 0, 0, false, false);
        if (!_overlay) {
            drawLive(_dry);
            return;
        }
        auto renderer = createInkRenderer(_configuration, _dry);
        for (const auto& [id, live] : _live) {
            renderer->addStroke(live.stroke);
            if (live.hasTail) {
                renderer->addStroke(live.tailStroke);
            }
        }
        renderer->drawInk(_dry, shaderVector(), area->viewport, 0, 0, false, false);
        return;
    }
    if (!_overlay && _layer == nullptr && !_live.empty()) {
        // Until a live stroke is drawn over it, the kept ink is drawn on the canvas itself (the
        // first ink needs no layer); from then on it lives in the layer, which starts as a copy
        // of what the canvas shows.
        _layer = dry.createColorTarget(_width, _height);
        if (_keptValid) {
            layersOf(dry).copySurface(nullptr, _layer);
        }
    }
    if (!_keptValid || !repairDamage()) {
        drawKept(0, 0);
        _keptValid = true;
    }
    if (_overlay) {
        // The dry canvas shows the kept ink; the overlay shows the live strokes: what it showed
        // is cleared, and they are drawn again.
        if (_wetShown.has_value() || !_live.empty()) {
            wet.setRenderSurfaces(nullptr, nullptr, false);
            layersOf(wet).setCoverageInAlpha(true);
            if (_wetShown.has_value()) {
                layersOf(wet).setScissor(_wetShown->left, _wetShown->top, _wetShown->right,
                                         _wetShown->bottom);
                clearTarget(wet, 0);
                layersOf(wet).clearScissor();
            }
            drawLive(_wet);
            _wetShown.reset();
            const auto note = [this](const iink_renderer& renderer) {
                const rectangle& b = renderer.getBounds();
                const pixel_area shown = pixelsOf(b.left, b.top, b.right, b.bottom);
                _wetShown = _wetShown.has_value()
                                ? pixel_area{std::min(_wetShown->left, shown.left),
                                             std::min(_wetShown->top, shown.top),
                                             std::max(_wetShown->right, shown.right),
                                             std::max(_wetShown->bottom, shown.bottom)}
                                : shown;
            };
            for (const auto& [id, live] : _live) {
                note(*live.renderer);
                if (live.hasTail) {
                    note(*live.tailRenderer);
                }
            }
        }
        return;
    }
    if (_layer == nullptr) {
        return;  // the canvas shows the kept ink, and no stroke is live
    }
    layersOf(dry).copySurface(_layer, target);
    if (!_live.empty()) {
        dry.setRenderSurfaces(target, nullptr, false);
        layersOf(dry).setCoverageInAlpha((_background >> 24) != 0xffu);
        drawLive(_dry);
    }
}

bool ink_surface::draw(std::uint32_t background, double nowMs) {
    requireCanvas("drawing");
    if (_lost) {
        return false;
    }
    const bool predicted = updateTails(nowMs);
    drawFrame(nullptr, background);
    return predicted;
}

std::vector<std::uint8_t> ink_surface::readPixels(std::uint32_t background) {
    requireCanvas("readPixels");
    if (_lost) {
        throw std::runtime_error("readPixels: the WebGL context is lost");
    }
    auto& engine = dynamic_cast<graphics::gl::igl_engine&>(*_dry);
    auto target = engine.createColorTarget(_width, _height);
    drawFrame(target, background);
    std::vector<std::uint8_t> pixels(std::size_t{_width} * _height * 4);
    if (!pixels.empty()) {
        std::dynamic_pointer_cast<graphics::itexture>(target)->readPixels(0, 0, 0, _width, _height,
                                                                          pixels.data());
    }
    return pixels;
}

std::vector<std::uint32_t> ink_surface::hitTest(double x1, double y1, double x2, double y2) const {
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) {
        throw std::invalid_argument("a hit-test rectangle has finite corners");
    }
    const host::hit_area area{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2),
                              std::max(y1, y2)};
    // Only the strips whose boxes meet the area are tested triangle by triangle.
    std::vector<std::uint32_t> candidates;
    for (const kept_extent& e : _extents) {
        if (e.count != 0 && e.left <= area.right && e.right >= area.left && e.top <= area.bottom &&
            e.bottom >= area.top) {
            candidates.push_back(e.block);
        }
    }
    std::map<unsigned int, bool> found;
    host::findStrokesInArea(*_kept->getInkData(), candidates, area, found);
    std::vector<std::uint32_t> ids;
    ids.reserve(found.size());
    for (const auto& [id, hit] : found) {
        ids.push_back(id);
    }
    return ids;
}

void ink_surface::contextLost() {
    _lost = true;
}

void ink_surface::releaseContexts() {
    // Live strokes keep their points; their renderers are made again on the new engine.
    _spareLiveRenderers.clear();
    for (auto& [id, live] : _live) {
        live.renderer.reset();
        live.tailRenderer.reset();
    }
    _layer.reset();
    _patch.reset();
    _kept = createInkRenderer(_configuration, inkr::createNullEngine());
    _dry.reset();
    _wet.reset();
    _keptValid = false;
}

void ink_surface::contextRestored(canvas_contexts contexts) {
    if (_dry != nullptr) {
        releaseContexts();
    }
    makeEngines(contexts);
    _lost = false;
    for (auto& [id, live] : _live) {
        live.renderer = createInkRenderer(_configuration, _wet);
        live.renderer->reset(live.stroke);
        live.renderer->updateStroke(live.stroke);
        if (live.tailStroke != nullptr) {
            // The tail is made again by the next frame.
            live.tailRenderer = createInkRenderer(_configuration, _wet);
            live.hasTail = false;
        }
    }
    replaceStrokes(_strokes);
}

std::string ink_surface::save(const std::string& format, std::uint32_t width,
                              std::uint32_t height) const {
    host::ink_document document;
    document.canvas = {0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), true};
    document.strokes = _strokes;
    if (format == "json") {
        return host::jsonInkText(document);
    }
    if (format == "inkml") {
        return host::inkmlText(document);
    }
    throw std::invalid_argument("ink is saved as \"json\" or \"inkml\", not \"" + format + "\"");
}

ink_surface::loaded_file ink_surface::load(const std::string& text, const std::string& name) {
    host::ink_document document = host::readInk(text, name);
    // Ids name strokes for erasing and hit testing, so two strokes cannot share one.
    std::set<std::uint32_t> ids;
    for (std::size_t k = 0; k < document.strokes.size(); ++k) {
        const std::uint32_t id = document.strokes[k]->getId();
        const std::string place = "/strokes/" + std::to_string(k) + "/id";
        if (id > kLargestStrokeId) {
            throw host::ink_file_error(name, place,
                                       "id " + std::to_string(id) +
                                           " is above the largest stroke id " +
                                           std::to_string(kLargestStrokeId));
        }
        if (!ids.insert(id).second) {
            throw host::ink_file_error(
                name, place, "id " + std::to_string(id) + " is used by an earlier stroke");
        }
    }
    replaceStrokes(std::move(document.strokes));
    _live.clear();
    _idHint = ids.empty() ? 0 : *ids.rbegin() + 1;
    return {{document.canvas.x, document.canvas.y, document.canvas.width, document.canvas.height,
             document.canvas.given ? 1.0f : 0.0f},
            std::move(document.warnings)};
}

std::uint32_t ink_surface::vertexCount() const {
    return host::usedVertexCount(*_kept->getInkData());
}

const float* ink_surface::vertexData() const {
    return host::vertexFloats(*_kept->getInkData());
}

std::uint32_t ink_surface::liveVertexCount(std::uint32_t id) const {
    return host::usedVertexCount(*liveStroke(id, "liveVertices").renderer->getInkData());
}

const float* ink_surface::liveVertexData(std::uint32_t id) const {
    return host::vertexFloats(*liveStroke(id, "liveVertices").renderer->getInkData());
}

std::uint32_t ink_surface::storeSize() const {
    return host::storedVertexCount(*_kept->getInkData());
}

}  // namespace zarn::ink::web
