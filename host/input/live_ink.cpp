/*
 * Passes a stroke from the input pipeline to the two renderers, frame by frame. The pipeline alone
 * decides whether a stroke is under way, while _drawnPoints and _hasTail record what the renderers
 * were last given. update() refreshes that record and draw() relies on it, so a frame needs them
 * in that order.
 */
#include "host/input/live_ink.h"

#include <stdexcept>
#include <utility>

namespace zarn::ink::input {

live_ink::live_ink(std::shared_ptr<iink_renderer> live, std::shared_ptr<iink_renderer> tail,
                   input_settings settings)
    : _input(std::move(settings)), _live(std::move(live)), _tail(std::move(tail)) {
    // Tests the members, because the parameters have already been moved from.
    if (!_live || !_tail) {
        throw std::invalid_argument("live_ink needs two renderers");
    }
}

void live_ink::begin(const input_event& event, std::shared_ptr<host::ink_stroke> stroke) {
    // A stroke still under way is ended first, and its finished result is dropped; a caller who
    // wants it must call end() before.
    if (drawing()) {
        end();
    }
    _input.begin(event, std::move(stroke));
    _live->reset(_input.stroke());
    _tailStroke = _input.stroke()->withoutPoints();
    _drawnPoints = 0;
    _hasTail = false;
}

void live_ink::update(double nowMs) {
    if (!drawing()) {
        return;
    }
    const std::shared_ptr<host::ink_stroke>& stroke = _input.stroke();
    const std::uint32_t count = stroke->points()->size();
    if (count != _drawnPoints) {
        _live->updateStroke(stroke);
        _drawnPoints = count;
    }
    const std::vector<ink_point>& tail = _input.tail(nowMs);
    // When the tail is empty its renderer keeps the previous frame's points, and this flag stops
    // draw() from showing them.
    _hasTail = !tail.empty();
    if (_hasTail) {
        *_tailStroke->points() = host::ink_point_list(tail);
        _tail->reset(_tailStroke);
        _tail->updateStroke(_tailStroke);
    }
}

void live_ink::draw(const std::shared_ptr<graphics::iengine>& engine, const float2& shaderVector,
                    const graphics::viewport& area) {
    if (!drawing()) {
        return;
    }
    _live->drawInk(engine, shaderVector, area, 0, 0, false, false);
    if (_hasTail) {
        _tail->drawInk(engine, shaderVector, area, 0, 0, false, false);
    }
}

std::shared_ptr<host::ink_stroke> live_ink::end() {
    _hasTail = false;
    return _input.end();
}

std::shared_ptr<host::ink_stroke> live_ink::end(const input_event& event) {
    _hasTail = false;
    return _input.end(event);
}

void live_ink::cancel() {
    _hasTail = false;
    _input.cancel();
}

}  // namespace zarn::ink::input
