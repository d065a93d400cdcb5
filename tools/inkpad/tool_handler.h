#pragma once

// What every tool of the pad takes: pointer events in drawable pixels, and the parts of the pad
// it may change. One handler per tool (pen_tool.h, eraser_tool.h, select_tool.h, pan_tool.h);
// the session routes each gesture to one of them, from press to release.

#include <cstdint>
#include <string>

#include "tools/inkpad/canvas_view.h"
#include "tools/inkpad/pad_document.h"
#include "tools/inkpad/selection.h"

namespace zarn::ink::inkpad {

struct pointer_event {
    float x = 0.0f;  // drawable pixels, y down
    float y = 0.0f;
    float pressure = -1.0f;  // 0..1 from a pen or touch, below 0 from a mouse
    double timeMs = 0.0;
};

// What the pen and the highlighter put on the page, and how the eraser and selection work.
struct tool_settings {
    std::uint32_t color = 1;
    float penWidth = 1.5f;  // half widths drawn at the mean pressure
    float highlighterWidth = 8.0f;
    // How pressure becomes width (host/input/pressure_mapping.h): the widest ink over the
    // narrowest, and the curve's name ("linear", "soft", "firm").
    float pressureRange = 3.0f;
    std::string pressureCurve = "linear";
    // A mouse's pressure from its speed (slow is wide); off, it draws the nominal width.
    bool speedPressure = true;
    // The host kit's input pipeline (host/input/stroke_input.h): resampling, a jitter filter,
    // a predicted tail drawn ahead of the pen, tapered ends. Off: the events' points as they
    // come, through the pressure mapping alone.
    bool inputPipeline = true;
    float eraserRadius = 6.0f;  // drawable pixels, at any zoom
    bool partialEraser = true;  // erase the ink under the eraser, not whole strokes
    bool lasso = false;         // select with a free outline instead of a rectangle
};

struct tool_context {
    pad_document& document;
    canvas_view& view;
    class selection& selection;
    tool_settings& settings;
};

class tool_handler {
public:
    virtual ~tool_handler() = default;
    virtual void press(const pointer_event& event) = 0;
    virtual void motion(const pointer_event& event) = 0;
    virtual void release(const pointer_event& event) = 0;
    // Ends the gesture under way where it got to (the pointer left the window, a file is about
    // to be opened, the pad is closing).
    virtual void finish() = 0;
    virtual bool active() const = 0;
};

}  // namespace zarn::ink::inkpad
