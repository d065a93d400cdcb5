/*
 * Turns a device pressure into a stroke's base width and a factor for each point. A pressure_curve
 * reshapes the pressure within 0 to 1, and pressure_mapping scales the result up from the
 * narrowest factor. Points and settings are checked on construction, so evaluation relies on
 * rising points and a range of at least 1 without testing again.
 */
#include "host/input/pressure_mapping.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

namespace zarn::ink::input {

namespace {

bool unitValue(float v) {
    return std::isfinite(v) && v >= 0.0f && v <= 1.0f;
}

// std::clamp hands NaN back unchanged, hence the test before it; infinities end at 0 or 1.
float unitClamp(float v) {
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

}  // namespace

pressure_curve pressure_curve::through(std::vector<curve_point> points) {
    if (points.size() < 2) {
        throw std::invalid_argument("a pressure curve needs at least two points");
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        const curve_point& p = points[i];
        if (!unitValue(p.pressure) || !unitValue(p.shaped)) {
            throw std::invalid_argument("pressure curve point " + std::to_string(i) +
                                        " lies outside 0 to 1");
        }
        // The negated comparison refuses equal pressures too: a repeated pressure could make the
        // divisor in operator() zero.
        if (i > 0 && !(p.pressure > points[i - 1].pressure)) {
            throw std::invalid_argument("pressure curve point " + std::to_string(i) +
                                        ": pressures must rise from point to point");
        }
        if (i > 0 && p.shaped < points[i - 1].shaped) {
            throw std::invalid_argument("pressure curve point " + std::to_string(i) +
                                        ": a harder press must not draw thinner");
        }
    }
    pressure_curve curve(kind::points);
    curve._points = std::move(points);
    return curve;
}

pressure_curve pressure_curve::named(std::string_view name) {
    if (name == "linear") {
        return linear();
    }
    if (name == "soft") {
        return soft();
    }
    if (name == "firm") {
        return firm();
    }
    throw std::invalid_argument("unknown pressure curve \"" + std::string(name) +
                                "\" (linear, soft or firm)");
}

float pressure_curve::operator()(float pressure) const {
    const float p = unitClamp(pressure);
    switch (_kind) {
        case kind::linear:
            return p;
        case kind::soft:
            return p * (2.0f - p);
        case kind::firm:
            return p * p;
        case kind::points:
            break;
    }
    // These two exits leave only pressures strictly between the first and the last point, so the
    // search below finds a neighbour on both sides.
    if (p <= _points.front().pressure) {
        return _points.front().shaped;
    }
    if (p >= _points.back().pressure) {
        return _points.back().shaped;
    }
    const auto after =
        std::upper_bound(_points.begin(), _points.end(), p,
                         [](float v, const curve_point& c) { return v < c.pressure; });
    const curve_point& a = *(after - 1);
    const curve_point& b = *after;
    // With points (0, 0), (0.5, 0.8) and (1, 1), pressure 0.75 gives s = 0.5 and a shaped value of
    // 0.9.
    const float s = (p - a.pressure) / (b.pressure - a.pressure);
    return a.shaped + s * (b.shaped - a.shaped);
}

pressure_mapping::pressure_mapping(pressure_settings settings) : _settings(std::move(settings)) {
    if (!std::isfinite(_settings.nominalWidth) || !(_settings.nominalWidth > 0.0f)) {
        throw std::invalid_argument("the nominal width must be finite and above 0");
    }
    if (!std::isfinite(_settings.range) || _settings.range < 1.0f || _settings.range > maxRange) {
        throw std::invalid_argument("the width range must lie from 1 to 100");
    }
    if (!unitValue(_settings.meanPressure)) {
        throw std::invalid_argument("the mean pressure must lie from 0 to 1");
    }
    // factor() reads _settings, so this comes after the checks; the divisor is at least 0.8. With
    // the defaults, factor(0.5) is 1.6 and the width 1 / 1.6 = 0.625.
    _width = _settings.nominalWidth / factor(_settings.meanPressure);
}

float pressure_mapping::factor(float devicePressure) const {
    // NaN must be replaced before the curve sees it, which would count it as 0 and give the
    // narrowest ink.
    const float p = std::isnan(devicePressure) ? _settings.meanPressure : devicePressure;
    const float shaped = _settings.curve(p);
    return narrowestFactor * (1.0f + (_settings.range - 1.0f) * shaped);
}

}  // namespace zarn::ink::input
