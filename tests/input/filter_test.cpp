// The jitter filter against the figures its header states: the lag on a line at a constant
// speed, no overshoot on a line or a step, and the settling after a step.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "host/input/one_euro_filter.h"

namespace zarn::ink::input {
namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double step = 1000.0 / 240.0;  // ms, the resampler's default

struct line_case {
    const char* name;
    double speed;   // px/s
    double dx, dy;  // direction (unit)
    double unitsPerPixel;
};

// On a line at a constant speed the output trails the input along the line by
// v / (2 pi (minCutoff + beta v)), once the speed estimate has settled, and never leaves it or
// passes it.
TEST(one_euro_filter, lagOnALineAtAConstantSpeedIsTheStatedOne) {
    const double s = std::sqrt(0.5);
    const std::vector<line_case> cases = {
        {"slow, along x", 50.0, 1.0, 0.0, 1.0},
        {"handwriting, diagonal", 300.0, s, s, 1.0},
        {"fast, along -y", 1500.0, 0.0, -1.0, 1.0},
        {"handwriting in units of a quarter pixel", 300.0, s, -s, 0.25},
    };
    const filter_settings settings;
    for (const line_case& c : cases) {
        one_euro_filter f(settings, c.unitsPerPixel);
        const double unitsPerMs = c.speed * c.unitsPerPixel / 1000.0;
        f.reset(0.0, 0.0);
        double worstAhead = -1.0, worstAside = 0.0;
        double along = 0.0;
        for (int k = 1; k <= 240; ++k) {  // one second
            const double d = unitsPerMs * step * k;
            f.add(d * c.dx, d * c.dy, step);
            along = f.x() * c.dx + f.y() * c.dy;
            worstAhead = std::max(worstAhead, along - d);
            worstAside = std::max(worstAside, std::fabs(f.x() * c.dy - f.y() * c.dx));
            if (k == 240) {
                const double lagPixels = (d - along) / c.unitsPerPixel;
                const double stated =
                    c.speed / (2.0 * pi * (settings.minCutoffHz + settings.betaPerPixel * c.speed));
                EXPECT_NEAR(lagPixels, stated, 1e-6 * stated) << c.name;
                EXPECT_LT(lagPixels, 1.0 / (2.0 * pi * settings.betaPerPixel)) << c.name;
                EXPECT_NEAR(f.speed(), unitsPerMs, 1e-9 * unitsPerMs) << c.name;
            }
        }
        EXPECT_LE(worstAhead, 0.0) << c.name << ": the output passed the pen";
        EXPECT_LT(worstAside, 1e-9) << c.name << ": the output left the line";
    }
}

// After a step the output moves towards the new position without passing it, and the distance
// left shrinks at least as fast as at the least cutoff: by (1 - alpha(minCutoff)) a sample.
TEST(one_euro_filter, stepIsFollowedWithoutOvershoot) {
    const filter_settings settings;
    for (const double size : {0.5, 10.0, 400.0}) {
        one_euro_filter f(settings);
        f.reset(0.0, 0.0);
        for (int k = 0; k < 10; ++k) {
            f.add(0.0, 0.0, step);
        }
        const double tau = 1.0 / (2.0 * pi * settings.minCutoffHz);
        const double slowest = 1.0 / (1.0 + tau / (step / 1000.0));
        double left = size, previous = 0.0;
        for (int k = 1; k <= 120; ++k) {  // half a second
            f.add(size, 0.0, step);
            left *= 1.0 - slowest;
            EXPECT_LE(f.x(), size) << size << " at sample " << k;
            EXPECT_GE(f.x(), previous) << size << " at sample " << k;
            EXPECT_LE(size - f.x(), left * (1.0 + 1e-12)) << size << " at sample " << k;
            EXPECT_EQ(f.y(), 0.0);
            previous = f.x();
        }
    }
}

TEST(one_euro_filter, offItPassesSamplesThroughAndItRefusesBadSettings) {
    filter_settings off;
    off.enabled = false;
    one_euro_filter f(off);
    f.add(3.0, 4.0, step);  // the first sample starts it
    f.add(7.0, -1.0, step);
    EXPECT_EQ(f.x(), 7.0);
    EXPECT_EQ(f.y(), -1.0);

    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<filter_settings> refused = {
        {true, 0.0, 0.16, 20.0}, {true, nan, 0.16, 20.0}, {true, 2.0, -1.0, 20.0},
        {true, 2.0, nan, 20.0},  {true, 2.0, 0.16, 0.0},
    };
    for (const filter_settings& s : refused) {
        EXPECT_THROW(one_euro_filter{s}, std::invalid_argument);
    }
    EXPECT_THROW((one_euro_filter{filter_settings{}, 0.0}), std::invalid_argument);
}

}  // namespace
}  // namespace zarn::ink::input
