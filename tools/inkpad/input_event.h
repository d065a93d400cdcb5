#pragma once

// One input event in the pad's own terms. Events from the window system and events replayed
// from a script are both turned into these and go through the same handler.

#include <string>

namespace zarn::ink::inkpad {

struct input_event {
    enum class kind {
        press,    // a button or a touch went down at (x, y)
        move,     // the pointer moved to (x, y)
        release,  // the button or touch came up at (x, y)
        leave,    // the pointer left the window
        wheel,    // `amount` notches at (x, y), positive away from the user; `amountX` to the
                  // right; with `ctrl` it zooms (in when positive), without it scrolls
        key,      // `name` such as "ctrl+z", "space", "delete"; `down` false for a key release
        command,  // a tool-bar action: `name` with `text` or `number` (see input_script.h)
    };
    kind what = kind::move;
    double timeMs = 0.0;  // when it happened, on the pad's clock
    float x = 0.0f;       // window pixels (not drawable pixels), y down
    float y = 0.0f;
    float pressure = -1.0f;  // 0..1 when the device reports it, below 0 when not (a mouse)
    int button = 1;          // 1 left, 2 middle, 3 right
    float amount = 0.0f;
    float amountX = 0.0f;
    bool ctrl = false;
    bool down = true;
    std::string name;
    std::string text;
    double number = 0.0;
};

}  // namespace zarn::ink::inkpad
