#pragma once

// The object a host plugs in between its pointer events and its drawing of the stroke under the
// pen: the input pipeline (stroke_input.h) and the two live renderers it feeds.
//
// - The live renderer holds the real stroke: reset at pen-down, updateStroke once a frame with the
//   points that arrived since, so its work per frame is the new points only.
// - The tail renderer holds the provisional tail: reset and updateStroke each frame with a stroke
//   of the tail's few points (the last real point, the head, the predicted points).
// Why a second renderer: a live renderer only ever appends. Points it has tessellated cannot be
// taken back except by reset, which would tessellate the whole stroke again every frame; the
// tail is replaced every frame, so it is a stroke of its own, starting on the stroke's last point
// with the same pen, and the two ends overlap in one round cap.
//
// Usage, per stroke:
//   1. begin(event, stroke) at pen-down; move(event) for each event;
//   2. each frame: update(now), then draw(...) after the kept ink (or draw the two renderers
//      yourself: live(), then tail() when hasTail());
//   3. end() at pen-up: the finished stroke, to add to the kept ink (addStroke); nothing is drawn
//      live after it.
// The renderers are the host's (createInkRenderer with its configuration and engine), given
// whole: this object calls only reset, updateStroke and drawInk on them.

#include <memory>

#include "graphics/graphics.h"
#include "host/input/stroke_input.h"
#include "ink_renderer/ink_renderer.h"

namespace zarn::ink::input {

class live_ink {
public:
    // Throws std::invalid_argument for an empty renderer or settings stroke_input refuses.
    live_ink(std::shared_ptr<iink_renderer> live, std::shared_ptr<iink_renderer> tail,
             input_settings settings = {});

    stroke_input& input() { return _input; }
    const stroke_input& input() const { return _input; }
    void setSettings(input_settings settings) { _input.setSettings(std::move(settings)); }

    void begin(const input_event& event, std::shared_ptr<host::ink_stroke> stroke);
    void move(const input_event& event) { _input.move(event); }
    // Brings the live renderer up to the stroke's points and rebuilds the tail for a frame drawn
    // at `nowMs` (the events' clock).
    void update(double nowMs);
    // Draws the live stroke and its tail, as drawInk does (first bundle and block 0, no ids).
    void draw(const std::shared_ptr<graphics::iengine>& engine, const float2& shaderVector,
              const graphics::viewport& area);
    std::shared_ptr<host::ink_stroke> end();
    std::shared_ptr<host::ink_stroke> end(const input_event& event);
    void cancel();

    bool drawing() const { return _input.drawing(); }
    bool hasTail() const { return _hasTail; }
    const std::shared_ptr<iink_renderer>& live() const { return _live; }
    const std::shared_ptr<iink_renderer>& tail() const { return _tail; }
    const std::shared_ptr<host::ink_stroke>& tailStroke() const { return _tailStroke; }

private:
    stroke_input _input;
    std::shared_ptr<iink_renderer> _live;
    std::shared_ptr<iink_renderer> _tail;
    std::shared_ptr<host::ink_stroke> _tailStroke;
    std::uint32_t _drawnPoints = 0;  // points of the stroke the live renderer has had
    bool _hasTail = false;
};

}  // namespace zarn::ink::input
