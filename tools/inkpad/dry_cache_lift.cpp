// The dry cache's selection lifted off the layer: the picture of the dragged strokes, and the
// layer without them made ahead of the drag.

#include "tools/inkpad/dry_cache.h"

namespace zarn::ink::inkpad {

// Gives the stored picture only while some ids are hidden; with _hidden empty the result is empty,
// even if _picture still holds one.
std::optional<dry_cache::picture> dry_cache::hiddenPicture() const {
    return _hidden.empty() ? std::nullopt : _picture;
}

// The pieces are gathered in page order, so overlapping strokes stack as they do on the page. The
// returned area says where the strokes lay on the screen, while their pixels sit in the top left
// corner of the picture buffer. With an empty area nothing is drawn and there is no picture.
std::optional<dry_cache::picture> dry_cache::drawPicture(dry_layer& layer,
                                                         const pad_document& document,
                                                         const canvas_view& view,
                                                         const std::set<std::uint32_t>& ids) {
    page_rect bounds = nothing;
    std::vector<const piece*> pieces;
    const auto& strokes = document.strokes();
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        if (ids.count(strokes[i]->getId()) != 0) {
            bounds = unite(bounds, document.bounds()[i]);
            pieces.push_back(&pieceOf(strokes[i]));
        }
    }
    const pixel_rect seen = onScreen(bounds, view, layer);
    // Only the near corner is rounded, down to even pixels (13 becomes 12, 12 stays), so the area
    // can grow but never loses a pixel.
    const pixel_rect area{seen.x1 & ~1, seen.y1 & ~1, seen.x2, seen.y2};
    if (area.empty()) {
        return std::nullopt;
    }
    const auto h = static_cast<int>(layer.height());
    glBindFramebuffer(GL_FRAMEBUFFER, layer.pictureFramebuffer());
    glEnable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // GL counts rows from the bottom: in a layer 600 high, an area 100 high is cleared from row
    // 500 up, which is the top of the buffer.
    glScissor(0, h - (area.y2 - area.y1), area.x2 - area.x1, area.y2 - area.y1);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    bindHostFramebuffer(*_engine, layer.pictureFramebuffer(), layer.width(), layer.height());
    draw(pieces, view, area);
    return picture{layer.pictureTexture(), area, layer.width(), layer.height()};
}

void dry_cache::prepareLift(dry_layer& layer, const pad_document& document, const canvas_view& view,
                            background paper, const std::set<std::uint32_t>& ids) {
    _lift = {};
    page_rect bounds = nothing;
    const auto& strokes = document.strokes();
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        if (ids.count(strokes[i]->getId()) != 0) {
            bounds = unite(bounds, document.bounds()[i]);
        }
    }
    _lift.image = drawPicture(layer, document, view, ids);
    // Only the strokes' area is redrawn below, so the rest of the lifted buffer has to match the
    // layer first.
    layer.copyToLifted();
    _lift.ids = ids;
    const pixel_rect area = onScreen(bounds, view, layer);
    // False means that startSpread drew nothing, so the area is redrawn at once and the lift is
    // ready now; otherwise continueSpread marks it ready after the last share.
    if (!startSpread(layer, document, view, paper, area, ids, layer.liftedFramebuffer(), true)) {
        redrawArea(layer, document, ids, view, paper, area, layer.liftedFramebuffer());
        _lift.ready = true;
    }
}

}  // namespace zarn::ink::inkpad
