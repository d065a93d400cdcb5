#pragma once

// The pen and the highlighter: a press starts a stroke under the pointer, motion adds points,
// release puts the stroke on the page as one change of the document. While the stroke is under
// the pen it is the live stroke, which the window draws over the finished ink.

#include "tools/inkpad/speed_pressure.h"
#include "tools/inkpad/tool_handler.h"

namespace zarn::ink::inkpad {

class pen_tool final : public tool_handler {
public:
    pen_tool(tool_context context, bool highlighter) : _c(context), _highlighter(highlighter) {}

    void press(const pointer_event& event) override;
    void motion(const pointer_event& event) override;
    void release(const pointer_event& event) override;
    void finish() override;
    bool active() const override { return _stroke != nullptr; }

    // The stroke under the pen, or null.
    const stroke_ptr& liveStroke() const { return _stroke; }
    // Whether the live stroke got points since the last call.
    bool takeLiveChange();

    speed_pressure& simulatedPressure() { return _pressure; }
    const speed_pressure& simulatedPressure() const { return _pressure; }

private:
    float pressureOf(const pointer_event& event, bool first);
    void extend(const pointer_event& event);

    tool_context _c;
    bool _highlighter;
    speed_pressure _pressure;
    stroke_ptr _stroke;
    bool _changed = false;
};

}  // namespace zarn::ink::inkpad
