#pragma once

// A pen's pressure from the X server's input extension (XInput2): SDL reports pressure only for
// touch, while a graphics tablet's pen is a pointer whose events carry valuators, one of them
// labelled "Abs Pressure". This is the decoding, free of X's headers so that it is tested on
// recorded events; x11_pen.h feeds it from the window.
//
// An event's valuators come as a bit mask of the valuators it sets and their values in the
// order of the set bits; a valuator the event leaves out kept its value. The pressure is the
// valuator's value scaled from the device's range onto 0 to 1.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace zarn::ink::inkpad {

// A device's pressure valuator, as the server describes the device.
struct pressure_valuator {
    int device;  // the slave device's id
    int number;  // the valuator's number
    double min;
    double max;
};

// The parts of an XI2 device event a pen's pressure needs.
struct valuator_event {
    enum kind {
        press = 4,
        release = 5,
        motion = 6
    };  // XI_ButtonPress, XI_ButtonRelease, XI_Motion
    int type;
    int source;                      // the slave device that sent it
    std::vector<std::uint8_t> mask;  // bit n of byte n / 8: valuator n is set
    std::vector<double> values;      // the set valuators' values, in the order of their numbers
};

// The value of valuator `number` in the event, if the event sets it (and the values hold it).
std::optional<double> valuatorValue(const valuator_event& event, int number);

// Follows the pens' pressure through their events, for the pointer events they come with.
//
// The server sends a pen's own event (with its valuators) just before the pointer's event that
// it moves (which SDL turns into a mouse event); a mouse's movements come without one. So each
// pen event leaves a pressure in line, and each pointer event takes the first in line: the
// pen's, or none for a mouse (whose pressure the pad makes from its speed).
class pen_pressure {
public:
    // Pressures waiting beyond this many have lost their pointer events: the oldest go.
    static constexpr std::size_t mostWaiting = 64;

    void addPen(const pressure_valuator& pen);
    bool hasPens() const { return !_pens.empty(); }
    // Takes one event; events of devices that are no pen are left out.
    void feed(const valuator_event& event);
    // The pressure for the pointer's next event, 0 to 1, when a pen's event came before it.
    std::optional<float> next();

private:
    struct pen {
        pressure_valuator valuator;
        float pressure = 0.0f;  // kept between events that leave the valuator out
    };
    std::vector<pen> _pens;
    std::deque<float> _waiting;
};

}  // namespace zarn::ink::inkpad
