#pragma once

// Selection: a drag outside the selection draws a rectangle (or, with the lasso, a free
// outline) and selects the strokes it takes in; a drag that starts inside the selection moves
// it, drawn where it is dragged, and the release makes the move one change of the document.

#include <vector>

#include "tools/inkpad/tool_handler.h"

namespace zarn::ink::inkpad {

class select_tool final : public tool_handler {
public:
    explicit select_tool(tool_context context) : _c(context) {}

    void press(const pointer_event& event) override;
    void motion(const pointer_event& event) override;
    void release(const pointer_event& event) override;
    void finish() override;
    bool active() const override { return _mode != mode::none; }

    // The outline being drawn, in page units: the rectangle's two corners or the lasso's points.
    bool choosing() const { return _mode == mode::choosing; }
    const std::vector<page_point>& outline() const { return _outline; }

private:
    enum class mode { none, choosing, moving };
    void choose();

    tool_context _c;
    mode _mode = mode::none;
    std::vector<page_point> _outline;
    float _startX = 0.0f;  // drawable pixels
    float _startY = 0.0f;
};

}  // namespace zarn::ink::inkpad
