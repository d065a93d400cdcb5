#pragma once

// Resampling of uneven input events onto a steady clock. Devices report at their own rates
// (mice 125 to 1000 Hz, pens 133 to 240 Hz, touch 60 to 120 Hz), browsers and window systems
// deliver them in bursts with repeated timestamps, and some send nothing while the pen rests. The
// filter and the predictor want samples a fixed step apart, so events are turned into samples at
// the times start + k x step by straight-line interpolation between the events around each:
//
// - an event at the same time as the one before (a burst) replaces it: the later position wins;
//   an event earlier than the one before counts as at the same time;
// - a gap longer than maxGapMs (no events while the pen rested, then motion) is taken as the pen
//   held still until one step before the new event, so that a pause is not smeared into a slow
//   glide; of a long rest only the last restSamples samples are given out;
// - samples lie at or before the latest event, never beyond it: the head, from the last sample to
//   the latest event, is not a sample yet.
//
// The default step is 1/240 s: fine enough that a fast 2 px/ms stroke gets a sample every
// 8 pixels, which the smoothed tessellation turns into a curve, and the rate of the fastest pens,
// so that no event's detail is lost to it.

#include <cstdint>
#include <vector>

namespace zarn::ink::input {

struct resample_settings {
    double stepMs = 1000.0 / 240.0;
    double maxGapMs = 50.0;
};

// One input sample: time in milliseconds, position in the host's units, device pressure 0 to 1.
struct timed_sample {
    double timeMs = 0.0;
    double x = 0.0;
    double y = 0.0;
    float pressure = 0.0f;
};

class resampler {
public:
    static constexpr std::uint64_t restSamples = 64;
    static constexpr double maxGapSteps = 1e6;

    // Throws std::invalid_argument for a step that is not finite and above 0 or a longest gap
    // that is not finite, shorter than a step or longer than maxGapSteps steps.
    explicit resampler(resample_settings settings = {});

    const resample_settings& settings() const { return _settings; }

    // Starts at `first`, which is the first sample.
    void begin(const timed_sample& first, std::vector<timed_sample>& out);
    // Appends to `out` the samples up to the event's time (none when it comes within the same
    // step), at most restSamples + (maxGapMs / stepMs) + 1 of them. Times that are not finite
    // count as the previous event's.
    void add(timed_sample event, std::vector<timed_sample>& out);

    // The latest event, with its time as taken (never before the previous one).
    const timed_sample& latest() const { return _latest; }
    // Time of the last sample given out.
    double lastSampleTime() const { return _next - _settings.stepMs; }

private:
    resample_settings _settings;
    timed_sample _previous;  // the event before the latest
    timed_sample _latest;
    double _next = 0.0;  // time of the next sample to give out
    std::uint64_t _index = 0;
    double _start = 0.0;
};

}  // namespace zarn::ink::input
