#pragma once

// Pressure mapping: from what a pen reports (device pressure, 0 to 1) to the pressure factor of
// ink_point and the width of the stroke.
//
// The library draws a stroke of half width getWidth() x max(pressure factor, floor), with the
// floor 0.8 (0.1 for widths of 0.089 and less): factors below 0.8 all draw the same width, so
// raw device pressures, most of which lie below 0.8, would draw one flat line. The mapping puts
// device pressure onto factors from that floor up:
//
//   shaped = curve(device pressure)                      0 to 1
//   factor = 0.8 x (1 + (range - 1) x shaped)            0.8 at pressure 0, 0.8 x range at 1
//   width  = nominal half width / factor(mean pressure)  the stroke's getWidth()
//
// so a stroke drawn at the mean pressure has the nominal half width, and the widest ink is
// `range` times as wide as the narrowest. With the defaults (range 3, mean 0.5, linear) a pen
// draws from half to one and a half times the nominal width. Since every factor is at least 0.8,
// no floor of the library ever cuts in, whatever the width.
//
// Usage:
//   1. Make a mapping from the pen's settings (pressure_settings); it checks them.
//   2. Give every stroke drawn with that pen width(): stroke->setWidth(mapping.width()).
//   3. Give each point factor(device pressure) as its pressure.
// A mouse reports no pressure; speed_pressure (host/input/speed_pressure.h) makes one from the
// pointer's speed for step 3.

#include <string_view>
#include <vector>

namespace zarn::ink::input {

// The narrowest factor the mapping gives (device pressure 0): the library's floor for every
// width above 0.089, so that the whole range of factors draws distinct widths.
inline constexpr float narrowestFactor = 0.8f;

// One point of a host's own curve: device pressure in, shaped value out, both 0 to 1.
struct curve_point {
    float pressure;
    float shaped;
};

// How device pressure is shaped before it becomes a factor: a function from 0..1 onto 0..1 that
// never falls, so that pressing harder never draws thinner.
class pressure_curve {
public:
    enum class kind { linear, soft, firm, points };

    // shaped = p.
    static pressure_curve linear() { return pressure_curve(kind::linear); }
    // shaped = p (2 - p): a soft nib, wide at a light touch (slope 2 at 0, 0 at 1).
    static pressure_curve soft() { return pressure_curve(kind::soft); }
    // shaped = p^2: a firm nib that needs pressure to widen (slope 0 at 0, 2 at 1).
    static pressure_curve firm() { return pressure_curve(kind::firm); }
    // Straight lines through the host's points; pressures below the first point take its shaped
    // value, above the last the last one's. Throws std::invalid_argument for fewer than two
    // points, a value that is not finite or outside 0 to 1, pressures that do not strictly rise,
    // or shaped values that fall.
    static pressure_curve through(std::vector<curve_point> points);
    // "linear", "soft" or "firm"; throws std::invalid_argument for any other name.
    static pressure_curve named(std::string_view name);

    pressure_curve() : pressure_curve(kind::linear) {}

    kind what() const { return _kind; }
    const std::vector<curve_point>& points() const { return _points; }

    // The shaped value of a device pressure. Pressures outside 0 to 1 count as the nearer end;
    // a pressure that is not a number counts as 0.
    float operator()(float pressure) const;

private:
    explicit pressure_curve(kind k) : _kind(k) {}

    kind _kind;
    std::vector<curve_point> _points;  // only for kind::points
};

struct pressure_settings {
    // The half width drawn at the mean pressure, in the host's units (pixels for a pad).
    float nominalWidth = 1.0f;
    // The widest ink (pressure 1) over the narrowest (pressure 0).
    float range = 3.0f;
    // The device pressure at which the nominal width is drawn: about the mean of a hand's
    // pressure while writing, which is near the middle for most pens.
    float meanPressure = 0.5f;
    pressure_curve curve;
};

class pressure_mapping {
public:
    static constexpr float maxRange = 100.0f;

    // Throws std::invalid_argument for a nominal width that is not finite and above 0, a range
    // that is not finite or lies outside 1 to maxRange, or a mean pressure that is not finite or
    // lies outside 0 to 1.
    explicit pressure_mapping(pressure_settings settings = {});

    const pressure_settings& settings() const { return _settings; }

    // The stroke's width (getWidth(): the half width at factor 1).
    float width() const { return _width; }

    // The pressure factor of a point with this device pressure: 0.8 to 0.8 x range. A pressure
    // that is not a number (a device that failed to report one) gets the mean pressure's factor,
    // which draws the nominal width; pressures outside 0 to 1 count as the nearer end.
    float factor(float devicePressure) const;

    // The half width the library draws for this device pressure: width() x factor.
    float halfWidth(float devicePressure) const { return _width * factor(devicePressure); }

private:
    pressure_settings _settings;
    float _width;
};

}  // namespace zarn::ink::input
