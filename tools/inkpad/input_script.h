#pragma once

// Timed input for `inkpad --script FILE.json`:
//   {"events": [
//     {"t": 0,   "do": "tool", "value": "pen"},
//     {"t": 0,   "do": "color", "value": 2},
//     {"t": 10,  "do": "press", "x": 100, "y": 80},
//     {"t": 20,  "do": "move", "x": 140, "y": 90, "pressure": 0.7},
//     {"t": 30,  "do": "release", "x": 150, "y": 90},
//     {"t": 40,  "do": "drag", "from": [10, 10], "to": [200, 10], "steps": 20,
//                "duration": 100, "button": "left"},     press, steps moves, release
//     {"t": 50,  "do": "key", "key": "ctrl+z"},
//     {"t": 60,  "do": "wheel", "x": 100, "y": 100, "amount": 1, "dx": 0, "ctrl": true},
//     {"t": 70,  "do": "save", "path": "out.json"}
//   ]}
// "t" is milliseconds from the start of the script; events are replayed in file order, each once
// the clock reaches its time. Coordinates are window pixels. "button" is "left" (default),
// "middle" or "right"; "pressure" 0..1 stands for a pen, left out for a mouse. A wheel scrolls,
// or with "ctrl" zooms.
// Commands with a "value": tool (pen, highlighter, eraser, select, pan), color (1 to 7), width,
// eraser (partial, whole), background (plain, ruled, grid), zoom (a factor, about the window's
// centre), pressure-shape (linear, soft, firm), pressure-range (the widest ink over the
// narrowest), and the flags smoothing, pressure-curve (a mouse's pressure from its speed), ui,
// lasso, input-pipeline (the host kit's filter, prediction and tapers) (true or false). Commands
// with a "path": open, save, export. Commands alone: undo, redo, fit, clear, delete, copy, cut,
// paste, select-all, quit.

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
