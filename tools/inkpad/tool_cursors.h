#pragma once

// The pointer's shape for the tool in hand: a crosshair for the pen, the highlighter and the
// eraser (whose disk pad_ui draws around it), an arrow for the selection (a four-way arrow over
// the selection, which a drag there moves), a hand for panning.

#include <SDL.h>

#include "tools/inkpad/pad_session.h"

namespace zarn::ink::inkpad {

class tool_cursors {
public:
    tool_cursors();
    ~tool_cursors();
    tool_cursors(const tool_cursors&) = delete;
    tool_cursors& operator=(const tool_cursors&) = delete;

    // Shows the shape for `session`'s tool with the pointer at (x, y) in window pixels; an arrow
    // over the tool bar (`overBar`).
    void show(const pad_session& session, float x, float y, float scaleX, float scaleY,
              bool overBar);

private:
    enum shape { cross, arrow, move, hand, count };
    SDL_Cursor* _cursors[count] = {};
    int _shown = -1;
};

}  // namespace zarn::ink::inkpad
