#pragma once

// Panning: the page follows the pointer while a button is held (the pan tool, the middle
// button, or space with the left button).

#include "tools/inkpad/tool_handler.h"

namespace zarn::ink::inkpad {

class pan_tool final : public tool_handler {
public:
    explicit pan_tool(tool_context context) : _c(context) {}

    void press(const pointer_event& event) override {
        _active = true;
        _lastX = event.x;
        _lastY = event.y;
    }
    void motion(const pointer_event& event) override {
        if (_active) {
            _c.view.panBy(event.x - _lastX, event.y - _lastY);
            _lastX = event.x;
            _lastY = event.y;
        }
    }
    void release(const pointer_event& event) override {
        motion(event);
        _active = false;
    }
    void finish() override { _active = false; }
    bool active() const override { return _active; }

private:
    tool_context _c;
    bool _active = false;
    float _lastX = 0.0f;
    float _lastY = 0.0f;
};

}  // namespace zarn::ink::inkpad
