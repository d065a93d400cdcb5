/*
 * Turns SDL events into the pad's events, giving nothing for those the pad should not see. The
 * event type picks the branch, which filters first and then fills in the fields that kind uses.
 * The one state kept between calls is the finger being followed: it is set when a finger goes down
 * and forgotten when that finger lifts, so events must be passed in the order they came.
 */
#include "tools/inkpad/sdl_input.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace zarn::ink::inkpad {

namespace {

std::string lower(std::string text) {
    // The character goes through unsigned char because tolower is undefined for negative values
    // other than EOF.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

std::optional<input_event> sdl_input::translate(const SDL_Event& event, bool uiHasMouse,
                                                bool uiHasKeyboard, int windowWidth,
                                                int windowHeight) {
    // Both clocks are widened to signed 64 bits before subtracting, so an event stamped 5 ms
    // before the start gets -5 instead of a huge wrapped number.
    input_event e;
    // SDL stamps events in whole milliseconds since its start, which is where the clock starts.
    e.timeMs = static_cast<double>(static_cast<std::int64_t>(event.common.timestamp) -
                                   static_cast<std::int64_t>(_startTicks));
    switch (event.type) {
        case SDL_WINDOWEVENT:
            if (event.window.event != SDL_WINDOWEVENT_LEAVE) {
                return std::nullopt;
            }
            e.what = input_event::kind::leave;
            return e;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // The tool bar holds back presses but not releases, so a gesture already started on
            // the page still gets its end.
            if (event.button.which == SDL_TOUCH_MOUSEID ||
                (uiHasMouse && event.type == SDL_MOUSEBUTTONDOWN)) {
                return std::nullopt;
            }
            e.what = event.type == SDL_MOUSEBUTTONDOWN ? input_event::kind::press
                                                       : input_event::kind::release;
            e.x = static_cast<float>(event.button.x);
            e.y = static_cast<float>(event.button.y);
            // Buttons other than left and middle all become 3, the extra side buttons included.
            e.button = event.button.button == SDL_BUTTON_LEFT     ? 1
                       : event.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                  : 3;
            return e;
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID) {
                return std::nullopt;
            }
            e.what = input_event::kind::move;
            e.x = static_cast<float>(event.motion.x);
            e.y = static_cast<float>(event.motion.y);
            return e;
        case SDL_MOUSEWHEEL: {
            if (uiHasMouse) {
                return std::nullopt;
            }
            int x = 0, y = 0;
            // The position comes from SDL's current mouse state, so it is where the pointer was at
            // the last mouse event SDL handled.
            SDL_GetMouseState(&x, &y);
            e.what = input_event::kind::wheel;
            e.x = static_cast<float>(x);
            e.y = static_cast<float>(y);
            // SDL negates the amounts when the system scrolls in the flipped direction;
            // multiplying by -1 gives the wheel's own direction again.
            const float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            e.amount = event.wheel.preciseY * flip;
            e.amountX = event.wheel.preciseX * flip;
            const SDL_Keymod mod = SDL_GetModState();
            e.ctrl = (mod & KMOD_CTRL) != 0;
            // With shift held, a turn of 1 becomes amount 0 and amountX -1. A device that already
            // reports a sideways amount is left as it is.
            if ((mod & KMOD_SHIFT) != 0 && e.amountX == 0.0f) {
                std::swap(e.amount, e.amountX);  // shift turns the wheel sideways
                e.amountX = -e.amountX;
            }
            return e;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (event.type == SDL_FINGERDOWN) {
                // A finger refused here is not remembered, so the check below also drops its later
                // motion and lift, even after the first finger or the tool bar has let go.
                if (_finger || uiHasMouse) {
                    return std::nullopt;
                }
                _finger = event.tfinger.fingerId;
            } else if (!_finger || *_finger != event.tfinger.fingerId) {
                return std::nullopt;
            }
            e.what = event.type == SDL_FINGERDOWN ? input_event::kind::press
                     : event.type == SDL_FINGERUP ? input_event::kind::release
                                                  : input_event::kind::move;
            // SDL gives touch positions as fractions of the window: 0.25 in a window 800 wide is x
            // = 200.
            e.x = event.tfinger.x * static_cast<float>(windowWidth);
            e.y = event.tfinger.y * static_cast<float>(windowHeight);
            e.pressure = std::clamp(event.tfinger.pressure, 0.0f, 1.0f);
            if (event.type == SDL_FINGERUP) {
                _finger.reset();
            }
            return e;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (uiHasKeyboard) {
                return std::nullopt;
            }
            // Holding space sends one press only; other keys pass their repeats on.
            if (event.key.repeat != 0 && event.key.keysym.sym == SDLK_SPACE) {
                return std::nullopt;
            }
            std::string name;
            const Uint16 mod = event.key.keysym.mod;
            if ((mod & KMOD_CTRL) != 0) {
                name += "ctrl+";
            }
            if ((mod & KMOD_SHIFT) != 0) {
                name += "shift+";
            }
            // The modifiers come in a fixed order, so ctrl, shift and Z always read
            // "ctrl+shift+z", whichever was pressed first.
            name += lower(SDL_GetKeyName(event.key.keysym.sym));
            e.what = input_event::kind::key;
            e.name = name;
            e.down = event.type == SDL_KEYDOWN;
            return e;
        }
        default:
            return std::nullopt;
    }
}

}  // namespace zarn::ink::inkpad
