#include "tools/inkpad/dry_cache.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>

namespace zarn::ink::inkpad {

namespace {

// The first store of a stroke's own geometry; it grows by the growth percent as needed.
constexpr std::uint32_t pieceStoreVertices = 256;
// Pixels added around a marked area: the anti-aliased outline reaches past the geometry.
constexpr int outlineMargin = 2;
// A marked area larger than this share of the window is drawn whole: one pass over everything
// costs less than a pass per area that together cover most of it.
constexpr double wholeShare = 0.6;
// The lines of ruled and grid paper: spacing in page units, colour, and the closest spacing on
// screen at which they are still drawn.
constexpr double lineSpacing = 32.0;
constexpr float lineRed = 0.75f, lineGreen = 0.84f, lineBlue = 0.95f;
constexpr double closestLines = 6.0;

}  // namespace

dry_cache::dry_cache(std::shared_ptr<host::ink_configuration> configuration,
                     std::shared_ptr<graphics::gl::igl_engine> engine)
    : _configuration(std::move(configuration)), _engine(std::move(engine)) {
    _pieceConfiguration = std::make_shared<host::ink_configuration>(*_configuration);
    _pieceConfiguration->setInitialVertexCount(pieceStoreVertices);
    _pieceRenderer = createInkRenderer(_pieceConfiguration, _engine);
    _drawer = createInkRenderer(_configuration, _engine);
    _idle = createInkData(_pieceConfiguration);
    _drawer->setInkData(_idle);
}

pixel_rect dry_cache::onScreen(const page_rect& area, const canvas_view& view,
                               const dry_layer& layer) const {
    if (isEmpty(area)) {
        return {0, 0, 0, 0};
    }
    auto low = [](float v) { return static_cast<int>(std::max(std::floor(v), -1e9f)); };
    auto high = [](float v) { return static_cast<int>(std::min(std::ceil(v), 1e9f)); };
    const int w = static_cast<int>(layer.width()), h = static_cast<int>(layer.height());
    return {std::clamp(low(view.toScreenX(area.x1)) - outlineMargin, 0, w),
            std::clamp(low(view.toScreenY(area.y1)) - outlineMargin, 0, h),
            std::clamp(high(view.toScreenX(area.x2)) + outlineMargin, 0, w),
            std::clamp(high(view.toScreenY(area.y2)) + outlineMargin, 0, h)};
}

void dry_cache::draw(const std::vector<const piece*>& pieces, const canvas_view& view,
                     const pixel_rect& clip) {
    if (pieces.empty()) {
        return;
    }
    // The target's pixel (0, 0) is the screen's clip corner: ink left of or above it falls
    // outside the framebuffer. The viewport keeps its size (canvas_view::viewport), so that the
    // ink's pixels are those of a whole redraw.
    graphics::viewport v = view.viewport();
    v.left -= static_cast<float>(clip.x1);
    v.top -= static_cast<float>(clip.y1);
    auto area = std::make_shared<graphics::render_target>();
    area->viewport = v;
    _engine->setViewport(area, false);
    const float2 scale = view.shaderVector();
    std::shared_ptr<graphics::iengine> engine = _engine;
    if (pieces.size() == 1) {
        _drawer->setInkData(pieces.front()->ink);
    } else {
        std::shared_ptr<iink_data> batch = createInkData(_pieceConfiguration);
        for (const piece* p : pieces) {
            batch->append(p->ink);
        }
        _drawer->setInkData(batch);
    }
    _drawer->drawInk(engine, scale, v, 0, 0, false, false);
    _drawer->setInkData(_idle);
}

void dry_cache::drawPaper(GLuint framebuffer, std::uint32_t height, const canvas_view& view,
                          background paper, const pixel_rect& area) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glEnable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The area is drawn in the framebuffer's corner (redrawArea).
    const auto h = static_cast<int>(height);
    auto fill = [&](const pixel_rect& r, float red, float green, float blue) {
        glScissor(r.x1 - area.x1, h - (r.y2 - area.y1), r.x2 - r.x1, r.y2 - r.y1);
        glClearColor(red, green, blue, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    };
    fill(area, 1.0f, 1.0f, 1.0f);
    const double spacing = lineSpacing * view.zoom();
    if (paper != background::plain && spacing >= closestLines) {
        auto lines = [&](bool across) {
            const double from = across ? view.toPageY(static_cast<float>(area.y1))
                                       : view.toPageX(static_cast<float>(area.x1));
            const double to = across ? view.toPageY(static_cast<float>(area.y2))
                                     : view.toPageX(static_cast<float>(area.x2));
            for (double k = std::ceil(from / lineSpacing); k * lineSpacing <= to; k += 1.0) {
                const double at = k * lineSpacing;
                const int p =
                    static_cast<int>(std::floor(across ? view.toScreenY(at) : view.toScreenX(at)));
                const pixel_rect line = across ? pixel_rect{area.x1, p, area.x2, p + 1}
                                               : pixel_rect{p, area.y1, p + 1, area.y2};
                const pixel_rect clipped{std::max(line.x1, area.x1), std::max(line.y1, area.y1),
                                         std::min(line.x2, area.x2), std::min(line.y2, area.y2)};
                if (!clipped.empty()) {
                    fill(clipped, lineRed, lineGreen, lineBlue);
                }
            }
        };
        lines(true);
        if (paper == background::grid) {
            lines(false);
        }
    }
    glDisable(GL_SCISSOR_TEST);
}

void dry_cache::redrawArea(dry_layer& layer, const pad_document& document,
                           const std::set<std::uint32_t>& hidden, const canvas_view& view,
                           background paper, const pixel_rect& marked, GLuint target) {
    // The area's corner lands on the scratch's corner: both on even pixels, so that the 2 x 2
    // pixel groups the outline's anti-aliasing is computed over stay those of the layer.
    const pixel_rect area{marked.x1 & ~1, marked.y1 & ~1, marked.x2, marked.y2};
    if (area.empty()) {
        return;
    }
    drawPaper(layer.scratch(), layer.height(), view, paper, area);
    bindHostFramebuffer(*_engine, layer.scratch(), layer.width(), layer.height());
    const page_rect reach{view.toPageX(static_cast<float>(area.x1 - outlineMargin)),
                          view.toPageY(static_cast<float>(area.y1 - outlineMargin)),
                          view.toPageX(static_cast<float>(area.x2 + outlineMargin)),
                          view.toPageY(static_cast<float>(area.y2 + outlineMargin))};
    std::vector<const piece*> pieces;
    const auto& strokes = document.strokes();
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        if (meets(document.bounds()[i], reach) && hidden.count(strokes[i]->getId()) == 0) {
            pieces.push_back(&pieceOf(strokes[i]));
        }
    }
    draw(pieces, view, area);
    layer.takeFromScratch(area, target == 0 ? layer.framebuffer() : target);
}

void dry_cache::update(dry_layer& layer, const pad_document& document,
                       const std::vector<document_change>& changes,
                       const std::set<std::uint32_t>& hidden, const canvas_view& view,
                       background paper, const std::set<std::uint32_t>& selected) {
    const auto start = std::chrono::steady_clock::now();
    _lastWork = work::none;
    // Whether the layer shows the page as it was at the last update, in the same view: then its
    // pixels can be kept for an undo, and kept pixels copied back.
    const bool sameView = !_whole && view.frameSerial() == _frame && view.zoom() == _zoom &&
                          paper == _paper && view.panX() == _panX && view.panY() == _panY;
    if (!sameView) {
        _pixels.clear();  // kept pixels show another view
    }
    // (A layer with a selection lifted off shows no state of the page but one of its own, which
    // the end of the drag leaves as any change does.)
    const bool steady = sameView && hidden.empty();
    if (_spread) {
        const bool quiet = changes.empty() && hidden == _hidden && sameView &&
                           (!_spread->lift || selected == _lift.ids);
        const bool liftTaken =
            _spread->lift && changes.empty() && sameView && _hidden.empty() && hidden == _lift.ids;
        if (quiet) {
            const bool lifting = _spread->lift;
            continueSpread(layer, view, pointsPerFrame);
            _lastWork = lifting ? work::lifting : work::dropping;
            glFinish();
            _lastMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            return;
        }
        if (liftTaken) {
            continueSpread(layer, view, ~std::size_t{0});  // the drag starts: the lift is needed
        } else {
            settleSpread(layer, view);
        }
    }
    const bool dropping = hidden.empty() && !_hidden.empty();
    if (view.frameSerial() != _frame) {
        // Geometry is made relative to the frame: a new frame needs new geometry.
        _frame = view.frameSerial();
        _frameX = view.frameX();
        _frameY = view.frameY();
        _pieces.clear();
        _whole = true;
    }
    if (view.zoom() != _zoom || paper != _paper) {
        _zoom = view.zoom();
        _paper = paper;
        _whole = true;
    }
    const int w = static_cast<int>(layer.width()), h = static_cast<int>(layer.height());
    std::vector<pixel_rect> marked;
    auto mark = [&](const std::vector<stroke_ptr>& strokes) {
        page_rect area = nothing;
        for (const stroke_ptr& stroke : strokes) {
            area = unite(area, inkBounds(*stroke));
        }
        const pixel_rect r = onScreen(area, view, layer);
        if (!r.empty()) {
            marked.push_back(r);
        }
    };
    // Strokes put on top are drawn over the layer, once everything else is up to date.
    std::vector<stroke_ptr> onTop;
    for (const document_change& change : changes) {
        forget(change.removed);
        if (change.onTop) {
            onTop.insert(onTop.end(), change.inserted.begin(), change.inserted.end());
        } else if (!isEmpty(change.area)) {
            const pixel_rect r = onScreen(change.area, view, layer);
            if (!r.empty()) {
                marked.push_back(r);
            }
        } else {
            // Strokes lifted off the layer (a selection being dragged) are not on it: nothing
            // of theirs needs taking away when they leave the page (the end of the drag).
            std::vector<stroke_ptr> shown;
            std::copy_if(change.removed.begin(), change.removed.end(), std::back_inserter(shown),
                         [&](const stroke_ptr& s) { return _hidden.count(s->getId()) == 0; });
            mark(shown);
            mark(change.inserted);
        }
    }
    if (hidden != _hidden) {
        if (!hidden.empty() && _hidden.empty()) {
            // Lifting off: the pixels it takes away are kept, for the end of the drag to take
            // back (a drag that moved nothing, or its undo).
            if (sameView && changes.empty()) {
                page_rect bounds = nothing;
                for (std::size_t i = 0; i < document.strokes().size(); ++i) {
                    if (hidden.count(document.strokes()[i]->getId()) != 0) {
                        bounds = unite(bounds, document.bounds()[i]);
                    }
                }
                const std::uint64_t lifted = _nextLift++;
                _pixels.keep(layer, {onScreen(bounds, view, layer)}, lifted, _state);
                _state = lifted;
            } else {
                _pixels.clear();
            }
        }
        if (!hidden.empty() && _hidden.empty() && _lift.ready && _lift.ids == hidden &&
            changes.empty() && sameView) {
            // Lifted ahead, when it was selected: the layer without it is a copy away.
            layer.takeLifted();
            _picture = _lift.image;
            _hidden = hidden;
        } else {
            std::vector<stroke_ptr> changed;
            for (std::size_t i = 0; i < document.strokes().size(); ++i) {
                const std::uint32_t id = document.strokes()[i]->getId();
                if ((hidden.count(id) != 0) != (_hidden.count(id) != 0)) {
                    changed.push_back(document.strokes()[i]);
                }
            }
            mark(changed);
            // The strokes lifted off are drawn apart once, before the layer is drawn without
            // them.
            // (Dropped, the picture stays: a drop drawn over several frames goes on showing it.)
            _hidden = hidden;
            if (!_hidden.empty()) {
                _picture = drawPicture(layer, document, view, _hidden);
            }
        }
    }
    const float dx = view.panX() - _panX, dy = view.panY() - _panY;
    _panX = view.panX();
    _panY = view.panY();
    if (!_whole && (dx != 0.0f || dy != 0.0f)) {
        const int sx = static_cast<int>(dx), sy = static_cast<int>(dy);
        if (std::abs(sx) >= w || std::abs(sy) >= h) {
            _whole = true;
        } else {
            layer.shift(sx, sy);
            for (pixel_rect& r : marked) {  // marked areas move with the pixels
                r = {std::clamp(r.x1 + sx, 0, w), std::clamp(r.y1 + sy, 0, h),
                     std::clamp(r.x2 + sx, 0, w), std::clamp(r.y2 + sy, 0, h)};
            }
            if (sx > 0)
                marked.push_back({0, 0, sx, h});
            if (sx < 0)
                marked.push_back({w + sx, 0, w, h});
            if (sy > 0)
                marked.push_back({0, 0, w, sy});
            if (sy < 0)
                marked.push_back({0, h + sy, w, h});
            _lastWork = work::pan;
        }
    }
    if (!marked.empty() && !onTop.empty()) {
        // Redrawn areas draw every stroke on the page that meets them, these included (or not,
        // if a later change took them away): drawn on top as well they would be drawn twice.
        mark(onTop);
        onTop.clear();
    }
    marked = mergeAreas(std::move(marked));
    double markedArea = 0.0;
    for (const pixel_rect& r : marked) {
        markedArea += double(r.x2 - r.x1) * double(r.y2 - r.y1);
    }
    const std::uint64_t state = document.state();
    if (steady && state != _state) {
        if (_pixels.restore(layer, _state, state)) {
            marked.clear();  // an undo or a redo of what the layer showed before
            onTop.clear();
            markedArea = 0.0;
            _lastWork = work::restored;
        } else {
            std::vector<pixel_rect> kept =
                markedArea > wholeShare * w * h ? std::vector<pixel_rect>{{0, 0, w, h}} : marked;
            if (!onTop.empty()) {
                page_rect area = nothing;
                for (const stroke_ptr& stroke : onTop) {
                    area = unite(area, inkBounds(*stroke));
                }
                kept.push_back(onScreen(area, view, layer));
            }
            _pixels.keep(layer, mergeAreas(std::move(kept)), state, _state);
        }
    }
    _state = state;
    if (_whole || markedArea > wholeShare * w * h) {
        redrawArea(layer, document, hidden, view, paper, {0, 0, w, h});
        _whole = false;
        _lastWork = work::whole;
    } else {
        if (dropping && !marked.empty() && _lastWork != work::pan) {
            // A drop of many strokes' worth is drawn over the next frames.
            pixel_rect all = marked.front();
            for (const pixel_rect& r : marked) {
                all = around(all, r);
            }
            if (startSpread(layer, document, view, paper, all, hidden, layer.framebuffer(),
                            false)) {
                marked.clear();
                _lastWork = work::dropping;
            }
        }
        for (const pixel_rect& r : marked) {
            redrawArea(layer, document, hidden, view, paper, r);
        }
        if (!marked.empty() && _lastWork != work::pan) {
            _lastWork = work::partial;
        }
        if (!onTop.empty()) {
            bindHostFramebuffer(*_engine, layer.framebuffer(), layer.width(), layer.height());
            std::vector<const piece*> pieces;
            for (const stroke_ptr& stroke : onTop) {
                if (hidden.count(stroke->getId()) == 0) {
                    pieces.push_back(&pieceOf(stroke));
                }
            }
            draw(pieces, view, {0, 0, w, h});
            if (_lastWork == work::none) {
                _lastWork = work::added;
            }
        }
    }
    if (_lastWork != work::none || !changes.empty()) {
        _lift.ready = false;  // made from the layer as it was
    } else if (!selected.empty() && hidden.empty() && !(_lift.ready && _lift.ids == selected)) {
        // A frame that drew nothing else makes the lift of the selection ahead of its drag.
        prepareLift(layer, document, view, paper, selected);
    }
    if (_lastWork != work::none) {
        glFinish();  // so that the time measured is the drawing's, not the next frame's
    }
    _lastMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace zarn::ink::inkpad
