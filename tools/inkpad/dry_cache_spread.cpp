// The dry cache's areas drawn over several frames: a drop or a lift whose strokes are more than
// one frame can draw. The strokes meeting the area are drawn in page order into a buffer of
// their own, a frame's share at a time, and the area is copied where it belongs once all are
// drawn; until then the window goes on showing what it showed (the dragged picture over the
// layer). Drawing in order in parts gives what drawing at once gives.

#include <algorithm>

#include "tools/inkpad/dry_cache.h"

namespace zarn::ink::inkpad {

bool dry_cache::startSpread(dry_layer& layer, const pad_document& document, const canvas_view& view,
                            background paper, const pixel_rect& marked,
                            const std::set<std::uint32_t>& hidden, GLuint target, bool lift) {
    const pixel_rect area{marked.x1 & ~1, marked.y1 & ~1, marked.x2, marked.y2};
    if (area.empty()) {
        return false;
    }
    const page_rect reach{view.toPageX(static_cast<float>(area.x1 - 2)),
                          view.toPageY(static_cast<float>(area.y1 - 2)),
                          view.toPageX(static_cast<float>(area.x2 + 2)),
                          view.toPageY(static_cast<float>(area.y2 + 2))};
    spread s;
    s.area = area;
    s.target = target;
    s.lift = lift;
    std::size_t points = 0;
    const auto& strokes = document.strokes();
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        if (meets(document.bounds()[i], reach) && hidden.count(strokes[i]->getId()) == 0) {
            s.strokes.push_back(strokes[i]);
            points += strokes[i]->points()->points().size();
        }
    }
    if (points <= pointsPerFrame) {
        return false;  // one frame can draw it
    }
    drawPaper(layer.spreadFramebuffer(), layer.height(), view, paper, area);
    _spread = std::move(s);
    continueSpread(layer, view, pointsPerFrame);
    return true;
}

void dry_cache::continueSpread(dry_layer& layer, const canvas_view& view, std::size_t budget) {
    if (!_spread) {
        return;
    }
    spread& s = *_spread;
    std::vector<const piece*> pieces;
    std::size_t points = 0;
    while (s.next < s.strokes.size() && (points < budget || pieces.empty())) {
        const stroke_ptr& stroke = s.strokes[s.next++];
        points += stroke->points()->points().size();
        pieces.push_back(&pieceOf(stroke));
    }
    bindHostFramebuffer(*_engine, layer.spreadFramebuffer(), layer.width(), layer.height());
    draw(pieces, view, s.area);
    if (s.next < s.strokes.size()) {
        return;
    }
    layer.takeCorner(layer.spreadFramebuffer(), s.area, s.target);
    if (s.lift) {
        _lift.ready = true;
    }
    _spread.reset();
}

void dry_cache::settleSpread(dry_layer& layer, const canvas_view& view) {
    if (_spread && _spread->lift) {
        _spread.reset();  // a lift made ahead is only a guess: dropped when anything happens
    } else if (_spread) {
        continueSpread(layer, view, ~std::size_t{0});
    }
}

std::optional<dry_cache::picture> dry_cache::droppingPicture() const {
    return _spread && !_spread->lift ? _picture : std::nullopt;
}

}  // namespace zarn::ink::inkpad
