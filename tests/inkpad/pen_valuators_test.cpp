#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tools/inkpad/pen_valuators.h"

namespace zarn::ink::inkpad {
namespace {

// A stroke of a tablet's pen as the server sends it (the layout `xinput test-xi2` shows for a
// Wacom pen: valuators 0 Abs X, 1 Abs Y, 2 Abs Pressure 0 to 65535, 3 and 4 the tilts, 5 the
// wheel), with a mouse's events in between, each followed by the pointer event it comes with.
// The pen is device 12; the mouse, 9, sends no valuator the pen tracker knows.
struct step {
    const char* what;
    std::optional<valuator_event> event;  // none: only a pointer event
    std::optional<float> pressure;        // what the pointer event gets
};

const pressure_valuator pen{12, 2, 0.0, 65535.0};

std::vector<step> recordedStroke() {
    using e = valuator_event;
    return {
        {"hovering: pressure 0", e{e::motion, 12, {0x1b}, {20000, 14000, 0, 12}}, 0.0f},
        {"the tip touches", e{e::press, 12, {0x07}, {20010, 14002, 9830}}, 9830.0f / 65535.0f},
        {"pressing harder", e{e::motion, 12, {0x07}, {20100, 14010, 32768}}, 32768.0f / 65535.0f},
        {"a motion that leaves the pressure out keeps it", e{e::motion, 12, {0x03}, {20200, 14020}},
         32768.0f / 65535.0f},
        {"tilt and pressure in a wider mask",
         e{e::motion, 12, {0x3f}, {20300, 14030, 65535, 3, -2, 0}}, 1.0f},
        {"a pressure past the range is the range's end", e{e::motion, 12, {0x04}, {70000}}, 1.0f},
        {"a mouse moves the pointer: no pressure", e{e::motion, 9, {0x03}, {5, 5}}, std::nullopt},
        {"a pointer event without a pen event: no pressure", std::nullopt, std::nullopt},
        {"a mask that claims more values than came keeps the last",
         e{e::motion, 12, {0x07}, {20400, 14040}}, 1.0f},
        {"the tip lifts", e{e::release, 12, {0x07}, {20500, 14050, 0}}, 0.0f},
    };
}

TEST(pen_valuators, aRecordedStrokeGivesEachPointerEventItsPressure) {
    pen_pressure tracker;
    tracker.addPen(pen);
    for (const step& s : recordedStroke()) {
        SCOPED_TRACE(s.what);
        if (s.event) {
            tracker.feed(*s.event);
        }
        const std::optional<float> got = tracker.next();
        ASSERT_EQ(got.has_value(), s.pressure.has_value());
        if (got) {
            EXPECT_NEAR(*got, *s.pressure, 1e-6f);
        }
    }
}

TEST(pen_valuators, eventsBatchedAheadOfTheirPointerEventsStayInOrder) {
    // SDL reads the raw events as they arrive and hands out pointer events later: three pen
    // events, then their three pointer events.
    pen_pressure tracker;
    tracker.addPen(pen);
    for (double p : {6553.5, 13107.0, 19660.5}) {
        tracker.feed({valuator_event::motion, 12, {0x04}, {p}});
    }
    EXPECT_NEAR(*tracker.next(), 0.1f, 1e-6f);
    EXPECT_NEAR(*tracker.next(), 0.2f, 1e-6f);
    EXPECT_NEAR(*tracker.next(), 0.3f, 1e-6f);
    EXPECT_FALSE(tracker.next());
    // Pointer events lost on the way leave no pressure waiting for ever.
    for (std::size_t i = 0; i < pen_pressure::mostWaiting + 10; ++i) {
        tracker.feed({valuator_event::motion, 12, {0x04}, {static_cast<double>(i)}});
    }
    EXPECT_NEAR(*tracker.next(), 10.0f / 65535.0f, 1e-6f);
}

struct mask_case {
    const char* name;
    std::vector<std::uint8_t> mask;
    std::vector<double> values;
    int number;
    std::optional<double> expected;
};

class valuator_masks : public ::testing::TestWithParam<mask_case> {};

TEST_P(valuator_masks, findTheValueByTheBitsBeforeIt) {
    const mask_case& c = GetParam();
    EXPECT_EQ(valuatorValue({valuator_event::motion, 1, c.mask, c.values}, c.number), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    cases, valuator_masks,
    ::testing::Values(mask_case{"first", {0x01}, {7}, 0, 7.0},
                      mask_case{"afterTwoSetBits", {0x0b}, {1, 2, 3}, 3, 3.0},
                      mask_case{"unsetBit", {0x0b}, {1, 2, 3}, 2, std::nullopt},
                      mask_case{"secondByte", {0x01, 0x02}, {1, 9}, 9, 9.0},
                      mask_case{"beyondTheMask", {0xff}, {1, 2, 3, 4, 5, 6, 7, 8}, 8, std::nullopt},
                      mask_case{"fewerValuesThanBits", {0x03}, {1}, 1, std::nullopt},
                      mask_case{"negativeNumber", {0x01}, {1}, -1, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zarn::ink::inkpad
