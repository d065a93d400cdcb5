#pragma once

// The jitter filter: a One Euro filter (Casiez, Roussel and Vogel, CHI 2012) on the pen's
// position. It is a first-order low-pass filter whose cutoff rises with the speed:
//
//   cutoff = minCutoff + beta x speed          (Hz, speed in pixels per second)
//   alpha  = 1 / (1 + 1 / (2 pi cutoff dt))     the weight of the new sample
//
// with the speed taken from the differences of the samples themselves (not of the output, which
// would add the lag to it) through a low-pass filter of cutoff derivativeCutoff, one cutoff for
// both axes so that the filter has no preferred direction. At rest and at slow speeds the cutoff is
// low and the digitiser's jitter is smoothed away; as the pen speeds up the cutoff rises and the
// lag stays small, where jitter no longer shows against the motion.
//
// Why this filter: it is first order, so a step or a corner is followed without overshoot (the
// output never leaves the segment between its last output and the new sample), and it has one
// figure of lag that can be stated. On a straight line at a constant speed v the output follows
// the input, once the speed estimate has settled, at the distance
//
//   lag(v) = v / (2 pi (minCutoff + beta v))   <  1 / (2 pi beta)
//
// (the discrete filter's ramp lag is v x tau exactly, tau = 1 / (2 pi cutoff)). With the
// defaults, beta = 0.16 per pixel, no speed lags more than 1 / (2 pi 0.16) = 0.99 pixel; a slow
// 50 px/s lags 0.56 px, 500 px/s 0.94 px. minCutoff = 2 Hz: a pen held still settles within
// about 80 ms (the time constant at rest) and its jitter is cut to a small part. The speed is
// filtered at 20 Hz, about the bandwidth of handwriting's own motion, so that jitter does not
// open the cutoff.
//
// Lengths are in the host's units: unitsPerPixel scales beta (the defaults are per screen pixel).

#include <cstdint>

namespace zarn::ink::input {

struct filter_settings {
    bool enabled = true;
    double minCutoffHz = 2.0;
    double betaPerPixel = 0.16;  // Hz of cutoff per pixel per second of speed
    double derivativeCutoffHz = 20.0;
};

class one_euro_filter {
public:
    // Throws std::invalid_argument for cutoffs that are not finite and above 0, a beta that is
    // not finite or negative, or units per pixel that are not finite and above 0.
    explicit one_euro_filter(filter_settings settings = {}, double unitsPerPixel = 1.0);

    // Starts again at (x, y): the output is the sample itself.
    void reset(double x, double y);

    // The filtered position after a sample `dtMs` after the previous one. A dt that is not above
    // 0 (samples at the same time) moves the output to the sample, as a filter of infinite
    // cutoff would. With the filter disabled the output is the sample.
    void add(double x, double y, double dtMs);

    double x() const { return _x; }
    double y() const { return _y; }
    // The filtered speed, in units per millisecond.
    double speed() const { return _speed; }
    bool started() const { return _started; }

private:
    filter_settings _settings;
    double _betaPerUnit;
    bool _started = false;
    double _x = 0.0, _y = 0.0;        // the output
    double _rawX = 0.0, _rawY = 0.0;  // the last sample, for the speed
    double _dx = 0.0, _dy = 0.0;      // filtered velocity, units per second
    double _speed = 0.0;
};

}  // namespace zarn::ink::input
