#pragma once

// The eraser. Partial (the default): the ink under the eraser's disk goes, strokes split into
// the pieces that remain (partial_erase.h). Whole: every stroke whose ink the eraser touches
// goes. One drag is one change of the history, whatever it erased.

#include "tools/inkpad/tool_handler.h"

namespace zarn::ink::inkpad {

class eraser_tool final : public tool_handler {
public:
    explicit eraser_tool(tool_context context) : _c(context) {}

    void press(const pointer_event& event) override;
    void motion(const pointer_event& event) override;
    void release(const pointer_event& event) override;
    void finish() override { _active = false; }
    bool active() const override { return _active; }

private:
    // Erases along the page segment from the last point to (x, y), both in drawable pixels.
    void eraseTo(float x, float y);
    void erasePartly(float x1, float y1, float x2, float y2, float radius);

    tool_context _c;
    bool _active = false;
    bool _erasedInGesture = false;
    float _lastX = 0.0f;  // drawable pixels
    float _lastY = 0.0f;
};

}  // namespace zarn::ink::inkpad
