/*
 * Decodes packed valuator events into pressures and queues them for the pointer events that
 * follow. feed finds the pen by its device, updates the pressure it remembers and appends it to
 * the line, from which next takes the oldest.
 */
#include "tools/inkpad/pen_valuators.h"

#include <algorithm>
#include <cmath>

namespace zarn::ink::inkpad {

std::optional<double> valuatorValue(const valuator_event& event, int number) {
    if (number < 0 || static_cast<std::size_t>(number / 8) >= event.mask.size() ||
        (event.mask[static_cast<std::size_t>(number / 8)] & (1u << (number % 8))) == 0) {
        return std::nullopt;
    }
    // The values are packed: the valuator's place is the count of set bits before it.
    std::size_t place = 0;
    // With bits 0, 2 and 3 set, valuator 3 has two set bits before it, so its value is at index 2.
    for (int bit = 0; bit < number; ++bit) {
        place += (event.mask[static_cast<std::size_t>(bit / 8)] >> (bit % 8)) & 1u;
    }
    if (place >= event.values.size()) {
        return std::nullopt;
    }
    return event.values[place];
}

void pen_pressure::addPen(const pressure_valuator& pen) {
    _pens.push_back({pen, 0.0f});
}

void pen_pressure::feed(const valuator_event& event) {
    auto found = std::find_if(_pens.begin(), _pens.end(),
                              [&](const pen& p) { return p.valuator.device == event.source; });
    if (found == _pens.end()) {
        return;
    }
    const pressure_valuator& v = found->valuator;
    if (event.type == valuator_event::release) {
        // A value that is absent or not finite, or a range without extent, leaves the last
        // pressure standing. In a range of 0 to 1000, 250 becomes 0.25.
        found->pressure = 0.0f;
    } else if (const std::optional<double> value = valuatorValue(event, v.number);
               value && std::isfinite(*value) && v.max > v.min) {
        found->pressure =
            static_cast<float>(std::clamp((*value - v.min) / (v.max - v.min), 0.0, 1.0));
    }
    // Queued even when the pressure did not change, since each event of a known pen owes the line
    // one entry.
    _waiting.push_back(found->pressure);
    while (_waiting.size() > mostWaiting) {
        _waiting.pop_front();
    }
}

std::optional<float> pen_pressure::next() {
    if (_waiting.empty()) {
        return std::nullopt;
    }
    const float pressure = _waiting.front();
    _waiting.pop_front();
    return pressure;
}

}  // namespace zarn::ink::inkpad
