/*
 * Feeds recorded strokes, event by event, through one stroke_input on a simulated frame clock, and
 * measures how far the drawn ink ends from the recorded path. For a frame, the events due are
 * delivered first, then the tail is asked for, and then its points are compared with the path.
 * Lags and overshoots gather over the whole document and are ranked once at the end, so a stroke
 * weighs by its number of frames.
 */
#include "host/input/display_replay.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "host/input/point_time.h"

namespace zarn::ink::input {

namespace {

struct position {
    double x, y;
};

double distance(position a, position b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

// Projects p onto the line through a and b and holds the foot within the segment. With a = (0, 0),
// b = (4, 0) and p = (5, 3), t is 20 / 16 = 1.25, held at 1, so the distance is taken to b. Where
// a and b coincide, t stays 0 and nothing is divided by zero.
double distanceToSegment(position p, position a, position b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double squared = dx * dx + dy * dy;
    double t = squared > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / squared : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return distance(p, {a.x + t * dx, a.y + t * dy});
}

// A stroke's samples as the file gives them: the pen's true path.
struct true_path {
    // Matches `points` index for index. The searches below need ascending times, and at() needs at
    // least one sample.
    std::vector<double> times;
    std::vector<position> points;

    // Where the pen is at `t`, straight between samples (the later one of samples at one time).
    position at(double t) const {
        // Finds the first sample strictly later than t. With times 0, 10, 10, 20 and t = 10 that
        // is index 3, so f is 0 and the result is point 2.
        auto after = std::upper_bound(times.begin(), times.end(), t);
        if (after == times.begin()) {
            return points.front();
        }
        if (after == times.end()) {
            return points.back();
        }
        const std::size_t j = static_cast<std::size_t>(after - times.begin());
        const double span = times[j] - times[j - 1];
        const double f = span > 0.0 ? (t - times[j - 1]) / span : 1.0;
        const position a = points[j - 1], b = points[j];
        return {a.x + f * (b.x - a.x), a.y + f * (b.y - a.y)};
    }

    // The distance from p to the path between the times `from` and `to`.
    double distanceBetween(position p, double from, double to) const {
        position previous = at(from);
        double nearest = distance(p, previous);
        // Samples at or before `from` are skipped, since at(from) already stands for them.
        auto i = static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), from) -
                                          times.begin());
        for (; i < times.size() && times[i] < to; ++i) {
            nearest = std::min(nearest, distanceToSegment(p, previous, points[i]));
            previous = points[i];
        }
        return std::min(nearest, distanceToSegment(p, previous, at(to)));
    }
};

}  // namespace

distance_summary summarise(std::vector<double> values) {
    distance_summary s;
    s.count = values.size();
    if (values.empty()) {
        return s;
    }
    std::sort(values.begin(), values.end());
    auto rank = [&](double fraction) {
        // The smallest value with at least `fraction` of the values at or below it.
        auto r = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size())));
        // With 10 values, 0.95 gives ceil(9.5) = 10 and so index 9; the clamp keeps the rank from
        // 1 to the count.
        return values[std::clamp<std::size_t>(r, 1, values.size()) - 1];
    };
    s.median = rank(0.5);
    s.p95 = rank(0.95);
    s.max = values.back();
    return s;
}

replay_figures replayOnDisplay(const host::ink_document& document, const display_settings& display,
                               input_settings settings, replay_pressure pressure,
                               std::vector<std::shared_ptr<host::ink_stroke>>* kept) {
    if (!document.timed) {
        throw std::invalid_argument("the file has no times for its points");
    }
    if (!std::isfinite(display.refreshHz) || !(display.refreshHz > 0.0)) {
        throw std::invalid_argument("the refresh rate must be finite and above 0");
    }
    if (!std::isfinite(display.latencyMs) || display.latencyMs < 0.0) {
        throw std::invalid_argument("the latency must be finite and not negative");
    }
    const double period = 1000.0 / display.refreshHz;
    // Both are set before stroke_input takes the settings, so that prediction works with the same
    // gap that separates drawn from shown below.
    settings.prediction.frameMs = period;
    settings.prediction.latencyMs = display.latencyMs;
    stroke_input input(settings);

    replay_figures figures;
    std::vector<double> lags, overshoots;
    for (const auto& stroke : document.strokes) {
        const std::vector<ink_point>& points = stroke->points()->points();
        true_path path;
        for (const ink_point& p : points) {
            path.times.push_back(pointTimeMs(p));
            path.points.push_back({p.x, p.y});
        }
        // The code below needs a first point. An empty stroke also adds nothing to `kept`.
        if (points.empty()) {
            continue;
        }
        auto eventAt = [&](std::size_t i) {
            const float p = pressure == replay_pressure::device ? points[i].pressure : -1.0f;
            return input_event{path.times[i], points[i].x, points[i].y, p};
        };
        std::size_t next = 0;
        bool counted = false;
        // A dot, or a stroke without duration, has no frame while the pen moves.
        const bool moving = points.size() >= 2 && path.times.back() > path.times.front();
        // Frames lie on one grid for all strokes. At 60 Hz a stroke from 20 to 90 ms starts at
        // ceil(1.2) = 2, drawn at 33.3 ms. With the default latency, frames 2 and 3 count, while
        // frame 4 would be shown at 100 ms and ends the loop.
        for (auto k = static_cast<std::uint64_t>(std::ceil(path.times.front() / period)); moving;
             ++k) {
            const double drawn = static_cast<double>(k) * period;
            const double shown = drawn + period + display.latencyMs;
            if (shown > path.times.back()) {
                break;
            }
            if (next == 0) {
                input.begin(eventAt(0), stroke->withoutPoints());
                next = 1;
            }
            while (next < points.size() && path.times[next] <= drawn) {
                input.move(eventAt(next++));
            }
            const std::vector<ink_point>& tail = input.tail(drawn);
            const ink_point& end =
                tail.empty() ? input.stroke()->points()->points().back() : tail.back();
            const position truth = path.at(shown);
            lags.push_back(distance(truth, {end.x, end.y}));
            const std::size_t predicted = input.predictedCount();
            if (predicted > 0) {
                // At least one event has been delivered by now, so next - 1 is a valid index.
                const double latest = path.times[next - 1];
                double worst = 0.0;
                // The predicted points are the last ones of the tail; the real ones before them
                // are left out.
                for (std::size_t i = tail.size() - predicted; i < tail.size(); ++i) {
                    worst = std::max(worst,
                                     path.distanceBetween({tail[i].x, tail[i].y}, latest, shown));
                }
                overshoots.push_back(worst);
            }
            ++figures.frames;
            counted = true;
        }
        if (kept) {
            // A stroke too short for a counted frame has not begun yet, but is still delivered
            // whole for `kept`.
            if (next == 0) {
                input.begin(eventAt(0), stroke->withoutPoints());
                next = 1;
            }
            while (next < points.size()) {
                input.move(eventAt(next++));
            }
            kept->push_back(input.end());
        } else {
            input.cancel();
        }
        if (counted) {
            ++figures.strokes;
        }
    }
    figures.lag = summarise(lags);
    // Read before the move below, which leaves the vector's size unspecified.
    figures.predictedFrames = overshoots.size();
    figures.overshoot = summarise(std::move(overshoots));
    return figures;
}

}  // namespace zarn::ink::input
