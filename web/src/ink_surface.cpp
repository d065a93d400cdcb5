#include "web/src/ink_surface.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>

#include "engines/webgl/webgl_engine.h"
#include "graphics/graphics.h"
#include "host/configuration_json.h"
#include "host/ink_document.h"
#include "host/formats/format_registry.h"
#include "tools/inkr/null_engine.h"

namespace zarn::ink::web {

namespace {

// Vertices a stroke makes per point on handwriting (about 9.5 smoothed, 12 simple, more for
// single-point dots), a little above, so that sizing a store for a batch rarely needs a growth
// after it.
constexpr std::uint64_t kSmoothVerticesPerPoint = 10;
constexpr std::uint64_t kSimpleVerticesPerPoint = 12;
constexpr std::uint64_t kVerticesPerStroke = 64;
// A batch never sizes the store beyond this up front (64 MiB); growth takes over from there.
constexpr std::uint64_t kLargestReservation = std::uint64_t{1} << 22;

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
            throw std::invalid_argument("point " + std::to_string(k / 3) +
                                        " has a value that is not a finite number");
        }
        points.push_back({xyp[k], xyp[k + 1], xyp[k + 2], 0, 0});
    }
    return points;
}

}  // namespace

ink_surface::ink_surface(const std::string& configurationJson, const std::string& canvasSelector)
    : _configuration(std::make_shared<host::ink_configuration>()) {
    if (!configurationJson.empty()) {
        try {
            host::applyConfigurationJson(configurationJson, "configuration", *_configuration);
        } catch (const host::ink_file_error& error) {
            throw std::invalid_argument(error.what());
        }
    }
    if (canvasSelector.empty()) {
        _engine = inkr::createNullEngine();
    } else {
        _engine = graphics::webgl::createCanvasEngine(canvasSelector);
    }
    _kept = createInkRenderer(_configuration, _engine);
    _liveRenderer = createInkRenderer(_configuration, _engine);
}

// A kept renderer whose store is sized for that many points and strokes, or of the configured
// size when that is more. The configuration's initial count is changed only while the renderer
// is made (it takes its size then), so every other store keeps the configured size.
std::shared_ptr<iink_renderer> ink_surface::keptRenderer(std::uint64_t points,
                                                         std::uint64_t strokes) {
    const std::uint32_t configured = _configuration->getInitialVertexCount();
    const std::uint64_t perPoint =
        _configuration->useSmoothing() ? kSmoothVerticesPerPoint : kSimpleVerticesPerPoint;
    const std::uint64_t wanted =
        std::min(points * perPoint + strokes * kVerticesPerStroke, kLargestReservation);
    if (wanted <= configured) {
        return createInkRenderer(_configuration, _engine);
    }
    _configuration->setInitialVertexCount(static_cast<std::uint32_t>(wanted));
    try {
        auto renderer = createInkRenderer(_configuration, _engine);
        _configuration->setInitialVertexCount(configured);
        return renderer;
    } catch (...) {
        _configuration->setInitialVertexCount(configured);
        throw;
    }
}

ink_surface::~ink_surface() = default;

std::shared_ptr<host::ink_stroke> ink_surface::makeStroke(std::uint32_t id,
                                                          const stroke_style& style) const {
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
    return (_live != nullptr && _live->getId() == id) || _ids.count(id) != 0;
}

void ink_surface::keep(const std::shared_ptr<host::ink_stroke>& stroke) {
    // Where the new block will start, so that the layer draws only it.
    const auto data = _kept->getInkData();
    const std::uint32_t bundles = data->getBundleCount();
    const std::uint32_t firstBundle = bundles == 0 ? 0 : bundles - 1;
    const std::uint32_t firstBlock = bundles == 0 ? 0 : data->getBlockCount(bundles - 1);
    _kept->addStroke(stroke);
    _strokes.push_back(stroke);
    _ids.insert(stroke->getId());
    if (_layerValid) {
        redrawLayer(firstBundle, firstBlock);
    }
}

void ink_surface::addStroke(std::uint32_t id, std::span<const float> xyp,
                            const stroke_style& style) {
    auto stroke = makeStroke(id, style);
    *stroke->points() = host::ink_point_list(pointsOf(xyp));
    keep(stroke);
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

    const std::size_t before = _strokes.size();
    if (before == 0) {
        // Nothing kept but erased strokes' vertices, if any: a fresh store of the batch's size.
        _kept = keptRenderer(xyp.size() / 3, made.size());
        _erasedVertices = 0;
        _layerValid = false;
    }
    const auto data = _kept->getInkData();
    const std::uint32_t bundles = data->getBundleCount();
    const std::uint32_t firstBundle = bundles == 0 ? 0 : bundles - 1;
    const std::uint32_t firstBlock = bundles == 0 ? 0 : data->getBlockCount(bundles - 1);
    try {
        for (const auto& stroke : made) {
            _kept->addStroke(stroke);
            _strokes.push_back(stroke);
            _ids.insert(stroke->getId());
        }
    } catch (...) {
        // Some of the batch may be tessellated: the kept ink is made again without it.
        for (std::size_t k = before; k < _strokes.size(); ++k) {
            _ids.erase(_strokes[k]->getId());
        }
        _strokes.resize(before);
        rebuild();
        throw;
    }
    if (_layerValid) {
        redrawLayer(firstBundle, firstBlock);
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
    const auto data = std::dynamic_pointer_cast<ink_data>(_kept->getInkData());
    for (const auto& block : *data->blocks) {
        if (block.stroke.lock() == *found) {
            _erasedVertices += block.count;
        }
    }
    _ids.erase((*found)->getId());
    _strokes.erase(found);
    _layerValid = false;
    if (_erasedVertices * 2 > vertexCount()) {
        compact();
    }
    return true;
}

void ink_surface::clearStrokes() {
    _strokes.clear();
    _ids.clear();
    rebuild();
}

void ink_surface::compact() {
    rebuild();
}

void ink_surface::rebuild() {
    std::uint64_t points = 0;
    for (const auto& stroke : _strokes) {
        points += stroke->points()->size();
    }
    auto fresh = keptRenderer(points, _strokes.size());
    for (const auto& stroke : _strokes) {
        fresh->addStroke(stroke);
    }
    _kept = std::move(fresh);
    _erasedVertices = 0;
    _layerValid = false;
}

void ink_surface::beginStroke(std::uint32_t id, const stroke_style& style) {
    if (_live != nullptr) {
        throw std::logic_error("a live stroke is already being drawn; end or cancel it first");
    }
    auto stroke = makeStroke(id, style);
    _liveRenderer->reset(stroke);
    _live = std::move(stroke);
}

void ink_surface::extendStroke(std::span<const float> xyp) {
    if (_live == nullptr) {
        throw std::logic_error("extendStroke without a live stroke (call beginStroke first)");
    }
    const auto points = pointsOf(xyp);
    for (const ink_point& point : points) {
        _live->append(point);
    }
    if (!points.empty()) {
        _liveRenderer->updateStroke(_live);
    }
}

void ink_surface::endStroke() {
    if (_live == nullptr) {
        throw std::logic_error("endStroke without a live stroke (call beginStroke first)");
    }
    auto stroke = std::move(_live);
    _live.reset();
    if (stroke->points()->size() > 0) {
        keep(stroke);
    }
}

void ink_surface::cancelStroke() {
    _live.reset();
}

void ink_surface::requireCanvas(const char* what) const {
    if (std::dynamic_pointer_cast<graphics::webgl::iwebgl_engine>(_engine) == nullptr) {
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
    _layerValid = false;
}

void ink_surface::redrawLayer(std::uint32_t firstBundle, std::uint32_t firstBlock) {
    auto engine = std::dynamic_pointer_cast<graphics::webgl::iwebgl_engine>(_engine);
    auto area = std::make_shared<graphics::render_target>();
    area->viewport = {0.0f, 0.0f, float(_width), float(_height), 0.0f, 1.0f};
    area->colorSurface = _layer;
    engine->setRenderSurfaces(_layer, nullptr, false);
    engine->setViewport(area, false);
    if (firstBundle == 0 && firstBlock == 0) {
        engine->clear(graphics::codes::clear::color, _layerBackground, 1.0f, 0);
    }
    _kept->drawInk(_engine, {2.0f / float(_width), 2.0f / float(_height)}, area->viewport,
                   firstBundle, firstBlock, false, false);
}

void ink_surface::drawFrame(const std::shared_ptr<graphics::isurface>& target,
                            std::uint32_t background) {
    requireCanvas("drawing");
    auto engine = std::dynamic_pointer_cast<graphics::webgl::iwebgl_engine>(_engine);
    engine->setHostSize(_width, _height);
    if (_width == 0 || _height == 0) {
        return;
    }
    if (_layer == nullptr) {
        _layer = engine->createColorTarget(_width, _height);
        _layerValid = false;
    }
    if (!_layerValid || _layerBackground != background) {
        _layerBackground = background;
        redrawLayer(0, 0);
        _layerValid = true;
    }
    engine->copySurface(_layer, target);
    if (_live != nullptr) {
        auto area = std::make_shared<graphics::render_target>();
        area->viewport = {0.0f, 0.0f, float(_width), float(_height), 0.0f, 1.0f};
        area->colorSurface = target;
        engine->setRenderSurfaces(target, nullptr, false);
        engine->setViewport(area, false);
        _liveRenderer->drawInk(_engine, {2.0f / float(_width), 2.0f / float(_height)},
                               area->viewport, 0, 0, false, false);
    }
}

void ink_surface::draw(std::uint32_t background) {
    drawFrame(nullptr, background);
}

std::vector<std::uint8_t> ink_surface::readPixels(std::uint32_t background) {
    requireCanvas("readPixels");
    auto engine = std::dynamic_pointer_cast<graphics::webgl::iwebgl_engine>(_engine);
    auto target = engine->createColorTarget(_width, _height);
    drawFrame(target, background);
    std::vector<std::uint8_t> pixels(std::size_t{_width} * _height * 4);
    if (!pixels.empty()) {
        std::dynamic_pointer_cast<graphics::itexture>(target)->readPixels(0, 0, 0, _width, _height,
                                                                          pixels.data());
    }
    return pixels;
}

std::vector<std::uint32_t> ink_surface::hitTest(std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                                std::int32_t y2) {
    requireCanvas("hitTest");
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    std::vector<std::uint32_t> ids;
    if (_width == 0 || _height == 0 || x2 < 0 || y2 < 0) {
        return ids;
    }
    const graphics::viewport area{0.0f, 0.0f, float(_width), float(_height), 0.0f, 1.0f};
    _kept->drawInk(_engine, {2.0f / float(_width), 2.0f / float(_height)}, area, 0, 0, false, true);
    std::map<unsigned int, bool> found;
    _kept->getIdsMap(_width, _height, 0)
        ->findIds(static_cast<std::uint32_t>(std::max(x1, 0)),
                  static_cast<std::uint32_t>(std::max(y1, 0)), static_cast<std::uint32_t>(x2),
                  static_cast<std::uint32_t>(y2), found);
    for (const auto& [id, hit] : found) {
        ids.push_back(id);
    }
    return ids;
}

std::vector<float> ink_surface::load(const std::string& text, const std::string& name) {
    host::ink_document document = host::readInk(text, name);
    // Ids name strokes for erasing and hit testing, so two strokes cannot share one.
    std::set<std::uint32_t> ids;
    for (std::size_t k = 0; k < document.strokes.size(); ++k) {
        if (!ids.insert(document.strokes[k]->getId()).second) {
            throw host::ink_file_error(name, "/strokes/" + std::to_string(k) + "/id",
                                       "id " + std::to_string(document.strokes[k]->getId()) +
                                           " is used by an earlier stroke");
        }
    }
    _live.reset();
    _strokes = document.strokes;
    _ids = std::move(ids);
    rebuild();
    return {document.canvas.x, document.canvas.y, document.canvas.width, document.canvas.height,
            document.canvas.given ? 1.0f : 0.0f};
}

std::uint32_t ink_surface::vertexCount() const {
    const auto data = std::dynamic_pointer_cast<ink_data>(_kept->getInkData());
    return data->blocks->empty() ? 0 : data->blocks->back().start + data->blocks->back().count;
}

const float* ink_surface::vertexData() const {
    const auto data = std::dynamic_pointer_cast<ink_data>(_kept->getInkData());
    return data->vertices->empty() ? nullptr : &data->vertices->front().x;
}

std::uint32_t ink_surface::liveVertexCount() const {
    if (_live == nullptr) {
        return 0;
    }
    const auto data = std::dynamic_pointer_cast<ink_data>(_liveRenderer->getInkData());
    return data->blocks->empty() ? 0 : data->blocks->back().start + data->blocks->back().count;
}

const float* ink_surface::liveVertexData() const {
    if (_live == nullptr) {
        return nullptr;
    }
    const auto data = std::dynamic_pointer_cast<ink_data>(_liveRenderer->getInkData());
    return data->vertices->empty() ? nullptr : &data->vertices->front().x;
}

std::uint32_t ink_surface::storeSize() const {
    const auto data = std::dynamic_pointer_cast<ink_data>(_kept->getInkData());
    return static_cast<std::uint32_t>(data->vertices->size());
}

}  // namespace zarn::ink::web
