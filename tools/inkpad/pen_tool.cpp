#include "tools/inkpad/pen_tool.h"

#include <utility>

namespace zarn::ink::inkpad {

float pen_tool::pressureOf(const pointer_event& event, bool first) {
    if (event.pressure >= 0.0f) {
        return event.pressure;
    }
    return first ? _pressure.begin(event.x, event.y, event.timeMs)
                 : _pressure.next(event.x, event.y, event.timeMs);
}

void pen_tool::press(const pointer_event& event) {
    _stroke = std::make_shared<host::ink_stroke>(_c.document.nextId());
    _stroke->setHighlighter(_highlighter);
    _stroke->setColor(_c.settings.color);
    _stroke->setWidth(_highlighter ? _c.settings.highlighterWidth : _c.settings.penWidth);
    _stroke->append(_c.view.toPageX(event.x), _c.view.toPageY(event.y), pressureOf(event, true));
    _changed = true;
}

void pen_tool::extend(const pointer_event& event) {
    const ink_point& last = _stroke->points()->points().back();
    const float x = _c.view.toPageX(event.x), y = _c.view.toPageY(event.y);
    const float pressure = pressureOf(event, false);
    if (x == last.x && y == last.y) {
        return;  // the same place again adds nothing to the outline
    }
    _stroke->append(x, y, pressure);
    _changed = true;
}

void pen_tool::motion(const pointer_event& event) {
    if (_stroke) {
        extend(event);
    }
}

void pen_tool::release(const pointer_event& event) {
    if (_stroke) {
        extend(event);
        finish();
    }
}

void pen_tool::finish() {
    if (_stroke) {
        _c.document.add(std::exchange(_stroke, nullptr));
        _changed = true;
    }
}

bool pen_tool::takeLiveChange() {
    return std::exchange(_changed, false);
}

}  // namespace zarn::ink::inkpad
