/*
 * Builds one stroke at a time from pointer events, by one of two routes chosen at the press:
 * through the input pipeline, or by appending mapped points directly. Whether _pipeline holds a
 * value tells the later calls which route the stroke is on. Both routes end in finish, which hands
 * the stroke to the document.
 */
#include "tools/inkpad/pen_tool.h"

#include <utility>

namespace zarn::ink::inkpad {

// A negative event pressure means the device reports none; then the speed decides, or the mean
// pressure stands. Reads _mapping, so a press must have set it.
float pen_tool::pressureOf(const pointer_event& event, bool first) {
    float device = _mapping->settings().meanPressure;
    if (event.pressure >= 0.0f) {
        device = event.pressure;
    } else if (_c.settings.speedPressure) {
        device = first ? _speed.begin(event.x, event.y, event.timeMs)
                       : _speed.next(event.x, event.y, event.timeMs);
    }
    return _mapping->factor(device);
}

// With speed pressure on, a mouse's negative pressure is passed on unchanged.
input::input_event pen_tool::pipelineEvent(const pointer_event& event) const {
    // A mouse without speed pressure draws at the mean pressure: the nominal width.
    const float pressure = event.pressure >= 0.0f || _c.settings.speedPressure
                               ? event.pressure
                               : _mapping->settings().meanPressure;
    return {event.timeMs, _c.view.toPageX(event.x), _c.view.toPageY(event.y), pressure};
}

void pen_tool::press(const pointer_event& event) {
    const tool_settings& s = _c.settings;
    input::pressure_settings pressure;
    pressure.nominalWidth = _highlighter ? s.highlighterWidth : s.penWidth;
    pressure.range = s.pressureRange;
    pressure.curve = input::pressure_curve::named(s.pressureCurve);
    // Set before the routes part, because pipelineEvent and pressureOf both read it.
    _mapping.emplace(pressure);
    _stroke = std::make_shared<host::ink_stroke>(_c.document.nextId());
    _stroke->setHighlighter(_highlighter);
    _stroke->setColor(s.color);
    _changed = true;
    if (s.inputPipeline) {
        // Its distances are stated in screen pixels: a pixel is 1 / zoom page units.
        input::input_settings settings;
        settings.pressure = pressure;
        // At zoom 2 a screen pixel is 0.5 page units.
        settings.unitsPerPixel = 1.0 / _c.view.zoom();
        _pipeline.emplace(settings);
        _pipeline->begin(pipelineEvent(event), _stroke);
        return;
    }
    // extend would take the pipeline route if one were still held.
    _pipeline.reset();
    _stroke->setWidth(_mapping->width());
    _stroke->append(_c.view.toPageX(event.x), _c.view.toPageY(event.y), pressureOf(event, true));
}

void pen_tool::extend(const pointer_event& event) {
    if (_pipeline) {
        _pipeline->move(pipelineEvent(event));
        _changed = true;
        return;
    }
    // There is a last point, since the press appended the first one on this route.
    const ink_point& last = _stroke->points()->points().back();
    const float x = _c.view.toPageX(event.x), y = _c.view.toPageY(event.y);
    // Taken before the test for a repeated place, so the speed tracking sees this event even when
    // no point is added.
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
        // The release's own position joins the stroke before it ends.
        extend(event);
        finish();
    }
}

void pen_tool::finish() {
    if (!_stroke) {
        return;
    }
    // The pipeline's last word: the point under the pen and the tapered end.
    stroke_ptr finished = _pipeline ? _pipeline->end() : _stroke;
    // The local pointer keeps the stroke alive, so the tool is already inactive when the document
    // receives it.
    _stroke.reset();
    _pipeline.reset();
    _changed = true;
    // A stroke without points never reaches the document.
    if (finished && !finished->points()->points().empty()) {
        _c.document.add(std::move(finished));
    }
}

// Returns a reference, so the empty case needs a member rather than a temporary.
const std::vector<ink_point>& pen_tool::tail(double nowMs) {
    return _pipeline && _stroke ? _pipeline->tail(nowMs) : _noTail;
}

// Reading clears the flag, so a change is reported once; a press and the end of a stroke count as
// changes too.
bool pen_tool::takeLiveChange() {
    return std::exchange(_changed, false);
}

}  // namespace zarn::ink::inkpad
