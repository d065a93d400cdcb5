#pragma once

// Timed input for `inkpad --script FILE.json`:
//   {"events": [
//     {"t": 0,   "do": "tool", "value": "pen"},           tool, color, width, smoothing,
//     {"t": 0,   "do": "color", "value": 2},              pressure-curve, ui (values as in
//     {"t": 10,  "do": "press", "x": 100, "y": 80},       pad_commands.h)
//     {"t": 20,  "do": "move", "x": 140, "y": 90, "pressure": 0.7},
//     {"t": 30,  "do": "release", "x": 150, "y": 90},
//     {"t": 40,  "do": "drag", "from": [10, 10], "to": [200, 10], "steps": 20,
//                "duration": 100, "button": "left"},     press, steps moves, release
//     {"t": 50,  "do": "key", "key": "ctrl+z"},
//     {"t": 60,  "do": "wheel", "x": 100, "y": 100, "amount": 1},
//     {"t": 70,  "do": "save", "path": "out.json"}        also open, export, undo, redo,
//   ]}                                                    fit, clear, delete, quit
// "t" is milliseconds from the start of the script; events are replayed in file order, each once
// the clock reaches its time. Coordinates are window pixels. "button" is "left" (default),
// "middle" or "right"; "pressure" 0..1 stands for a pen, left out for a mouse.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tools/inkpad/input_event.h"

namespace zarn::ink::inkpad {

class script_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws script_error naming `name` and the JSON pointer of the fault: not JSON, no "events"
// array, an unknown "do", a missing or mistyped field, times that go backwards or are not finite.
std::vector<input_event> parseScript(std::string_view text, const std::string& name);

}  // namespace zarn::ink::inkpad
