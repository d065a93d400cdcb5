#pragma once

// The input pipeline between a host's pointer events and the renderer: events in; the stroke's
// real points, and a provisional predicted tail, out.
//
//   event -> pressure (the device's, or the mouse's speed: speed_pressure)
//         -> resampler (a steady 240 Hz clock; bursts merged, pauses held)
//         -> jitter filter (One Euro: one_euro_filter.h)
//         -> real point: the pressure mapping's factor, the start taper, time and device pressure
//            in aux1 and aux2 (point_time.h); appended to the live stroke
//   frame -> tail: the last real point, the head (the filtered latest event, not a real point
//            until the next sample or the end) and the predicted points (predictor.h)
//   end   -> the head as the last real point, the end taper: the kept stroke.
//
// The kept stroke holds real points only: the tail is a separate list that each frame replaces
// (draw it as a second live stroke: live_ink.h does). Points closer than minSpacing to the
// previous one are left out, in the stroke and in the tail (a resting pen would otherwise pile up
// points, each a dot in the tessellation); at the end the stroke's last point is the head, so the
// ink ends where the pen lifted.
//
// Usage:
//   1. begin(event, stroke) at pen-down, with the host's stroke (id, colour, highlighter set,
//      no points): it gets the mapping's width and the first point.
//   2. move(event) for every event while the pen is down, with its own timestamp (coalesced
//      events each with theirs).
//   3. Once a frame, tail(now): the points to draw after the stroke's last point for a frame
//      drawn at `now` (the clock of the events' timestamps) and shown a frame plus the stated
//      latency later.
//   4. end() (or end(event) with the release's position) at pen-up: the finished stroke, its end
//      tapered; the tail is empty from then on. cancel() drops the stroke instead.
// Settings are taken at begin: setSettings between strokes (a new tool, zoom, a toggle).
// Calls out of order (move before begin, end twice) are ignored.

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "host/ink_stroke.h"
#include "host/input/one_euro_filter.h"
#include "host/input/predictor.h"
#include "host/input/pressure_mapping.h"
#include "host/input/resampler.h"
#include "host/input/speed_pressure.h"
#include "host/input/taper.h"
#include "ink_renderer/ink_renderer.h"

namespace zarn::ink::input {

// One pointer event: its timestamp in milliseconds, its position in the stroke's coordinates, and
// the device's pressure 0 to 1, or none (negative or not a number: a mouse, whose pressure is then
// made from its speed).
struct input_event {
    double timeMs = 0.0;
    float x = 0.0f;
    float y = 0.0f;
    float pressure = -1.0f;
};

struct input_settings {
    pressure_settings pressure;
    filter_settings filter;
    resample_settings resampling;
    prediction_settings prediction;
    taper_settings taper;
    // How many of the stroke's units one screen pixel spans (1 for a pad at zoom 1; 1 / zoom when
    // zoomed in): the filter, the least speed, the spacing and the tapers are stated in pixels.
    double unitsPerPixel = 1.0;
    float minSpacingPixels = 0.5f;
};

class stroke_input {
public:
    // Throws std::invalid_argument for settings any part refuses (each part's header says which).
    explicit stroke_input(input_settings settings = {});
    void setSettings(input_settings settings);
    const input_settings& settings() const { return _settings; }

    bool drawing() const { return _stroke != nullptr; }
    const std::shared_ptr<host::ink_stroke>& stroke() const { return _stroke; }

    // Starts a stroke; a stroke still under way is ended first (as by end()). Throws
    // std::invalid_argument, changing nothing, for an empty stroke pointer or a position that is
    // not finite.
    void begin(const input_event& event, std::shared_ptr<host::ink_stroke> stroke);
    // An event whose position is not finite is ignored; a time that is not finite or earlier than
    // the one before counts as the one before.
    void move(const input_event& event);

    // The provisional tail for a frame drawn at `nowMs` (not a number: at the latest event's
    // time): empty, or the stroke's last point followed by the head and the predicted points.
    const std::vector<ink_point>& tail(double nowMs);
    // How many points at the tail's end are predicted (the rest are real data).
    std::size_t predictedCount() const { return _predicted; }

    std::shared_ptr<host::ink_stroke> end();
    std::shared_ptr<host::ink_stroke> end(const input_event& event);
    void cancel();

private:
    void take(const input_event& event);
    void addSample(const timed_sample& sample);
    timed_sample headSample() const;
    double minSpacing() const { return _settings.minSpacingPixels * _settings.unitsPerPixel; }
    ink_point pointOf(const timed_sample& filtered, double distance) const;

    input_settings _settings;
    // Made from _settings at begin.
    pressure_mapping _mapping;
    one_euro_filter _filter;
    resampler _resampler;
    predictor _predictor;
    speed_pressure _speed;

    std::shared_ptr<host::ink_stroke> _stroke;
    double _startMs = 0.0;
    std::vector<timed_sample> _samples;  // scratch: the resampler's output
    std::deque<timed_sample> _recent;    // the filtered samples the predictor fits
    timed_sample _lastFiltered;          // the newest filtered sample
    ink_point _lastPoint{};              // the stroke's last point
    double _length = 0.0;                // arc length of the real points so far
    double _lastStep = 0.0;              // from the point before the last to the last
    std::vector<ink_point> _tail;
    std::vector<timed_sample> _predictedSamples;
    std::size_t _predicted = 0;
};

}  // namespace zarn::ink::input
