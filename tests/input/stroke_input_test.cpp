// The pipeline as a host drives it: resampling of uneven events, time per point, tapers, the
// provisional tail, and a kept stroke without predicted points.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "host/input/point_time.h"
#include "host/input/resampler.h"
#include "host/input/stroke_input.h"
#include "host/input/taper.h"

namespace zarn::ink::input {
namespace {

constexpr double step = 1000.0 / 240.0;

struct resample_case {
    const char* name;
    std::vector<timed_sample> events;  // the first begins
    std::vector<timed_sample> samples;
};

// Samples lie a step apart from the first event, straight between events; bursts keep the later
// position; a long gap is a rest until one step before the next event.
TEST(resampler, turnsUnevenEventsIntoSamplesAStepApart) {
    const double h = step;
    const std::vector<resample_case> cases = {
        {"events on the steps",
         {{0, 0, 0, 1}, {h, 2, 0, 1}, {2 * h, 4, 2, 0}},
         {{0, 0, 0, 1}, {h, 2, 0, 1}, {2 * h, 4, 2, 0}}},
        {"sparse events",
         {{0, 0, 0, 0}, {3 * h, 6, 3, 0.6f}},
         {{0, 0, 0, 0}, {h, 2, 1, 0.2f}, {2 * h, 4, 2, 0.4f}, {3 * h, 6, 3, 0.6f}}},
        {"a burst at one time",
         {{0, 0, 0, 1}, {h, 1, 0, 1}, {h, 3, 0, 1}, {2 * h, 5, 0, 1}},
         {{0, 0, 0, 1}, {h, 1, 0, 1}, {2 * h, 5, 0, 1}}},
        {"a time going back counts as the one before",
         {{0, 0, 0, 1}, {h / 2, 1, 0, 1}, {h / 4, 2, 0, 1}, {h, 4, 0, 1}},
         {{0, 0, 0, 1}, {h, 4, 0, 1}}},
        {"a pause without events",
         {{0, 0, 0, 1}, {h, 1, 0, 1}, {h + 100.0, 2, 0, 1}},
         // held at x = 1 until one step before the event at 100 + h
         [&] {
             std::vector<timed_sample> s = {{0, 0, 0, 1}, {h, 1, 0, 1}};
             for (int k = 2; k * h <= h + 100.0; ++k) {
                 const double t = k * h;
                 const double f = t <= 100.0 ? 0.0 : (t - 100.0) / h;
                 s.push_back({t, 1 + f, 0, 1});
             }
             return s;
         }()},
    };
    // A pause of an hour gives a bounded number of samples, ending at the event.
    resampler r;
    std::vector<timed_sample> out;
    r.begin({0, 0, 0, 1}, out);
    r.add({3.6e6, 5, 0, 1}, out);
    EXPECT_LE(out.size(), 1 + resampler::restSamples + 1);
    EXPECT_NEAR(out.back().timeMs, 3.6e6, step);
    EXPECT_THROW(resampler({1.0, 0.5}), std::invalid_argument);
    EXPECT_THROW(resampler({1.0, 1e7}), std::invalid_argument);
    EXPECT_THROW(resampler({0.0, 50.0}), std::invalid_argument);

    for (const resample_case& c : cases) {
        resampler r;
        std::vector<timed_sample> out;
        r.begin(c.events.front(), out);
        for (std::size_t i = 1; i < c.events.size(); ++i) {
            r.add(c.events[i], out);
        }
        ASSERT_EQ(out.size(), c.samples.size()) << c.name;
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_NEAR(out[i].timeMs, c.samples[i].timeMs, 1e-9) << c.name << " sample " << i;
            EXPECT_NEAR(out[i].x, c.samples[i].x, 1e-9) << c.name << " sample " << i;
            EXPECT_NEAR(out[i].y, c.samples[i].y, 1e-9) << c.name << " sample " << i;
            EXPECT_NEAR(out[i].pressure, c.samples[i].pressure, 1e-6) << c.name << " sample " << i;
        }
    }
}

// A pen moving right at `speed` px/ms with pressure 0.5, one event every `every` ms.
std::vector<input_event> lineEvents(double speed, double every, double durationMs,
                                    float pressure = 0.5f) {
    std::vector<input_event> events;
    for (double t = 0.0; t <= durationMs + 1e-9; t += every) {
        events.push_back({1000.0 + t, static_cast<float>(10.0 + speed * t), 20.0f, pressure});
    }
    return events;
}

// Drives a stroke through the pipeline; with `framesMs` above 0 the tail is asked for as a host
// asks each frame. Returns the kept stroke.
std::shared_ptr<host::ink_stroke> drive(stroke_input& input, const std::vector<input_event>& events,
                                        double framesMs, std::size_t* predictedFrames = nullptr) {
    input.begin(events.front(), std::make_shared<host::ink_stroke>(7));
    double nextFrame = events.front().timeMs + framesMs;
    for (std::size_t i = 1; i < events.size(); ++i) {
        while (framesMs > 0.0 && nextFrame <= events[i].timeMs) {
            input.tail(nextFrame);
            if (predictedFrames && input.predictedCount() > 0) {
                ++*predictedFrames;
            }
            nextFrame += framesMs;
        }
        input.move(events[i]);
    }
    return input.end();
}

// The kept stroke is the same, point for point and bit for bit, whether or not frames asked
// for predicted tails while it was drawn: no predicted point ever enters it, and after pen-up
// there is no tail.
TEST(stroke_input, penUpLeavesNoPredictedPointInTheKeptStroke) {
    struct case_ {
        const char* name;
        std::vector<input_event> events;
    };
    std::vector<input_event> curve;
    for (double t = 0.0; t <= 400.0; t += 7.0) {
        curve.push_back({t, static_cast<float>(100.0 + 60.0 * std::cos(t / 90.0)),
                         static_cast<float>(100.0 + 60.0 * std::sin(t / 90.0)), -1.0f});
    }
    const std::vector<case_> cases = {
        {"line, pen at 120 Hz", lineEvents(0.8, 1000.0 / 120.0, 300.0)},
        {"arc, mouse at 7 ms", curve},
    };
    for (const case_& c : cases) {
        input_settings settings;
        stroke_input predicted(settings);
        std::size_t predictedFrames = 0;
        const auto withTails = drive(predicted, c.events, 1000.0 / 60.0, &predictedFrames);
        EXPECT_GT(predictedFrames, 3u) << c.name << ": the frames must have had predictions";
        EXPECT_TRUE(predicted.tail(1e9).empty()) << c.name;
        EXPECT_FALSE(predicted.drawing());

        settings.prediction.enabled = false;
        stroke_input plain(settings);
        const auto without = drive(plain, c.events, 0.0);
        const auto& a = withTails->points()->points();
        const auto& b = without->points()->points();
        ASSERT_EQ(a.size(), b.size()) << c.name;
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(0, std::memcmp(&a[i], &b[i], sizeof(ink_point))) << c.name << " point " << i;
        }
        // It ends on the last event's head, not beyond: no point lies past the pen's last place.
        const input_event& last = c.events.back();
        const double lastTime = last.timeMs - c.events.front().timeMs;
        for (const ink_point& p : a) {
            EXPECT_LE(pointTimeMs(p), lastTime + 1e-3) << c.name;
        }
    }
}

// aux1 holds the time after the first event in milliseconds, rising; aux2 the device pressure.
TEST(stroke_input, keepsTimeAndDevicePressurePerPoint) {
    stroke_input input;
    const auto events = lineEvents(0.5, 5.0, 200.0, 0.7f);
    const auto kept = drive(input, events, 0.0);
    const auto& points = kept->points()->points();
    ASSERT_GT(points.size(), 20u);
    EXPECT_EQ(points.front().aux1, 0u);
    for (std::size_t i = 1; i < points.size(); ++i) {
        EXPECT_GT(points[i].aux1, points[i - 1].aux1);  // samples 4.17 ms apart
        EXPECT_FLOAT_EQ(devicePressure(points[i]), 0.7f);
    }
    EXPECT_EQ(pointTimeMs(points.back()), 200.0);
    EXPECT_FLOAT_EQ(kept->width(), pressure_mapping().width());
}

// The tapers, as drawn widths: the stroke's tip is drawn at the pen's narrowest width, 0.8 of the
// stroke's width, and widens linearly to the point's own over the taper's length.
TEST(stroke_input, tapersRampTheWidthToTheNarrowestAtBothEnds) {
    struct taper_case {
        const char* name;
        float start, end;      // px
        double unitsPerPixel;  // the stroke's units per screen pixel
    };
    const std::vector<taper_case> cases = {
        {"both ends", 8.0f, 16.0f, 1.0},
        {"end only", 0.0f, 10.0f, 1.0},
        {"zoomed in: half a unit a pixel", 8.0f, 16.0f, 0.5},
    };
    for (const taper_case& c : cases) {
        input_settings settings;
        settings.taper = {c.start, c.end};
        settings.unitsPerPixel = c.unitsPerPixel;
        settings.filter.enabled = false;
        stroke_input input(settings);
        const auto kept = drive(input, lineEvents(0.5 * c.unitsPerPixel, 4.0, 400.0, 1.0f), 0.0);
        const auto& points = kept->points()->points();
        const pressure_mapping mapping;
        const float full = mapping.factor(1.0f);
        const double startUnits = c.start * c.unitsPerPixel, endUnits = c.end * c.unitsPerPixel;
        const float lastX = points.back().x, firstX = points.front().x;
        EXPECT_FLOAT_EQ(points.back().pressure, narrowestFactor) << c.name;
        EXPECT_FLOAT_EQ(kept->width() * points.back().pressure, mapping.width() * 0.8f)
            << c.name << ": the tip's half width";
        for (const ink_point& p : points) {
            const double fromStart = p.x - firstX, fromEnd = lastX - p.x;
            float expected = full;
            if (c.start > 0.0f && fromStart < startUnits) {
                expected = narrowestFactor + (expected - narrowestFactor) *
                                                 static_cast<float>(fromStart / startUnits);
            }
            if (fromEnd < endUnits) {
                expected = narrowestFactor +
                           (expected - narrowestFactor) * static_cast<float>(fromEnd / endUnits);
            }
            EXPECT_NEAR(p.pressure, expected, 1e-4f) << c.name << " at x " << p.x;
        }
    }
}

// The tail starts on the stroke's last point and, while the pen moves steadily, runs ahead of
// it towards where the pen will be when the frame is shown.
TEST(stroke_input, tailRunsFromTheStrokesEndTowardsThePen) {
    stroke_input input;
    const auto events = lineEvents(0.6, 1000.0 / 120.0, 200.0);
    input.begin(events.front(), std::make_shared<host::ink_stroke>(1));
    for (std::size_t i = 1; i < events.size(); ++i) {
        input.move(events[i]);
    }
    const double now = events.back().timeMs;
    const auto& tail = input.tail(now);
    ASSERT_GE(tail.size(), 3u);
    const ink_point& last = input.stroke()->points()->points().back();
    EXPECT_EQ(std::memcmp(&tail.front(), &last, sizeof last), 0);
    ASSERT_GT(input.predictedCount(), 0u);
    // The pen is at 10 + 0.6 t; when this frame is shown (two frames on) it is 20 units further,
    // of which the prediction draws its share, from the head (the filter's lag, under a pixel,
    // behind the pen).
    const double share = input.settings().prediction.share;
    const double drawnTo = events.back().x + share * 0.6 * (2000.0 / 60.0);
    EXPECT_NEAR(tail.back().x, drawnTo, 1.0);
    EXPECT_NEAR(tail.back().y, 20.0f, 1e-4f);
    for (std::size_t i = 1; i < tail.size(); ++i) {
        EXPECT_GT(tail[i].x, tail[i - 1].x);
    }

    input_settings off;
    off.prediction.enabled = false;
    input.setSettings(off);
    input.begin(events.front(), std::make_shared<host::ink_stroke>(2));
    for (std::size_t i = 1; i < events.size(); ++i) {
        input.move(events[i]);
    }
    input.tail(now);
    EXPECT_EQ(input.predictedCount(), 0u);
}

TEST(taper, rampsFromTheNarrowestFactorOverTheLength) {
    EXPECT_EQ(taperedFactor(2.0f, 0.0f, 10.0f), narrowestFactor);
    EXPECT_FLOAT_EQ(taperedFactor(2.0f, 5.0f, 10.0f), 1.4f);
    EXPECT_EQ(taperedFactor(2.0f, 10.0f, 10.0f), 2.0f);
    EXPECT_EQ(taperedFactor(2.0f, 50.0f, 10.0f), 2.0f);
    EXPECT_EQ(taperedFactor(2.0f, 0.0f, 0.0f), 2.0f);  // no taper
    EXPECT_EQ(taperedFactor(2.0f, 0.0f, std::numeric_limits<float>::quiet_NaN()), 2.0f);

    std::vector<ink_point> points = {
        {0, 0, 2.0f, 0, 0}, {10, 0, 2.0f, 0, 0}, {14, 3, 2.0f, 0, 0}, {14, 5, 2.0f, 0, 0}};
    taperEnd(points, 4.0f);  // the last two points lie 0 and 2 from the end, the one before 7
    EXPECT_EQ(points[3].pressure, narrowestFactor);
    EXPECT_FLOAT_EQ(points[2].pressure, 1.4f);
    EXPECT_EQ(points[1].pressure, 2.0f);
    EXPECT_EQ(points[0].pressure, 2.0f);
}

TEST(stroke_input, callsOutOfOrderAreIgnored) {
    stroke_input input;
    input.move({0.0, 1.0f, 1.0f, 0.5f});
    EXPECT_FALSE(input.drawing());
    EXPECT_EQ(input.end(), nullptr);
    EXPECT_TRUE(input.tail(0.0).empty());
    EXPECT_THROW(input.begin({}, nullptr), std::invalid_argument);
    input_settings bad;
    bad.minSpacingPixels = -1.0f;
    EXPECT_THROW(input.setSettings(bad), std::invalid_argument);
    bad = {};
    bad.pressure.range = 0.0f;
    EXPECT_THROW(input.setSettings(bad), std::invalid_argument);
    EXPECT_EQ(input.settings().pressure.range, pressure_settings{}.range);
}

}  // namespace
}  // namespace zarn::ink::input
