#pragma once

// SDL's window events in the pad's own terms (input_event.h). Mouse events that SDL makes up
// from touches are dropped (the touches come as their own events, with pressure); of several
// touches only the first draws.

#include <cstdint>
#include <optional>

#include <SDL.h>

#include "tools/inkpad/input_event.h"

namespace zarn::ink::inkpad {

class sdl_input {
public:
    // `startTicks`: SDL's clock at the pad's start, where the events' clock starts.
    explicit sdl_input(std::uint32_t startTicks) : _startTicks(startTicks) {}

    // The pad's event for `event`, or nothing. `uiHasMouse` and `uiHasKeyboard`: the tool bar
    // takes them (no gesture is under way then); `windowWidth`, `windowHeight` in window pixels
    // place touches.
    std::optional<input_event> translate(const SDL_Event& event, bool uiHasMouse,
                                         bool uiHasKeyboard, int windowWidth, int windowHeight);

private:
    std::uint32_t _startTicks;
    std::optional<SDL_FingerID> _finger;
};

}  // namespace zarn::ink::inkpad
