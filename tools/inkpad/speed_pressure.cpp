/*
 * Turns the distance and time between mouse samples into a smoothed pressure; begin() must reset
 * the state before each stroke's next() calls.
 */
#include "tools/inkpad/speed_pressure.h"

#include <cmath>

namespace zarn::ink::inkpad {

float speed_pressure::pressureAtSpeed(float pixelsPerMs) {
    // Written as a negation so that NaN also takes this branch.
    if (!(pixelsPerMs > 0.0f)) {
        return 1.0f;
    }
    return floor + (1.0f - floor) * std::exp(-pixelsPerMs / scale);
}

float speed_pressure::begin(float x, float y, double timeMs) {
    _x = x;
    _y = y;
    _time = timeMs;
    _speed = 0.0f;
    _pressure = firstPressure;
    return _enabled ? _pressure : 1.0f;
}

float speed_pressure::next(float x, float y, double timeMs) {
    const double elapsed = timeMs - _time;
    if (elapsed > 0.0) {
        const float distance = std::hypot(x - _x, y - _y);
        _speed = static_cast<float>(distance / elapsed);
        _time = timeMs;
    }
    _x = x;
    _y = y;
    // From 0.8, a sample at 3 px/ms (curve 0.44) gives 0.8 + 0.3 * (0.44 - 0.8), about 0.69.
    _pressure += smoothing * (pressureAtSpeed(_speed) - _pressure);
    // Smoothing runs on even when switched off.
    return _enabled ? _pressure : 1.0f;
}

}  // namespace zarn::ink::inkpad
