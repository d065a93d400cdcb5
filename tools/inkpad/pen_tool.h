#pragma once

// The pen and the highlighter: a press starts a stroke under the pointer, motion adds points,
// release puts the stroke on the page as one change of the document. While the stroke is under
// the pen it is the live stroke, which the window draws over the finished ink.
//
// Pressure: a pen's or a touch's own, a mouse's from its speed (or the mean pressure with
// tool_settings::speedPressure off), put onto the library's factors by the host kit's pressure
// mapping, so that the stroke's width at the mean pressure is the tool's width and light and
// heavy, fast and slow visibly differ. With tool_settings::inputPipeline (the default) the
// events go through the host kit's input pipeline instead, which does the same mapping and also
// filters the points, predicts a provisional tail (tail()) and tapers the ends.

#include <optional>
#include <vector>

#include "host/input/pressure_mapping.h"
#include "host/input/speed_pressure.h"
#include "host/input/stroke_input.h"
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
    // The provisional tail ahead of the live stroke for a frame drawn at `nowMs` (the events'
    // clock), in page units: empty without the input pipeline or before it predicts.
    const std::vector<ink_point>& tail(double nowMs);

private:
    float pressureOf(const pointer_event& event, bool first);
    void extend(const pointer_event& event);
    input::input_event pipelineEvent(const pointer_event& event) const;

    tool_context _c;
    bool _highlighter;
    input::speed_pressure _speed;
    std::optional<input::stroke_input> _pipeline;  // the stroke's, from press to release
    std::vector<ink_point> _noTail;
    std::optional<input::pressure_mapping> _mapping;  // the stroke's, from press to release
    stroke_ptr _stroke;
    bool _changed = false;
};

}  // namespace zarn::ink::inkpad
