#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/input/pressure_mapping.h"
#include "host/input/speed_pressure.h"

namespace zarn::ink::input {
namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

struct curve_case {
    const char* name;
    pressure_curve curve;
    float pressure;
    float shaped;
};

TEST(pressure_curve, shapesPressureAsDocumented) {
    // The first point lies above pressure 0 on purpose, so that the table can ask for a pressure
    // before it. Between points the curve is a straight line: 0.4 is halfway from 0.2 to 0.6, so
    // it gives half of 0.8, which is 0.4. Before 0.2 the first value holds; carrying the line on
    // to 0.1 would give -0.2.
    const pressure_curve own = pressure_curve::through({{0.2f, 0.0f}, {0.6f, 0.8f}, {1.0f, 1.0f}});
    // The soft figures follow 1 - (1 - p)^2, so 0.25 gives 1 - 0.5625 = 0.4375, and the firm ones
    // p^2, so 0.25 gives 0.0625.
    const std::vector<curve_case> cases = {
        {"linear 0", pressure_curve::linear(), 0.0f, 0.0f},
        {"linear 0.3", pressure_curve::linear(), 0.3f, 0.3f},
        {"linear 1", pressure_curve::linear(), 1.0f, 1.0f},
        {"soft 0.25", pressure_curve::soft(), 0.25f, 0.4375f},
        {"soft 0.5", pressure_curve::soft(), 0.5f, 0.75f},
        {"soft 1", pressure_curve::soft(), 1.0f, 1.0f},
        {"firm 0.25", pressure_curve::firm(), 0.25f, 0.0625f},
        {"firm 0.5", pressure_curve::firm(), 0.5f, 0.25f},
        {"firm 1", pressure_curve::firm(), 1.0f, 1.0f},
        {"own, before its first point", own, 0.1f, 0.0f},
        {"own, on a point", own, 0.6f, 0.8f},
        {"own, between points", own, 0.4f, 0.4f},
        {"own, between the last two", own, 0.8f, 0.9f},
        {"below 0 counts as 0", pressure_curve::soft(), -3.0f, 0.0f},
        {"above 1 counts as 1", pressure_curve::firm(), 7.0f, 1.0f},
        {"not a number counts as 0", pressure_curve::linear(), nan, 0.0f},
        {"infinity counts as 1", own, inf, 1.0f},
    };
    for (const curve_case& c : cases) {
        EXPECT_NEAR(c.curve(c.pressure), c.shaped, 1e-6f) << c.name;
    }
}

TEST(pressure_curve, namedCurvesAndRefusedPoints) {
    EXPECT_EQ(pressure_curve::named("linear").what(), pressure_curve::kind::linear);
    EXPECT_EQ(pressure_curve::named("soft").what(), pressure_curve::kind::soft);
    EXPECT_EQ(pressure_curve::named("firm").what(), pressure_curve::kind::firm);
    EXPECT_THROW(pressure_curve::named("hard"), std::invalid_argument);

    // Every row breaks one rule: at least two points, finite coordinates within 0 to 1, pressures
    // strictly rising, shaped values not falling. A repeated pressure is refused because 0.5 would
    // have two answers, 0.4 and 0.6.
    const std::vector<std::pair<const char*, std::vector<curve_point>>> refused = {
        {"no point", {}},
        {"one point", {{0.5f, 0.5f}}},
        {"pressure above 1", {{0.0f, 0.0f}, {1.5f, 1.0f}}},
        {"shaped below 0", {{0.0f, -0.1f}, {1.0f, 1.0f}}},
        {"not a number", {{0.0f, 0.0f}, {nan, 1.0f}}},
        {"pressures repeated", {{0.0f, 0.0f}, {0.5f, 0.4f}, {0.5f, 0.6f}, {1.0f, 1.0f}}},
        {"pressures falling", {{0.5f, 0.0f}, {0.2f, 1.0f}}},
        {"shaped falling", {{0.0f, 0.5f}, {1.0f, 0.4f}}},
    };
    for (const auto& [name, points] : refused) {
        EXPECT_THROW(pressure_curve::through(points), std::invalid_argument) << name;
    }
    // A flat stretch is a curve (a range of pressures draws one width).
    EXPECT_NO_THROW(pressure_curve::through({{0.0f, 0.3f}, {0.5f, 0.3f}, {1.0f, 1.0f}}));
}

struct mapping_case {
    const char* name;
    pressure_settings settings;
};

// The figures every mapping promises: the mean draws the nominal width, the ends span the range
// from the library's floor up, and no factor ever falls below the floor.
TEST(pressure_mapping, meanDrawsTheNominalWidthAndTheEndsSpanTheRange) {
    // The last three rows sit on the limits of the settings, which are allowed: a range of 1 and a
    // mean of 0 or 1. With the mean at 0 and a range of 3, the nominal 2 is the thinnest half
    // width and a full press gives 6; with the mean at 1, 2 is the widest.
    const std::vector<mapping_case> cases = {
        {"defaults", {}},
        {"wide soft pen", {12.0f, 4.0f, 0.3f, pressure_curve::soft()}},
        {"thin firm pen", {0.05f, 2.0f, 0.7f, pressure_curve::firm()}},
        {"own curve", {3.0f, 5.0f, 0.5f, pressure_curve::through({{0.1f, 0.0f}, {0.9f, 1.0f}})}},
        {"no range", {2.0f, 1.0f, 0.5f, pressure_curve::linear()}},
        {"mean at 0", {2.0f, 3.0f, 0.0f, pressure_curve::linear()}},
        {"mean at 1", {2.0f, 3.0f, 1.0f, pressure_curve::linear()}},
    };
    for (const mapping_case& c : cases) {
        const pressure_mapping m(c.settings);
        const float nominal = c.settings.nominalWidth;
        EXPECT_NEAR(m.halfWidth(c.settings.meanPressure), nominal, nominal * 1e-6f) << c.name;
        EXPECT_EQ(m.factor(0.0f), narrowestFactor) << c.name;
        EXPECT_NEAR(m.factor(1.0f), narrowestFactor * c.settings.range, 1e-5f) << c.name;
        EXPECT_NEAR(m.halfWidth(1.0f) / m.halfWidth(0.0f), c.settings.range, 1e-5f) << c.name;
        // A mapping answers a pressure that is not a number with its mean's factor, hence the
        // nominal width, whereas a bare curve counts it as 0.
        EXPECT_EQ(m.factor(nan), m.factor(c.settings.meanPressure)) << c.name;
        EXPECT_EQ(m.factor(-1.0f), m.factor(0.0f)) << c.name;
        EXPECT_EQ(m.factor(2.0f), m.factor(1.0f)) << c.name;
        float previous = 0.0f;
        for (int i = 0; i <= 100; ++i) {
            const float f = m.factor(static_cast<float>(i) / 100.0f);
            EXPECT_GE(f, narrowestFactor) << c.name << " at " << i;
            // Equal neighbours must pass: a range of 1 has one factor throughout, and the row with
            // its own curve is flat below 0.1 and above 0.9.
            EXPECT_GE(f, previous) << c.name << ": a harder press drew thinner at " << i;
            previous = f;
        }
    }
}

TEST(pressure_mapping, refusesSettingsItCannotDraw) {
    const std::vector<std::pair<const char*, pressure_settings>> refused = {
        {"width 0", {0.0f, 3.0f, 0.5f, {}}},
        {"negative width", {-1.0f, 3.0f, 0.5f, {}}},
        {"infinite width", {inf, 3.0f, 0.5f, {}}},
        {"width not a number", {nan, 3.0f, 0.5f, {}}},
        {"range below 1", {1.0f, 0.5f, 0.5f, {}}},
        {"range too large", {1.0f, pressure_mapping::maxRange * 2.0f, 0.5f, {}}},
        {"range not a number", {1.0f, nan, 0.5f, {}}},
        {"mean below 0", {1.0f, 3.0f, -0.1f, {}}},
        {"mean above 1", {1.0f, 3.0f, 1.1f, {}}},
        {"mean not a number", {1.0f, 3.0f, nan, {}}},
    };
    for (const auto& [name, settings] : refused) {
        // The braces matter: with parentheses the statement would declare a variable named
        // settings instead of building a mapping from the row.
        EXPECT_THROW(pressure_mapping{settings}, std::invalid_argument) << name;
    }
}

TEST(speed_pressure, slowIsHeavyFastIsLightAndTheEventRateDoesNotMatter) {
    EXPECT_EQ(speed_pressure::pressureAtSpeed(0.0f), 1.0f);
    EXPECT_EQ(speed_pressure::pressureAtSpeed(nan), 1.0f);
    // These three figures fit exp(-v / 1.5) with v in px/ms: a speed of 3 gives exp(-2) = 0.1353.
    EXPECT_NEAR(speed_pressure::pressureAtSpeed(0.5f), 0.7165f, 1e-4f);
    EXPECT_NEAR(speed_pressure::pressureAtSpeed(1.0f), 0.5134f, 1e-4f);
    EXPECT_NEAR(speed_pressure::pressureAtSpeed(3.0f), 0.1353f, 1e-4f);

    // The same motion, 2 px/ms for 100 ms, sampled at 1000 and at 60 events a second, ends at
    // the same pressure: the smoothing runs over time, not over events.
    auto run = [](double stepMs) {
        speed_pressure s;
        float p = s.begin(0.0f, 0.0f, 0.0);
        EXPECT_EQ(p, speed_pressure::defaultStartPressure);
        // The small allowance keeps the last event: six steps of 100/6 ms can add up to a hair
        // over 100, and losing one would end the slow run near 83 ms.
        for (double t = stepMs; t <= 100.0 + 1e-9; t += stepMs) {
            p = s.next(static_cast<float>(2.0 * t), 0.0f, t);
        }
        return p;
    };
    const float fast = run(1.0), slow = run(100.0 / 6.0);
    const float steady = speed_pressure::pressureAtSpeed(2.0f);
    // After 100 ms (four time constants) 1.8 % of the start's distance from the curve is left.
    const float left = std::exp(-4.0f) * (speed_pressure::defaultStartPressure - steady);
    // The speed is 2 px/ms at every event, so each step only shrinks the distance to the steady
    // pressure by exp(-dt / 25). Those factors multiply to exp(-4) over 100 ms, whether there are
    // 100 steps or 6.
    EXPECT_NEAR(fast, steady + left, 1e-4f);
    EXPECT_NEAR(slow, steady + left, 1e-4f);

    // Events delivered together keep the pressure, and their distance is not lost.
    speed_pressure s;
    s.begin(0.0f, 0.0f, 0.0);
    const float first = s.next(10.0f, 0.0f, 10.0);
    EXPECT_EQ(s.next(20.0f, 0.0f, 10.0), first);
    speed_pressure t;
    t.begin(0.0f, 0.0f, 0.0);
    t.next(10.0f, 0.0f, 10.0);
    // The run s had an extra event at 20 px with no time passed. If that event had moved the
    // remembered position, the last speed would be 10 px in 10 ms; measured from the event at 10
    // px it is 20 px in 10 ms, the same as for t.
    EXPECT_EQ(s.next(30.0f, 0.0f, 20.0), t.next(30.0f, 0.0f, 20.0));

    EXPECT_THROW(speed_pressure{1.5f}, std::invalid_argument);
    EXPECT_THROW(speed_pressure{nan}, std::invalid_argument);
}

}  // namespace
}  // namespace zarn::ink::input
