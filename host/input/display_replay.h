#pragma once

// Timed strokes replayed against a simulated display, to measure what a person sees lag behind
// the pen, with and without prediction.
//
// The display refreshes every `1000 / refreshHz` ms, frame k starting at k times that from the
// file's earliest sample. Frame k is drawn at its start with the events whose timestamps are at
// or before it (each stroke's events go through a stroke_input exactly as a host would deliver
// them), and is shown one frame plus `latencyMs` later: when the next refresh puts it on the
// screen, plus whatever the host's pipeline adds. A frame counts while a stroke is under way both
// when it is drawn and when it is shown.
//
// Per frame:
// - visible lag: the distance from where the pen truly is when the frame is shown (the file's
//   samples, straight between them) to where the drawn ink ends (the tail's last point, or the
//   stroke's last point when there is no tail);
// - overshoot (with prediction, frames with predicted points): the largest distance from a
//   predicted point to the true path the tail stands for, from the latest event drawn to the
//   pen's position when shown; 0 where the prediction stays on the path or short of it.
// Everything is computed from the file and the settings alone: the same input gives the same
// figures, bit for bit.

#include <cstddef>
#include <vector>

#include "host/ink_document.h"
#include "host/input/stroke_input.h"

namespace zarn::ink::input {

struct display_settings {
    double refreshHz = 60.0;
    double latencyMs = 1000.0 / 60.0;
};

struct distance_summary {
    std::size_t count = 0;
    double median = 0.0;
    double p95 = 0.0;  // nearest rank
    double max = 0.0;
};

struct replay_figures {
    std::size_t strokes = 0;  // strokes with at least one counted frame
    std::size_t frames = 0;
    distance_summary lag;
    distance_summary overshoot;  // over frames with predicted points
    std::size_t predictedFrames = 0;
};

// The nearest-rank summary of `values` (sorted here).
distance_summary summarise(std::vector<double> values);

// How the replay hands the file's pressures to the pipeline.
enum class replay_pressure {
    device,  // each point's pressure, as a pen's
    speed,   // none: the pipeline makes it from the speed, as for a mouse
};

// Replays the strokes of a timed document (ink_document::timed; aux1 as point_time.h says)
// through a stroke_input with `settings`, whose prediction horizon is set from the display (one
// frame plus its latency). When `kept` is given, every stroke's events are delivered to the end
// and the strokes the pipeline keeps are appended to it, in the file's order. Throws
// std::invalid_argument for a document that is not timed, a refresh rate that is not finite and
// above 0 or a latency that is not finite or negative.
replay_figures replayOnDisplay(const host::ink_document& document, const display_settings& display,
                               input_settings settings,
                               replay_pressure pressure = replay_pressure::device,
                               std::vector<std::shared_ptr<host::ink_stroke>>* kept = nullptr);

}  // namespace zarn::ink::input
