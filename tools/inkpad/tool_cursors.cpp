/*
 * Makes four system cursors up front and picks one on each call of show from the tool, the
 * pointer's place and the selection. SDL is asked to change the cursor only when the shape differs
 * from the last one set, so show can be called repeatedly at little cost.
 */
#include "tools/inkpad/tool_cursors.h"

namespace zarn::ink::inkpad {

tool_cursors::tool_cursors() {
    _cursors[cross] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_CROSSHAIR);
    _cursors[arrow] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    _cursors[move] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEALL);
    _cursors[hand] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
}

tool_cursors::~tool_cursors() {
    for (SDL_Cursor* cursor : _cursors) {
        if (cursor != nullptr) {
            SDL_FreeCursor(cursor);
        }
    }
}

void tool_cursors::show(const pad_session& session, float x, float y, float scaleX, float scaleY,
                        bool overBar) {
    int wanted = cross;
    switch (overBar ? tool::select : session.currentTool()) {
        case tool::pen:
        case tool::highlighter:
        case tool::eraser:
            break;
        case tool::select: {
            const canvas_view& view = session.view();
            const bool over = !overBar && session.selection().contains(view.toPageX(x * scaleX),
                                                                       view.toPageY(y * scaleY));
            // A move under way keeps its shape even when the pointer is outside the selection or
            // over the bar.
            wanted = over || session.selection().moving() ? move : arrow;
            break;
        }
        case tool::pan:
            wanted = hand;
            break;
    }
    // A cursor that could not be made is null: the previous shape stays, and so does _shown.
    if (wanted != _shown && _cursors[wanted] != nullptr) {
        SDL_SetCursor(_cursors[wanted]);
        _shown = wanted;
    }
}

}  // namespace zarn::ink::inkpad
