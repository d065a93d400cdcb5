/*
 * Smooths positions in two stages that share one state: the raw samples' differences give a
 * smoothed velocity, and its length sets how strongly the position is smoothed. The first sample,
 * or a reset, seeds the state with zero velocity.
 */
#include "host/input/one_euro_filter.h"

#include <cmath>
#include <stdexcept>

namespace zarn::ink::input {

namespace {

constexpr double pi = 3.14159265358979323846;

// The weight of a new sample in a first-order low-pass filter of this cutoff.
double alpha(double cutoffHz, double dtSeconds) {
    // At 2 Hz and a 10 ms step, tau is about 0.080 s and the new sample weighs about 0.11.
    const double tau = 1.0 / (2.0 * pi * cutoffHz);
    return 1.0 / (1.0 + tau / dtSeconds);
}

bool positiveFinite(double v) {
    return std::isfinite(v) && v > 0.0;
}

}  // namespace

one_euro_filter::one_euro_filter(filter_settings settings, double unitsPerPixel)
    : _settings(settings) {
    if (!positiveFinite(settings.minCutoffHz) || !positiveFinite(settings.derivativeCutoffHz)) {
        throw std::invalid_argument("the filter's cutoffs must be finite and above 0");
    }
    if (!std::isfinite(settings.betaPerPixel) || settings.betaPerPixel < 0.0) {
        throw std::invalid_argument("the filter's beta must be finite and not negative");
    }
    if (!positiveFinite(unitsPerPixel)) {
        throw std::invalid_argument("units per pixel must be finite and above 0");
    }
    // At 2 units per pixel a beta of 0.16 becomes 0.08, so the same speed on screen gives the same
    // cutoff.
    _betaPerUnit = settings.betaPerPixel / unitsPerPixel;
}

void one_euro_filter::reset(double x, double y) {
    _started = true;
    _x = _rawX = x;
    _y = _rawY = y;
    _dx = _dy = _speed = 0.0;
}

void one_euro_filter::add(double x, double y, double dtMs) {
    if (!_started) {
        reset(x, y);
        return;
    }
    // The negated test also catches a NaN step. The velocity and speed keep their earlier values
    // here.
    if (!_settings.enabled || !(dtMs > 0.0)) {
        _x = _rawX = x;
        _y = _rawY = y;
        return;
    }
    const double dt = dtMs / 1000.0;
    const double ad = alpha(_settings.derivativeCutoffHz, dt);
    // Needs the previous raw sample, so _rawX and _rawY are replaced only after both stages.
    _dx += ad * ((x - _rawX) / dt - _dx);
    _dy += ad * ((y - _rawY) / dt - _dy);
    const double speed = std::hypot(_dx, _dy);
    const double a = alpha(_settings.minCutoffHz + _betaPerUnit * speed, dt);
    _x += a * (x - _x);
    _y += a * (y - _y);
    _rawX = x;
    _rawY = y;
    _speed = speed / 1000.0;
}

}  // namespace zarn::ink::input
