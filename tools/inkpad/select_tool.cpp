/*
 * Turns a drag into a selection or a move, decided once at the press by whether it lands inside
 * the selection's bounds. Motion then updates the outline or the offset, and finish commits the
 * result and goes idle.
 */
#include "tools/inkpad/select_tool.h"

#include "tools/inkpad/stroke_hits.h"

namespace zarn::ink::inkpad {

void select_tool::press(const pointer_event& event) {
    const page_point at{_c.view.toPageX(event.x), _c.view.toPageY(event.y)};
    _startX = event.x;
    _startY = event.y;
    if (_c.selection.contains(at.x, at.y)) {
        _mode = mode::moving;
        _c.selection.beginMove();
        return;
    }
    _mode = mode::choosing;
    _c.selection.clear();
    // Two points from the start: the rectangle keeps its first corner in front and overwrites the
    // back one.
    _outline = {at, at};
}

void select_tool::motion(const pointer_event& event) {
    const page_point at{_c.view.toPageX(event.x), _c.view.toPageY(event.y)};
    if (_mode == mode::moving) {
        const float zoom = _c.view.zoom();
        // Measured from the press, not the last event, so rounding does not build up; 30 pixels at
        // zoom 2 are 15 page units.
        _c.selection.setOffset((event.x - _startX) / zoom, (event.y - _startY) / zoom);
    } else if (_mode == mode::choosing) {
        if (_c.settings.lasso) {
            _outline.push_back(at);
        } else {
            _outline.back() = at;
        }
    }
}

void select_tool::release(const pointer_event& event) {
    motion(event);
    finish();
}

void select_tool::finish() {
    if (_mode == mode::moving) {
        // Read before endMove, which sets the offset back to 0.
        const float dx = _c.selection.offsetX(), dy = _c.selection.offsetY();
        _c.selection.endMove();
        _c.document.move(_c.selection.ids(), dx, dy);
        // The stored bounds still show the old place until they are measured again.
        _c.selection.follow(_c.document);
    } else if (_mode == mode::choosing) {
        choose();
    }
    _mode = mode::none;
}

void select_tool::choose() {
    const page_strokes page = strokesOf(_c.document);
    if (_c.settings.lasso) {
        _c.selection.choose(strokesInLasso(page, _outline), _c.document);
    } else {
        const page_point a = _outline.front(), b = _outline.back();
        _c.selection.choose(strokesInRect(page, {a.x, a.y, b.x, b.y}), _c.document);
    }
    _outline.clear();
}

}  // namespace zarn::ink::inkpad
