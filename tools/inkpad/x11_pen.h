#pragma once

// Real pen pressure on X11: finds the pointers whose valuators include "Abs Pressure" (a
// graphics tablet's pen), asks the server for their XInput2 events on the pad's window, and
// reads each one's pressure as SDL hands the raw event over (pen_valuators.h decodes it). Where
// the window is not on X11, or the server has no XInput2 or no pen, it does nothing.

#include <optional>

#include <SDL.h>

#include "tools/inkpad/pen_valuators.h"

namespace zarn::ink::inkpad {

class x11_pen {
public:
    explicit x11_pen(SDL_Window* window);
    ~x11_pen();
    x11_pen(const x11_pen&) = delete;
    x11_pen& operator=(const x11_pen&) = delete;

    bool found() const { return _watching; }
    // The pressure for the next mouse event SDL reports, when a pen moved the pointer.
    std::optional<float> next() { return _pressure.next(); }

private:
    static int watch(void* self, SDL_Event* event);

    pen_pressure _pressure;
    int _opcode = -1;  // the extension's major opcode, which its events carry
    bool _watching = false;
};

}  // namespace zarn::ink::inkpad
