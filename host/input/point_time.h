#pragma once

// What the host kit keeps in the two host fields of ink_point, which the library copies into the
// points it derives and never reads:
//
//   aux1  the point's time, in whole milliseconds after a time origin, unsigned: the stroke's
//         first event for the input pipeline (host/input/stroke_input.h); for the readers of
//         timed files the start of the file's writing (its earliest sample: InkML's T channel,
//         IAM-OnDB's point times, JSON points with a time; a Quick, Draw! record's own start), so
//         that the pauses between strokes are kept too. 2^32 - 1 ms is 49 days; later times are
//         held at that. Milliseconds are what the timed formats record (IAM-OnDB keeps tens of
//         them) and what a frame is measured in.
//   aux2  the device pressure (0 to 1) the point's pressure factor was mapped from
//         (host/input/pressure_mapping.h), as the bits of a float; NaN where there was none. Kept
//         so that a host can map a stroke's pressures again under another curve or width.
//
// A reader that keeps times says so in ink_document::timed; without it aux1 and aux2 are 0.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "ink_renderer/ink_renderer.h"

namespace zarn::ink::input {

inline constexpr std::uint32_t maxPointTime = std::numeric_limits<std::uint32_t>::max();

// Milliseconds after the origin as the aux1 value: rounded to the millisecond, held at 0 below
// and at maxPointTime above; a time that is not a number gives 0.
inline std::uint32_t pointTimeFromMs(double ms) {
    const double rounded = std::round(ms);
    if (!(rounded > 0.0)) {
        return 0;
    }
    return rounded >= double{maxPointTime} ? maxPointTime : static_cast<std::uint32_t>(rounded);
}

inline double pointTimeMs(const ink_point& point) {
    return point.aux1;
}

inline std::uint32_t devicePressureBits(float pressure) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &pressure, sizeof bits);  // std::bit_cast is missing from older libc++
    return bits;
}

inline float devicePressure(const ink_point& point) {
    float pressure = 0.0f;
    std::memcpy(&pressure, &point.aux2, sizeof pressure);
    return pressure;
}

}  // namespace zarn::ink::input
