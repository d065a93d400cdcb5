/*
 * Derives a pressure from pointer speed: begin() sets the stroke's origin, then next() moves the
 * pressure part of the way towards the curve's value for the latest speed.
 */
#include "host/input/speed_pressure.h"

#include <cmath>
#include <stdexcept>

#include "host/input/saturate.h"

namespace zarn::ink::input {

speed_pressure::speed_pressure(float startPressure) : _startPressure(startPressure) {
    if (!std::isfinite(startPressure) || startPressure < 0.0f || startPressure > 1.0f) {
        throw std::invalid_argument("the start pressure must lie from 0 to 1");
    }
    _pressure = startPressure;
}

float speed_pressure::pressureAtSpeed(float pixelsPerMs) {
    if (!(pixelsPerMs > 0.0f)) {
        return 1.0f;
    }
    return std::exp(-pixelsPerMs / scale);
}

float speed_pressure::begin(float x, float y, double timeMs) {
    _x = x;
    _y = y;
    _time = timeMs;
    _pressure = _startPressure;
    return _pressure;
}

float speed_pressure::next(float x, float y, double timeMs) {
    const double elapsed = timeMs - _time;
    // Also taken for a NaN time, which would otherwise turn _pressure into NaN for the samples
    // that follow.
    if (!(elapsed > 0.0)) {
        return _pressure;
    }
    const double distance = std::hypot(double{x} - _x, double{y} - _y);
    const auto target = pressureAtSpeed(saturatedFloat(distance / elapsed));
    // From pressure 0.5, 10 px in 5 ms is 2 px/ms: target 0.264, weight 0.181, new pressure 0.457.
    const auto weight = saturatedFloat(1.0 - std::exp(-elapsed / timeConstant));
    _pressure += weight * (target - _pressure);
    _x = x;
    _y = y;
    _time = timeMs;
    return _pressure;
}

}  // namespace zarn::ink::input
