#pragma once

// Where the page lies in the window: screen = pan + zoom * page, in drawable pixels (y down).
// The page is drawn at a whole-pixel pan, because the engine rounds viewport edges to whole pixels
// and the pan travels to the renderer as the viewport's corner (shaderVector carries only a
// scale); the mapping below uses that rounded pan, so that it agrees with the drawing.

#include <cmath>

#include "graphics/records.h"
#include "ink_renderer/ink_renderer.h"

namespace zarn::ink::inkpad {

struct page_rect {
    float x1, y1, x2, y2;
};

class canvas_view {
public:
    static constexpr float minZoom = 0.05f;
    static constexpr float maxZoom = 40.0f;

    float zoom() const { return _zoom; }
    // The pan in whole pixels, as the page is drawn.
    float panX() const { return std::round(_panX); }
    float panY() const { return std::round(_panY); }

    float toScreenX(float pageX) const { return panX() + _zoom * pageX; }
    float toScreenY(float pageY) const { return panY() + _zoom * pageY; }
    float toPageX(float screenX) const { return (screenX - panX()) / _zoom; }
    float toPageY(float screenY) const { return (screenY - panY()) / _zoom; }

    // Moves the page; fractions add up over many small moves.
    void panBy(float dx, float dy);
    // Multiplies the zoom by `factor` (clamped to minZoom..maxZoom) keeping the page point under
    // (screenX, screenY) where it is, to the pixel.
    void zoomAround(float screenX, float screenY, float factor);
    // Shows `page` whole and centred in a drawable of width x height with `margin` pixels around.
    void fit(const page_rect& page, float width, float height, float margin);
    void reset() { _zoom = 1.0f, _panX = 0.0f, _panY = 0.0f; }

    // What drawInk needs to draw the page into a drawable of width x height.
    graphics::viewport viewport(float width, float height) const;
    float2 shaderVector(float width, float height) const;

private:
    float _zoom = 1.0f;
    float _panX = 0.0f;
    float _panY = 0.0f;
};

}  // namespace zarn::ink::inkpad
