// The predictor on exact paths, against the error bounds its header derives, and where it must
// not predict.

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <stdexcept>
#include <vector>

#include "host/input/predictor.h"

namespace zarn::ink::input {
namespace {

constexpr double step = 1000.0 / 240.0;  // ms

struct point2 {
    double x, y;
};
using path = std::function<point2(double)>;  // position at a time in ms

// The last `count` samples of `p` a step apart, the newest at `now`, and the head at `now`.
std::deque<timed_sample> samplesOf(const path& p, double now, std::size_t count) {
    std::deque<timed_sample> recent;
    for (std::size_t i = count; i-- > 0;) {
        const double t = now - static_cast<double>(i) * step;
        recent.push_back({t, p(t).x, p(t).y, 0.5f});
    }
    return recent;
}

// P3 and P4 of the header: the fit's residuals of u^3 and u^4 on n points a step apart.
double p3(double u, double n) {
    return u * u * u - u * (3.0 * n * n - 7.0) / 20.0;
}
double p4(double u, double n) {
    return u * u * u * u - u * u * (3.0 * n * n - 13.0) / 14.0 +
           3.0 * (n * n - 1.0) * (n * n - 9.0) / 560.0;
}

struct path_case {
    const char* name;
    path p;
    double jerk;          // |third derivative|, units / ms^3
    double snap;          // |fourth derivative|, units / ms^4
    double acceleration;  // |second derivative|, units / ms^2
};

// For every horizon the prediction is off by no more than the header's error terms: exactly
// for the paths whose higher derivatives vanish, to the order of the first term left out (the
// fifth derivative, a small part of the fourth's on these paths) on the circles.
TEST(predictor, errorOnSmoothPathsStaysWithinTheDerivedBound) {
    const double r = 40.0, w = 2.0 * 3.14159265358979323846 / 1000.0;  // one turn a second
    const double a = 0.004;                                            // units / ms^2
    const std::vector<path_case> cases = {
        {"line at a constant speed",
         [](double t) {
             return point2{0.3 * t, -0.1 * t};
         },
         0, 0, 0},
        {"line at a constant acceleration",
         [a](double t) {
             return point2{0.2 * t + a * t * t / 2, 0.05 * t + a * t * t / 4};
         },
         0, 0, a * std::hypot(1.0, 0.5)},
        {"circle, one turn a second",
         [r, w](double t) {
             return point2{r * std::cos(w * t), r * std::sin(w * t)};
         },
         r * w * w * w, r * w * w * w * w, r * w * w},
        {"small circle, two turns a second",
         [r, w](double t) {
             return point2{r / 4 * std::cos(2 * w * t), r / 4 * std::sin(2 * w * t)};
         },
         r / 4 * 8 * w * w * w, r / 4 * 16 * w * w * w * w, r / 4 * 4 * w * w},
    };
    for (const double k : {1.0, 0.5, 0.0}) {
        for (const std::size_t n : {std::size_t{5}, std::size_t{8}, std::size_t{12}}) {
            prediction_settings settings;
            settings.samples = settings.maxSamples = n;  // a fixed window, for the bound's n
            settings.windowPixels = 0.0;
            settings.share = 1.0;
            settings.accelerationWeight = k;
            settings.maxTurnDegrees = 180.0;  // the circles turn; the bound is what is tested
            settings.maxHorizonMs = 40.0;
            const predictor predict(settings);
            for (const path_case& c : cases) {
                const double now = 250.0;
                const auto recent = samplesOf(c.p, now, n);
                const timed_sample& head = recent.back();
                std::vector<timed_sample> out;
                const std::size_t made = predict.predict(recent, head, step, 40.0, out);
                ASSERT_GT(made, 0u) << c.name;
                EXPECT_DOUBLE_EQ(out.back().timeMs, now + 40.0) << c.name;
                const double nd = static_cast<double>(n), uh = (nd - 1.0) / 2.0;
                for (const timed_sample& s : out) {
                    const double t = s.timeMs - now, u = t / step;
                    const double bound =
                        c.jerk * step * step * step / 6.0 * std::fabs(p3(uh + u, nd) - p3(uh, nd)) +
                        c.snap * std::pow(step, 4) / 24.0 * std::fabs(p4(uh + u, nd) - p4(uh, nd)) +
                        (1.0 - k) * c.acceleration * t * t / 2.0;
                    const point2 truth = c.p(s.timeMs);
                    const double error = std::hypot(s.x - truth.x, s.y - truth.y);
                    EXPECT_LE(error, 1.05 * bound + 1e-9)
                        << c.name << ", n " << n << ", k " << k << ", " << t << " ms ahead";
                }
            }
        }
    }
}

// With the defaults: the share of the fitted velocity's motion, never the fitted acceleration's.
// On a line at a constant speed that is exactly share x v t ahead of the head, and on an
// accelerating line it stays short of the pen.
TEST(predictor, defaultsDrawAShareOfTheVelocitysMotion) {
    const predictor predict;
    const double share = predict.settings().share;
    std::vector<timed_sample> out;
    const path steady = [](double t) { return point2{3.0 + 0.4 * t, 7.0 - 0.3 * t}; };
    auto recent = samplesOf(steady, 200.0, 64);
    ASSERT_GT(predict.predict(recent, recent.back(), step, 33.0, out), 0u);
    for (const timed_sample& s : out) {
        const double t = s.timeMs - 200.0;
        EXPECT_NEAR(s.x, recent.back().x + share * 0.4 * t, 1e-9);
        EXPECT_NEAR(s.y, recent.back().y - share * 0.3 * t, 1e-9);
    }
    const path speeding = [](double t) { return point2{0.2 * t + 0.002 * t * t, 0.0}; };
    recent = samplesOf(speeding, 200.0, 64);
    out.clear();
    ASSERT_GT(predict.predict(recent, recent.back(), step, 33.0, out), 0u);
    for (const timed_sample& s : out) {
        EXPECT_GT(s.x, recent.back().x);
        EXPECT_LT(s.x, speeding(s.timeMs).x);
    }
}

// No prediction where the model has too little or is unsure; none doubling back past a stop.
TEST(predictor, withheldAtPenDownAtSlowSpeedAndAtASharpCorner) {
    const predictor predict;
    const std::size_t n = predict.settings().samples;
    std::vector<timed_sample> out;
    auto made = [&](const path& p, double now, std::size_t count) {
        out.clear();
        const auto recent = samplesOf(p, now, count);
        return predict.predict(recent, recent.back(), step, 33.0, out);
    };
    const path line = [](double t) { return point2{0.5 * t, 0.0}; };
    EXPECT_GT(made(line, 100.0, n), 0u) << "a plain line must be predicted";
    EXPECT_EQ(made(line, 100.0, n - 1), 0u) << "too few samples since pen-down";
    EXPECT_EQ(made(
                  [](double t) {
                      return point2{0.01 * t, 0.0};
                  },
                  100.0, n),
              0u)
        << "below the least speed";

    // A right-angle corner, at 0.5 units/ms along x and then along y.
    const path corner = [](double t) {
        return t < 100.0 ? point2{0.5 * t, 0.0} : point2{50.0, 0.5 * (t - 100.0)};
    };
    EXPECT_GT(made(corner, 100.0, 64), 0u) << "the corner is not in the window yet";
    for (const double after : {step, 2 * step, 3 * step, 5 * step}) {
        EXPECT_EQ(made(corner, 100.0 + after, 64), 0u) << after << " ms after the corner";
    }

    // Braking to a stop: speed 0.6 units/ms falling by 0.02 units/ms^2 stops 9 units on, 30 ms
    // ahead, within the horizon: no predicted point lies beyond the stop.
    const path braking = [](double t) { return point2{0.6 * t - 0.01 * t * t, 0.0}; };
    ASSERT_GT(made(braking, 0.0, n), 0u);
    for (const timed_sample& s : out) {
        EXPECT_LE(s.x, 9.0 + 1e-9);
        EXPECT_LE(s.timeMs, 30.0 + 1e-9);
    }

    // Below `samples` samples nothing; the default window reaches back 20 px of travel.
    EXPECT_EQ(predict.windowSize(samplesOf(line, 100.0, 64)), 1 + 10u)  // 2.08 px a step
        << "20 px of travel at 0.5 units/ms";
    EXPECT_EQ(predict.windowSize(samplesOf(
                  [](double t) {
                      return point2{5.0 * t, 0.0};
                  },
                  100.0, 64)),
              n)
        << "a fast stroke: the fewest samples";

    prediction_settings off;
    off.enabled = false;
    const auto recent = samplesOf(line, 100.0, n);
    EXPECT_EQ(predictor(off).predict(recent, recent.back(), step, 33.0, out), 0u);
}

TEST(predictor, refusesSettingsItCannotUse) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<prediction_settings> refused(8);
    refused[0].frameMs = -1.0;
    refused[1].latencyMs = nan;
    refused[2].samples = 2;
    refused[3].maxSamples = predictor::maxWindow + 1;
    refused[4].maxTurnDegrees = 181.0;
    refused[5].minSpeedPixelsPerMs = -0.1;
    refused[6].accelerationWeight = 1.5;
    refused[7].maxHorizonMs = nan;
    for (const prediction_settings& s : refused) {
        EXPECT_THROW(predictor{s}, std::invalid_argument);
    }
    EXPECT_THROW((predictor{prediction_settings{}, -1.0}), std::invalid_argument);
}

}  // namespace
}  // namespace zarn::ink::input
