#include "tools/inkpad/kept_ink.h"

#include <algorithm>
#include <chrono>

#include "ink_renderer/ink_data/ink_data.h"

namespace zarn::ink::inkpad {

namespace {

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// The first store of a stroke's own geometry; it grows by the growth percent as needed.
constexpr std::uint32_t pieceStoreVertices = 256;

// Opaque white, packed alpha, red, green, blue.
constexpr std::uint32_t paper = 0xffffffffu;

}  // namespace

std::shared_ptr<graphics::render_target> bindHostFramebuffer(graphics::gl::igl_engine& engine,
                                                             std::uint32_t framebuffer,
                                                             std::uint32_t width,
                                                             std::uint32_t height) {
    engine.setHostFramebuffer(framebuffer, width, height);
    engine.setRenderSurfaces(nullptr, nullptr, false);
    auto whole = std::make_shared<graphics::render_target>();
    whole->viewport = {0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height),
                       0.0f, 1.0f};
    engine.setViewport(whole, false);
    return whole;
}

kept_ink::kept_ink(std::shared_ptr<host::ink_configuration> configuration,
                   std::shared_ptr<graphics::gl::igl_engine> engine)
    : _configuration(std::move(configuration)), _engine(std::move(engine)) {
    _renderer = createInkRenderer(_configuration, _engine);
    _pieceConfiguration = std::make_shared<host::ink_configuration>(*_configuration);
    _pieceConfiguration->setInitialVertexCount(pieceStoreVertices);
    _pieceRenderer = createInkRenderer(_pieceConfiguration, _engine);
}

std::shared_ptr<iink_data> kept_ink::pieceOf(const stroke_ptr& stroke) {
    auto found = _pieces.find(stroke.get());
    if (found != _pieces.end() && found->second.stroke.lock() == stroke) {
        return found->second.ink;
    }
    _pieceConfiguration->setSmoothing(_configuration->useSmoothing());
    _pieceRenderer->setInkData(createInkData(_pieceConfiguration));
    _pieceRenderer->addStroke(stroke);
    std::shared_ptr<iink_data> ink = _pieceRenderer->getInkData();
    // The renderer moves on to other vectors, so that the piece stays as it is.
    _pieceRenderer->setInkData(createInkData(_pieceConfiguration));
    _pieces[stroke.get()] = {stroke, ink};
    return ink;
}

void kept_ink::apply(const document_change& change, pad_document& document) {
    if (change.arrive != nullptr && change.arrive->ink) {
        std::shared_ptr<iink_data> left = _renderer->getInkData();
        _renderer->setInkData(change.arrive->ink);
        document.keepSnapshot(change.arrive, nullptr);  // live again: it will change
        document.keepSnapshot(change.leave, std::move(left));
        _fullRedraw = true;
        return;
    }
    if (change.what == document_change::kind::appended) {
        // Where the new block lands: behind the last block of the last bundle, or at the start
        // of a new bundle, which drawing from the last bundle reaches as well.
        std::shared_ptr<iink_data> ink = _renderer->getInkData();
        const std::uint32_t bundles = ink->getBundleCount();
        const std::uint32_t bundle = bundles == 0 ? 0 : bundles - 1;
        const std::uint32_t block = bundles == 0 ? 0 : ink->getBlockCount(bundle);
        _renderer->addStroke(change.appended);
        pieceOf(change.appended);
        if (!_pending) {
            _pending = true;
            _pendingBundle = bundle;
            _pendingBlock = block;
        }
        return;
    }
    std::shared_ptr<iink_data> left = _renderer->getInkData();
    rebuild(document.strokes());
    document.keepSnapshot(change.leave, std::move(left));
}

void kept_ink::rebuild(const std::vector<stroke_ptr>& strokes) {
    const auto start = std::chrono::steady_clock::now();
    std::shared_ptr<iink_data> fresh = createInkData(_configuration);
    std::unordered_map<const host::ink_stroke*, piece> used;
    for (const stroke_ptr& stroke : strokes) {
        std::shared_ptr<iink_data> ink = pieceOf(stroke);
        fresh->append(ink);
        used[stroke.get()] = {stroke, std::move(ink)};
    }
    // Pieces of strokes no longer on the page go; an undo that brings one back makes it again.
    _pieces = std::move(used);
    _renderer->setInkData(fresh);
    _rebuildMs = millisecondsSince(start);
    _fullRedraw = true;
}

bool kept_ink::updateLayer(dry_layer& layer, const canvas_view& view) {
    if (!_fullRedraw && !_pending) {
        return false;
    }
    const auto start = std::chrono::steady_clock::now();
    auto whole = bindHostFramebuffer(*_engine, layer.framebuffer(), layer.width(), layer.height());
    auto area = std::make_shared<graphics::render_target>();
    area->viewport = view.viewport();
    std::shared_ptr<graphics::iengine> engine = _engine;
    if (_fullRedraw) {
        _engine->clear(1, paper, 1.0f, 0);
        _engine->setViewport(area, false);
        _renderer->drawInk(engine, view.shaderVector(), area->viewport, 0, 0, false, false);
    } else {
        _engine->setViewport(area, false);
        _renderer->drawInk(engine, view.shaderVector(), area->viewport, _pendingBundle,
                           _pendingBlock, false, false);
    }
    if (_fullRedraw) {
        glFinish();  // so that the time measured is the drawing's, not the next frame's
        _fullRedrawMs = millisecondsSince(start);
    }
    _fullRedraw = false;
    _pending = false;
    return true;
}

std::uint64_t kept_ink::vertexCount() {
    auto data = std::dynamic_pointer_cast<ink_data>(_renderer->getInkData());
    if (!data || data->blocks->empty()) {
        return 0;
    }
    const auto& last = data->blocks->back();
    return std::uint64_t{last.start} + last.count;
}

}  // namespace zarn::ink::inkpad
