#pragma once

// The predictor: where the pen will be when the frame being drawn is shown.
//
// Model: a least-squares fit of a quadratic in time to each axis of the newest samples (a fixed
// step apart, from the resampler, after the filter; how many: prediction_settings), which gives
// the velocity v and the acceleration a at the latest event (the head); the prediction t ahead is
//
//   head + s (v t + k a t^2 / 2)        (k: accelerationWeight, s: share)
//
// so the provisional tail starts where the real ink ends. Least squares over a short window
// rather than a Kalman filter: with samples a fixed step apart it is one fixed linear filter
// whose error can be stated exactly, it has no state to tune or to drift, and the jitter is
// already taken out before it.
//
// Its error on smooth paths. A quadratic is fitted exactly, so on a line at a constant
// acceleration a the prediction t ahead is off by (1 - k) |a| t^2 / 2 (nothing for k = 1, up to
// rounding; with s = 1). What the fit leaves out are the path's higher derivatives. For samples at
// u = -(n-1)/2 .. (n-1)/2 steps h from the window's middle, the least-squares residual of u^3 is
// P3(u) = u^3 - u (3n^2 - 7) / 20 and that of u^4 is P4(u) = u^4 - u^2 (3n^2 - 13) / 14 +
// 3 (n^2 - 1) (n^2 - 9) / 560 (the monic polynomials orthogonal to lower degrees on those points);
// the fitted velocity and acceleration at the head u_h are off by the residual's derivatives, and
// the path's own cubic and quartic terms go unpredicted, which together make, for k = 1 and
// s = t / h,
//
//   error(t) = -(j h^3 / 6) (P3(u_h + s) - P3(u_h)) - (q h^4 / 24) (P4(u_h + s) - P4(u_h)) + ...
//
// with j and q the path's third and fourth derivatives (exact for a quartic path); k < 1 adds
// (1 - k) a t^2 / 2. On a circle of radius r at angular speed w: |j| = r w^3, |q| = r w^4,
// |a| = r w^2.
//
// With s < 1 the prediction falls short of the model's by (1 - s) of its motion, on purpose.
//
// No prediction:
// - before `samples` samples (the start of a stroke: nothing to fit);
// - below minSpeed (a resting pen has nowhere to go, and jitter would wag the tail);
// - at a sharp turn, where the model is unsure: when the fitted direction of motion turns by more
//   than maxTurnDegrees across the window, or would over the horizon;
// - past a stop: when the fit decelerates, the prediction ends where its speed along the motion
//   reaches 0, so that the tail never doubles back over the real ink.
// The horizon is measured from the head and capped at maxHorizonMs.

#include <cstddef>
#include <deque>
#include <vector>

#include "host/input/resampler.h"

namespace zarn::ink::input {

struct prediction_settings {
    bool enabled = true;
    // The display's refresh period and the host's latency from drawing a frame to showing it,
    // beyond that one frame (compositor, display): together the default horizon.
    double frameMs = 1000.0 / 60.0;
    double latencyMs = 1000.0 / 60.0;
    double maxHorizonMs = 50.0;
    // The fit's window: the samples back to where the pen was windowPixels of travel ago, at least
    // `samples` (before a stroke has that many there is no prediction) and at most maxSamples
    // (200 ms at 240 Hz). A window of a length of path rather than of time: the position's jitter
    // and rounding (a mouse moves in whole pixels) spoil a velocity in proportion to the path it
    // is measured over, and a curve bends the fit in proportion to the same; 20 px keeps a slow
    // hand's speed from being measured over two rounded events, and a fast flick's from reaching
    // back around its last turn. windowPixels 0: always `samples`.
    std::size_t samples = 4;
    std::size_t maxSamples = 48;
    double windowPixels = 20.0;
    double maxTurnDegrees = 60.0;  // across the window, and over the horizon
    double minSpeedPixelsPerMs = 0.05;
    // How much of the fitted acceleration the prediction follows: 1 extrapolates the quadratic,
    // 0 the velocity alone. On real handwriting the acceleration fitted over so short a window is
    // mostly noise, and following it lengthens the overshoot more than it shortens the lag
    // (docs/input.md has the figures); it is still fitted, for the stop and the turns.
    double accelerationWeight = 0.0;
    // The share of the modelled motion that is drawn: less than all of it, since ink drawn where
    // the pen does not go is worse than ink a little short of it.
    double share = 0.8;
};

class predictor {
public:
    static constexpr std::size_t maxWindow = 64;

    // Throws std::invalid_argument for times that are not finite or negative, fewer than 3
    // samples (a quadratic needs three), a largest window below `samples` or above maxWindow, a
    // window length that is not finite or negative, a turn outside 0 to 180 degrees, a least
    // speed that is not finite or negative, an acceleration weight or share outside 0 to 1, or
    // units per pixel that are not finite and above 0.
    explicit predictor(prediction_settings settings = {}, double unitsPerPixel = 1.0);

    const prediction_settings& settings() const { return _settings; }

    // Appends to `out` the predicted samples after `head` up to `horizonMs` beyond it, one a
    // `stepMs` apart and one at the end, with the head's pressure; returns how many. `recent`
    // holds the last samples, oldest first, `stepMs` apart, the newest at or before the head.
    std::size_t predict(const std::deque<timed_sample>& recent, const timed_sample& head,
                        double stepMs, double horizonMs, std::vector<timed_sample>& out) const;

    // How many of the newest samples the fit takes.
    std::size_t windowSize(const std::deque<timed_sample>& recent) const;

private:
    prediction_settings _settings;
    double _minSpeed;  // units per millisecond
    double _window;    // units
    double _cosTurn;
};

}  // namespace zarn::ink::input
