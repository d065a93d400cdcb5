#include "host/input/resampler.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "host/input/saturate.h"

namespace zarn::ink::input {

resampler::resampler(resample_settings settings) : _settings(settings) {
    if (!std::isfinite(settings.stepMs) || !(settings.stepMs > 0.0)) {
        throw std::invalid_argument("the resampling step must be finite and above 0");
    }
    if (!std::isfinite(settings.maxGapMs) || settings.maxGapMs < settings.stepMs ||
        settings.maxGapMs / settings.stepMs > maxGapSteps) {
        throw std::invalid_argument("the longest gap must be from one to 10^6 steps");
    }
}

void resampler::begin(const timed_sample& first, std::vector<timed_sample>& out) {
    _start = std::isfinite(first.timeMs) ? first.timeMs : 0.0;
    _latest = first;
    _latest.timeMs = _start;
    _previous = _latest;
    _index = 1;
    _next = _start + _settings.stepMs;
    out.push_back(_latest);
}

void resampler::add(timed_sample event, std::vector<timed_sample>& out) {
    if (!std::isfinite(event.timeMs) || event.timeMs < _latest.timeMs) {
        event.timeMs = _latest.timeMs;
    }
    if (event.timeMs == _latest.timeMs) {
        _latest = event;  // a burst: the later position wins
    } else {
        _previous = _latest;
        if (event.timeMs - _previous.timeMs > _settings.maxGapMs) {
            // The pen rested where it was until one step before the new event. Of the rest only
            // the last restSamples steps are given out: enough for the filter to settle and the
            // predictor to see a pen at rest, and a bounded number however long the pause.
            _previous.timeMs = event.timeMs - _settings.stepMs;
            const double firstKept =
                _previous.timeMs - static_cast<double>(restSamples) * _settings.stepMs;
            if (_next < firstKept) {
                // A new origin for the clock, so that its sample index stays small.
                _start = firstKept;
                _index = 0;
                _next = _start;
            }
        }
        _latest = event;
    }
    // Bounded however the times run: past a long gap at most restSamples + maxGap / step + 2
    // samples, and none once the clock no longer advances (times so large that a step is below
    // their resolution).
    const auto most =
        static_cast<std::uint64_t>(_settings.maxGapMs / _settings.stepMs) + restSamples + 2;
    for (std::uint64_t made = 0; _next <= _latest.timeMs && made < most; ++made) {
        timed_sample s;
        s.timeMs = _next;
        const double span = _latest.timeMs - _previous.timeMs;
        const double f =
            _next <= _previous.timeMs || !(span > 0.0) ? 0.0 : (_next - _previous.timeMs) / span;
        s.x = _previous.x + f * (_latest.x - _previous.x);
        s.y = _previous.y + f * (_latest.y - _previous.y);
        s.pressure = saturatedFloat(_previous.pressure +
                                    f * (double{_latest.pressure} - _previous.pressure));
        out.push_back(s);
        ++_index;
        const double next = _start + static_cast<double>(_index) * _settings.stepMs;
        if (!(next > _next)) {
            _next = std::nextafter(_latest.timeMs, std::numeric_limits<double>::infinity());
            break;
        }
        _next = next;
    }
}

}  // namespace zarn::ink::input
