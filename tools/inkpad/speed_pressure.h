#pragma once

// Pressure for a mouse, which reports none: taken from the pen's speed, so that slow strokes are
// wide and fast ones thin, as with a nib.
//
//   pressure = floor + (1 - floor) * exp(-speed / scale)
//
// with speed in window pixels per millisecond, floor 0.35 (a fast flick still leaves a line a
// third as wide) and scale 1.5 px/ms (a calm handwriting speed of about 0.5 px/ms gives 0.83;
// 3 px/ms gives 0.44). The result is smoothed over consecutive samples (each new sample counts
// 30 %) so that jitter in the event times does not make the outline ripple. The first point of a
// stroke has no speed: it gets 0.8. With the curve switched off every point gets 1.

#include <cstdint>

namespace zarn::ink::inkpad {

class speed_pressure {
public:
    static constexpr float floor = 0.35f;
    static constexpr float scale = 1.5f;      // px/ms
    static constexpr float smoothing = 0.3f;  // weight of the newest sample
    static constexpr float firstPressure = 0.8f;

    explicit speed_pressure(bool enabled = true) : _enabled(enabled) {}
    void setEnabled(bool enabled) { _enabled = enabled; }
    bool enabled() const { return _enabled; }

    // Starts a stroke at (x, y) at `timeMs` and returns its first pressure.
    float begin(float x, float y, double timeMs);
    // The pressure at the next sample. Samples at the same time as the previous one keep its
    // speed (events delivered together).
    float next(float x, float y, double timeMs);

    // The curve itself, without smoothing.
    static float pressureAtSpeed(float pixelsPerMs);

private:
    bool _enabled;
    float _x = 0.0f;
    float _y = 0.0f;
    double _time = 0.0;
    float _speed = 0.0f;
    float _pressure = firstPressure;
};

}  // namespace zarn::ink::inkpad
