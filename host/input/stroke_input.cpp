/*
 * Turns pointer events into the points of a live stroke, plus a provisional tail for each frame.
 * An event goes to the resampler, and each steady sample that yields passes the filter and, if far
 * enough from the last point, is appended to the host's stroke. What lies after the last sample
 * stays provisional: tail() and end() both work it out with headSample(), tail() for display and
 * end() for good. A non-null _stroke is what marks a stroke as under way.
 */
#include "host/input/stroke_input.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "host/input/point_time.h"
#include "host/input/saturate.h"

namespace zarn::ink::input {

namespace {

bool hasPressure(float pressure) {
    return pressure >= 0.0f;
}  // false for NaN too

double distance(double ax, double ay, double bx, double by) {
    return std::hypot(bx - ax, by - ay);
}

}  // namespace

stroke_input::stroke_input(input_settings settings)
    : _mapping(settings.pressure),
      _filter(settings.filter, settings.unitsPerPixel),
      _resampler(settings.resampling),
      _predictor(settings.prediction, settings.unitsPerPixel) {
    // Also checks the spacing and gives _speed its start pressure, which the initialisers above
    // leave out.
    setSettings(std::move(settings));
}

void stroke_input::setSettings(input_settings settings) {
    if (!std::isfinite(settings.minSpacingPixels) || settings.minSpacingPixels < 0.0f) {
        throw std::invalid_argument("the least spacing must be finite and not negative");
    }
    // Every part checks its own settings; nothing changes unless all of them accept.
    pressure_mapping mapping(settings.pressure);
    one_euro_filter filter(settings.filter, settings.unitsPerPixel);
    resampler resampled(settings.resampling);
    predictor predicted(settings.prediction, settings.unitsPerPixel);
    // Moved only after the parts have read it. The speed pressure below reads _settings instead,
    // and cannot refuse a mean pressure that the mapping has accepted.
    _settings = std::move(settings);
    _mapping = std::move(mapping);
    _filter = filter;
    _resampler = resampled;
    _predictor = predicted;
    _speed = speed_pressure(_settings.pressure.meanPressure);
}

void stroke_input::begin(const input_event& event, std::shared_ptr<host::ink_stroke> stroke) {
    if (!stroke) {
        throw std::invalid_argument("begin needs a stroke");
    }
    if (!std::isfinite(event.x) || !std::isfinite(event.y)) {
        throw std::invalid_argument("a stroke cannot begin at a position that is not finite");
    }
    if (drawing()) {
        end();
    }
    _stroke = std::move(stroke);
    _stroke->setWidth(_mapping.width());
    _startMs = std::isfinite(event.timeMs) ? event.timeMs : 0.0;
    const double unit = _settings.unitsPerPixel;
    timed_sample first{_startMs, event.x, event.y,
                       hasPressure(event.pressure)
                           ? event.pressure
                           : _speed.begin(saturatedFloat(event.x / unit),
                                          saturatedFloat(event.y / unit), _startMs)};
    _samples.clear();
    // Starts the resampler's clock; the sample it puts out is not used, because the first point is
    // appended directly below, unfiltered.
    _resampler.begin(first, _samples);
    _filter.reset(first.x, first.y);
    _recent.clear();
    _recent.push_back(first);
    _lastFiltered = first;
    _length = 0.0;
    _lastStep = 0.0;
    _lastPoint = pointOf(first, 0.0);
    _stroke->append(_lastPoint);
    _tail.clear();
    _predicted = 0;
}

void stroke_input::move(const input_event& event) {
    if (drawing() && std::isfinite(event.x) && std::isfinite(event.y)) {
        take(event);
    }
}

void stroke_input::take(const input_event& event) {
    const double unit = _settings.unitsPerPixel;
    timed_sample s{event.timeMs, event.x, event.y, event.pressure};
    if (!hasPressure(event.pressure)) {
        // Speed is measured in screen pixels: at 0.5 units per pixel, a move of 3 units counts as
        // 6.
        s.pressure = _speed.next(saturatedFloat(event.x / unit), saturatedFloat(event.y / unit),
                                 event.timeMs);
    }
    _samples.clear();
    _resampler.add(s, _samples);
    for (const timed_sample& sample : _samples) {
        addSample(sample);
    }
}

void stroke_input::addSample(const timed_sample& sample) {
    _filter.add(sample.x, sample.y, _resampler.settings().stepMs);
    timed_sample f{sample.timeMs, _filter.x(), _filter.y(), sample.pressure};
    // Kept even when no point is drawn from it, so that the predictor also sees a pen at rest.
    _recent.push_back(f);
    while (_recent.size() > _predictor.settings().maxSamples) {
        _recent.pop_front();
    }
    _lastFiltered = f;
    // Measured from the last point kept, not the last sample, so that slow motion adds up: with
    // spacing 0.5 and straight steps of 0.2, the third sample makes a point at 0.6.
    const double d = distance(_lastPoint.x, _lastPoint.y, f.x, f.y);
    if (d >= minSpacing() && d > 0.0) {
        _lastStep = d;
        _length += d;
        _lastPoint = pointOf(f, _length);
        _stroke->append(_lastPoint);
    }
}

ink_point stroke_input::pointOf(const timed_sample& s, double along) const {
    const float factor =
        taperedFactor(_mapping.factor(s.pressure), saturatedFloat(along / _settings.unitsPerPixel),
                      _settings.taper.startLength);
    return {saturatedFloat(s.x), saturatedFloat(s.y), factor, pointTimeFromMs(s.timeMs - _startMs),
            devicePressureBits(s.pressure)};
}

timed_sample stroke_input::headSample() const {
    // The filter taken on to the latest event, without keeping that step.
    const timed_sample& latest = _resampler.latest();
    // A copy, so that a call in each frame leaves the real filter on its steady steps.
    one_euro_filter ahead = _filter;
    const double dt = latest.timeMs - _lastFiltered.timeMs;
    if (dt > 0.0) {
        ahead.add(latest.x, latest.y, dt);
    }
    return {latest.timeMs, ahead.x(), ahead.y(), latest.pressure};
}

const std::vector<ink_point>& stroke_input::tail(double nowMs) {
    _tail.clear();
    _predicted = 0;
    if (!drawing()) {
        return _tail;
    }
    const timed_sample& latest = _resampler.latest();
    const timed_sample head = headSample();
    _tail.push_back(_lastPoint);
    double along = _length;
    double x = _lastPoint.x, y = _lastPoint.y;
    const double spacing = minSpacing();
    auto push = [&](const timed_sample& s) {
        const double d = distance(x, y, s.x, s.y);
        if (!(d >= spacing) || d == 0.0) {
            return false;
        }
        along += d;
        x = s.x;
        y = s.y;
        _tail.push_back(pointOf(s, along));
        return true;
    };
    // A head within the spacing is left out of the tail but still passed to the predictor.
    push(head);
    const prediction_settings& p = _predictor.settings();
    const double wait = std::isfinite(nowMs) ? std::max(0.0, nowMs - latest.timeMs) : 0.0;
    _predictedSamples.clear();
    _predictor.predict(_recent, head, _resampler.settings().stepMs, wait + p.frameMs + p.latencyMs,
                       _predictedSamples);
    for (const timed_sample& s : _predictedSamples) {
        if (push(s)) {
            ++_predicted;
        }
    }
    if (_tail.size() < 2) {
        _tail.clear();
    }
    return _tail;
}

std::shared_ptr<host::ink_stroke> stroke_input::end(const input_event& event) {
    move(event);
    return end();
}

std::shared_ptr<host::ink_stroke> stroke_input::end() {
    if (!drawing()) {
        return nullptr;
    }
    // The stroke ends where the pen lifted: at the head, a point of its own, or in place of the
    // last point when nearer to it than the spacing.
    std::vector<ink_point> points = _stroke->points()->points();
    const timed_sample head = headSample();
    const double d = distance(_lastPoint.x, _lastPoint.y, head.x, head.y);
    // A lone first point is not replaced: the other branch needs a point before the last, and a
    // very short stroke becomes two points.
    if (d >= minSpacing() || (d > 0.0 && points.size() == 1)) {
        points.push_back(pointOf(head, _length + d));
    } else if (d > 0.0) {
        const ink_point& before = points[points.size() - 2];
        // The last step is swapped for the one to the head: length 10, last step 0.6 and 0.9 to
        // the head give 10.3.
        const double along = _length - _lastStep + distance(before.x, before.y, head.x, head.y);
        points.back() = pointOf(head, along);
    }
    // The taper needs the final last point, so it comes after the head is placed. The end length
    // is turned from pixels into the stroke's units.
    taperEnd(points, saturatedFloat(_settings.taper.endLength * _settings.unitsPerPixel));
    *_stroke->points() = host::ink_point_list(std::move(points));
    _tail.clear();
    _predicted = 0;
    // Clears _stroke while handing it over, so that a second end() returns null.
    return std::exchange(_stroke, nullptr);
}

// Lets go of the pointer only: points already appended stay in the stroke if the host still holds
// it.
void stroke_input::cancel() {
    _stroke.reset();
    _tail.clear();
    _predicted = 0;
}

}  // namespace zarn::ink::input
