#include "host/input/predictor.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace zarn::ink::input {

namespace {

constexpr double pi = 3.14159265358979323846;

// A quadratic in u (steps from the window's middle) fitted to one axis.
struct quadratic {
    double c0 = 0.0, c1 = 0.0, c2 = 0.0;
    double slope(double u) const { return c1 + 2.0 * c2 * u; }
};

struct vec {
    double x, y;
};

double dot(vec a, vec b) {
    return a.x * b.x + a.y * b.y;
}
double length(vec a) {
    return std::hypot(a.x, a.y);
}

// Whether b turns from a by more than the angle whose cosine is cosLimit.
bool turnsBeyond(vec a, vec b, double cosLimit) {
    const double la = length(a), lb = length(b);
    if (!(la > 0.0) || !(lb > 0.0)) {
        return true;
    }
    return dot(a, b) < cosLimit * la * lb;
}

}  // namespace

predictor::predictor(prediction_settings settings, double unitsPerPixel) : _settings(settings) {
    auto bad = [](double v) { return !std::isfinite(v) || v < 0.0; };
    if (bad(settings.frameMs) || bad(settings.latencyMs) || bad(settings.maxHorizonMs)) {
        throw std::invalid_argument("prediction times must be finite and not negative");
    }
    if (settings.samples < 3 || settings.maxSamples < settings.samples ||
        settings.maxSamples > maxWindow) {
        throw std::invalid_argument("the window must hold from 3 to 64 samples");
    }
    if (!std::isfinite(settings.windowPixels) || settings.windowPixels < 0.0) {
        throw std::invalid_argument("the window's length must be finite and not negative");
    }
    if (!std::isfinite(settings.maxTurnDegrees) || settings.maxTurnDegrees < 0.0 ||
        settings.maxTurnDegrees > 180.0) {
        throw std::invalid_argument("the largest turn must lie from 0 to 180 degrees");
    }
    if (!std::isfinite(settings.accelerationWeight) || settings.accelerationWeight < 0.0 ||
        settings.accelerationWeight > 1.0) {
        throw std::invalid_argument("the acceleration's weight must lie from 0 to 1");
    }
    if (!std::isfinite(settings.share) || settings.share < 0.0 || settings.share > 1.0) {
        throw std::invalid_argument("the share of the motion drawn must lie from 0 to 1");
    }
    if (bad(settings.minSpeedPixelsPerMs)) {
        throw std::invalid_argument("the least speed must be finite and not negative");
    }
    if (!std::isfinite(unitsPerPixel) || !(unitsPerPixel > 0.0)) {
        throw std::invalid_argument("units per pixel must be finite and above 0");
    }
    _minSpeed = settings.minSpeedPixelsPerMs * unitsPerPixel;
    _window = settings.windowPixels * unitsPerPixel;
    _cosTurn = std::cos(settings.maxTurnDegrees * pi / 180.0);
}

std::size_t predictor::windowSize(const std::deque<timed_sample>& recent) const {
    std::size_t n = 1;
    double travelled = 0.0;
    const std::size_t most = std::min(recent.size(), _settings.maxSamples);
    while (n < most && (n < _settings.samples || travelled < _window)) {
        const timed_sample& a = recent[recent.size() - n];
        const timed_sample& b = recent[recent.size() - n - 1];
        travelled += std::hypot(a.x - b.x, a.y - b.y);
        ++n;
    }
    return n;
}

std::size_t predictor::predict(const std::deque<timed_sample>& recent, const timed_sample& head,
                               double stepMs, double horizonMs,
                               std::vector<timed_sample>& out) const {
    if (!_settings.enabled || recent.size() < _settings.samples || !(stepMs > 0.0) ||
        !(horizonMs > 0.0)) {
        return 0;
    }
    const std::size_t n = windowSize(recent);
    // Least squares on u = i - (n - 1) / 2: the odd sums vanish, so the slope is fitted on its
    // own and the constant and the curvature from a 2 x 2 system.
    const double middle = static_cast<double>(n - 1) / 2.0;
    double s2 = 0.0, s4 = 0.0;
    double sx = 0.0, sux = 0.0, suux = 0.0, sy = 0.0, suy = 0.0, suuy = 0.0;
    const std::size_t first = recent.size() - n;
    for (std::size_t i = 0; i < n; ++i) {
        const double u = static_cast<double>(i) - middle;
        const timed_sample& s = recent[first + i];
        s2 += u * u;
        s4 += u * u * u * u;
        sx += s.x;
        sux += u * s.x;
        suux += u * u * s.x;
        sy += s.y;
        suy += u * s.y;
        suuy += u * u * s.y;
    }
    const double nd = static_cast<double>(n);
    const double det = nd * s4 - s2 * s2;
    auto fit = [&](double sv, double suv, double suuv) {
        quadratic q;
        q.c1 = suv / s2;
        q.c2 = (nd * suuv - s2 * sv) / det;
        q.c0 = (sv - q.c2 * s2) / nd;
        return q;
    };
    const quadratic fx = fit(sx, sux, suux), fy = fit(sy, suy, suuy);
    auto velocity = [&](double u) { return vec{fx.slope(u) / stepMs, fy.slope(u) / stepMs}; };

    const double uHead = middle + (head.timeMs - recent.back().timeMs) / stepMs;
    const vec v = velocity(uHead);
    const double speed = length(v);
    if (!(speed >= _minSpeed) || speed == 0.0) {
        return 0;
    }
    const vec vOldest = velocity(-middle);
    if (length(vOldest) >= _minSpeed && turnsBeyond(vOldest, v, _cosTurn)) {
        return 0;
    }
    // The newest step against the fit: just past a corner the window still holds mostly the
    // leg before it, and only the last steps say the pen has turned.
    const timed_sample& newest = recent.back();
    const timed_sample& before = recent[recent.size() - 2];
    const vec lastStep{(newest.x - before.x) / stepMs, (newest.y - before.y) / stepMs};
    if (length(lastStep) >= _minSpeed && turnsBeyond(v, lastStep, _cosTurn)) {
        return 0;
    }
    double horizon = std::min(horizonMs, _settings.maxHorizonMs);
    const vec a{2.0 * fx.c2 / (stepMs * stepMs), 2.0 * fy.c2 / (stepMs * stepMs)};
    const double along = dot(a, v) / speed;
    // Braking that stops the pen within the horizon is followed, so the tail ends where the pen
    // stops (never doubling back); other acceleration (milder braking, speeding up, turning) by
    // the weight only.
    double brake = 0.0;
    if (along < 0.0 && speed / -along < horizon) {
        horizon = speed / -along;
        brake = along;
    }
    if (!(horizon > 0.0)) {
        return 0;
    }
    const double k = _settings.accelerationWeight, share = _settings.share;
    const vec followed{k * a.x + (1.0 - k) * brake * v.x / speed,
                       k * a.y + (1.0 - k) * brake * v.y / speed};
    const vec vEnd{v.x + followed.x * horizon, v.y + followed.y * horizon};
    // Coming to a stop has no direction at its end; the turn on the way there is what counts.
    if (length(vEnd) >= _minSpeed && turnsBeyond(v, vEnd, _cosTurn)) {
        return 0;
    }
    std::size_t count = 0;
    for (double t = stepMs;; t += stepMs) {
        const double ahead = std::min(t, horizon);
        const double half = 0.5 * ahead * ahead;
        timed_sample p;
        p.timeMs = head.timeMs + ahead;
        p.x = head.x + share * (v.x * ahead + followed.x * half);
        p.y = head.y + share * (v.y * ahead + followed.y * half);
        p.pressure = head.pressure;
        out.push_back(p);
        ++count;
        if (ahead >= horizon) {
            break;
        }
    }
    return count;
}

}  // namespace zarn::ink::input
