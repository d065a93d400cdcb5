// The dry cache's pieces: each stroke's geometry made on its own, relative to the view's frame
// (or to a picture's corner, for export), kept while the stroke is on the page.

#include "tools/inkpad/dry_cache.h"

#include <algorithm>

namespace zarn::ink::inkpad {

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

// Makes the stroke's ink relative to the origin: with origin (100, 50) the stroke is moved by
// (-100, -50). The piece is only returned here; keeping it is up to pieceOf.
dry_cache::piece dry_cache::makePiece(const stroke_ptr& stroke, double originX, double originY) {
    piece made;
    made.stroke = stroke;
    // Entries of strokes that are gone are swept out only at the threshold, which then becomes
    // twice what is left but at least 1024: 3000 left gives 6000, 100 left gives 1024. This keeps
    // the sweep rare.
    if (_smoothedAs.size() >= _smoothedPruneAt) {
        std::erase_if(_smoothedAs, [](const auto& entry) { return entry.first.expired(); });
        _smoothedPruneAt = std::max<std::size_t>(1024, 2 * _smoothedAs.size());
    }
    // An entry already there wins over _smoothing, so a stroke made again keeps the smoothing it
    // was first made with.
    made.smoothed = _smoothedAs.try_emplace(stroke, _smoothing).first->second;
    made.framed =
        originX == 0.0 && originY == 0.0
            ? stroke
            : movedStroke(*stroke, static_cast<float>(-originX), static_cast<float>(-originY));
    _pieceConfiguration->setSmoothing(made.smoothed);
    _pieceRenderer->setInkData(createInkData(_pieceConfiguration));
    _pieceRenderer->addStroke(made.framed);
    made.ink = _pieceRenderer->getInkData();
    // The renderer moves on to other vectors, so that the piece stays as it is.
    _pieceRenderer->setInkData(_idle);
    return made;
}

// The key is a bare address, which a new stroke can get once an old one is freed. The weak pointer
// is therefore compared too, and a stale piece is replaced.
const dry_cache::piece& dry_cache::pieceOf(const stroke_ptr& stroke) {
    auto found = _pieces.find(stroke.get());
    if (found != _pieces.end() && found->second.stroke.lock() == stroke) {
        return found->second;
    }
    return _pieces[stroke.get()] = makePiece(stroke, _frameX, _frameY);
}

// Leaves the entries in _smoothedAs alone, so a stroke that comes back is made with the same
// smoothing.
void dry_cache::forget(const std::vector<stroke_ptr>& strokes) {
    for (const stroke_ptr& stroke : strokes) {
        _pieces.erase(stroke.get());
    }
}

// Calls makePiece rather than pieceOf, because the kept pieces are relative to the frame and not
// to this origin; nothing made here enters _pieces.
std::shared_ptr<iink_data> dry_cache::pageInk(const pad_document& document, double originX,
                                              double originY) {
    std::shared_ptr<iink_data> page = createInkData(_configuration);
    for (const stroke_ptr& stroke : document.strokes()) {
        page->append(makePiece(stroke, originX, originY).ink);
    }
    return page;
}

}  // namespace zarn::ink::inkpad
