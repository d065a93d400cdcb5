/*
 * Keeps the selected ids, their bounds and the drag offset in step. The bounds are stored without
 * the offset, which is added on reading, so dragging needs no new measuring. Measuring is done in
 * follow, which choose also goes through.
 */
#include "tools/inkpad/selection.h"

namespace zarn::ink::inkpad {

page_rect selection::bounds() const {
    return {_bounds.x1 + _dx, _bounds.y1 + _dy, _bounds.x2 + _dx, _bounds.y2 + _dy};
}

bool selection::contains(float pageX, float pageY) const {
    const page_rect b = bounds();
    return !_ids.empty() && pageX >= b.x1 && pageX <= b.x2 && pageY >= b.y1 && pageY <= b.y2;
}

void selection::choose(std::set<std::uint32_t> ids, const pad_document& document) {
    _ids = std::move(ids);
    _dx = _dy = 0.0f;
    _moving = false;
    follow(document);
}

void selection::clear() {
    // Clearing an idle, empty selection changes nothing visible, so the serial stays.
    if (!_ids.empty() || _moving) {
        ++_serial;
    }
    _ids.clear();
    _bounds = nothing;
    _dx = _dy = 0.0f;
    _moving = false;
}

void selection::follow(const pad_document& document) {
    std::set<std::uint32_t> kept;
    _bounds = nothing;
    const auto& strokes = document.strokes();
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        if (_ids.count(strokes[i]->getId()) != 0) {
            kept.insert(strokes[i]->getId());
            // Strokes and bounds share an index in the document; this relies on both lists being
            // in the same order.
            _bounds = unite(_bounds, document.bounds()[i]);
        }
    }
    _ids = std::move(kept);
    if (_ids.empty()) {
        _moving = false;
        _dx = _dy = 0.0f;
    }
    ++_serial;
}

void selection::beginMove() {
    // An empty selection never counts as moving.
    _moving = !_ids.empty();
    _dx = _dy = 0.0f;
    ++_serial;
}

void selection::setOffset(float dx, float dy) {
    if (dx != _dx || dy != _dy) {
        _dx = dx;
        _dy = dy;
        ++_serial;
    }
}

void selection::endMove() {
    _moving = false;
    _dx = _dy = 0.0f;
    ++_serial;
}

}  // namespace zarn::ink::inkpad
