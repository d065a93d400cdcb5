#pragma once

// The stroke under the pen, drawn over the dry layer each frame by a renderer of its own, which
// tessellates only the points that arrived since the last frame, and the input pipeline's
// provisional tail ahead of it (a stroke of its own, made again each frame by a second renderer,
// as host/input/live_ink.h explains). Their geometry is made relative to the view's frame like
// the dry layer's: at frame (0, 0) the renderer reads the stroke itself, elsewhere a copy that
// follows it moved by the frame.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engines/gl/gl_engine.h"
#include "host/ink_configuration.h"
#include "tools/inkpad/canvas_view.h"
#include "tools/inkpad/pad_document.h"

namespace zarn::ink::inkpad {

class live_ink {
public:
    live_ink(std::shared_ptr<host::ink_configuration> configuration,
             std::shared_ptr<graphics::gl::igl_engine> engine);

    // Takes the new points of `stroke` (null: none under the pen).
    void update(const stroke_ptr& stroke, const canvas_view& view);
    // The tail to draw after the stroke this frame, in page units (empty: none).
    void setTail(const std::vector<ink_point>& tail, const canvas_view& view);
    // Draws it into the bound host framebuffer.
    void draw(const canvas_view& view);

private:
    std::shared_ptr<graphics::gl::igl_engine> _engine;
    std::shared_ptr<iink_renderer> _renderer;
    std::shared_ptr<iink_renderer> _tailRenderer;
    stroke_ptr _tail;  // the tail as a stroke with the live stroke's pen, or null
    stroke_ptr _source;
    stroke_ptr _framed;
    std::uint64_t _frame = 0;
    std::size_t _taken = 0;  // points of the source in the framed copy
};

}  // namespace zarn::ink::inkpad
