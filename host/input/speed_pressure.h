#pragma once

// Pressure for a mouse, which reports none: made from the pointer's speed, so that slow strokes
// are wide and fast ones thin, as with a nib. The result is a device pressure (0 to 1) for
// pressure_mapping (host/input/pressure_mapping.h), which puts it onto the library's factors.
//
//   pressure = exp(-speed / scale)
//
// with speed in the host's units (pixels) per millisecond and scale 1.5 px/ms: standing still
// gives 1, a calm handwriting speed of 0.5 px/ms 0.72, 1 px/ms 0.51 (about the mapping's default
// mean pressure, so the nominal width is drawn near 1 px/ms), a flick of 3 px/ms 0.14. The
// pressure follows the curve with a time constant of 25 ms (an exponential moving average over
// time, not over events), so that jittery event times do not make the outline ripple and a fast
// mouse (1000 events a second) and a slow one (60) give the same ink. The first point of a stroke
// has no speed: it gets the start pressure (by default the mapping's mean, the nominal width).

namespace zarn::ink::input {

class speed_pressure {
public:
    static constexpr float scale = 1.5f;          // px/ms
    static constexpr double timeConstant = 25.0;  // ms
    static constexpr float defaultStartPressure = 0.5f;

    // Throws std::invalid_argument for a start pressure that is not finite or outside 0 to 1.
    explicit speed_pressure(float startPressure = defaultStartPressure);

    // Starts a stroke at (x, y) at `timeMs` and returns its first pressure.
    float begin(float x, float y, double timeMs);
    // The pressure at the next sample. A sample no later than the one before (events delivered
    // together) keeps the pressure; its distance counts towards the next sample's speed.
    float next(float x, float y, double timeMs);

    // The curve itself, without the smoothing: 1 for a speed that is 0, negative or not a number.
    static float pressureAtSpeed(float pixelsPerMs);

private:
    float _startPressure;
    float _x = 0.0f;
    float _y = 0.0f;
    double _time = 0.0;
    float _pressure = defaultStartPressure;
};

}  // namespace zarn::ink::input
