#pragma once

// Per-frame timings: how long each frame took to make and present, and how long input waited
// until the frame that showed it was presented.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace zarn::ink::inkpad {

struct summary {
    std::size_t count = 0;
    double median = 0.0;
    double p99 = 0.0;  // the nearest-rank 99th percentile
    double max = 0.0;
};

// Nothing but zeros for no samples.
summary summarize(std::vector<double> samples);

class frame_stats {
public:
    // `kind` names what the frame did ("drawing" while a stroke is under the pen, "pan",
    // "edit" for an erase, undo or move redrawn in part, "whole", ...): the report gives each
    // kind its own line.
    void addFrame(double milliseconds, const std::string& kind);
    // `drawing`: the input arrived while a stroke was under the pen.
    void addLatency(double milliseconds, bool drawing);

    // The last frame's time and the last latency, for the status line.
    double lastFrame() const { return _frames.empty() ? 0.0 : _frames.back(); }
    double lastLatency() const { return _latency.empty() ? 0.0 : _latency.back(); }

    // "frame time ms: median M, p99 P, max X over N", the same for each kind of frame
    // ("frame time (pan) ms: ..."), and for input-to-present latency, all of it and while
    // drawing.
    std::string report() const;

private:
    std::vector<double> _frames;
    std::map<std::string, std::vector<double>> _byKind;
    std::vector<double> _latency;
    std::vector<double> _drawingLatency;
};

}  // namespace zarn::ink::inkpad
