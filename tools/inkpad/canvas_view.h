#pragma once

// Where the page lies in the window: screen = pan + zoom * page, in drawable pixels (y down).
//
// The renderer's vertex stage only scales (clip = x * sx - 1), so page coordinate 0 is always
// the left edge of the viewport and nothing left of it can be drawn: the page starts at (0, 0),
// like a sheet whose corner is the origin. The pan travels as the viewport's corner, which may
// lie above and left of the window (pan <= 0), and the viewport reaches to the window's far
// edge, so it grows as the page is panned; its size is bounded by the GL implementation's
// viewport limit (maxViewport), and the pan with it. The pan is drawn in whole pixels (the
// engine rounds viewport edges); the mapping below uses that rounded pan, so that it agrees
// with the drawing.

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

    // The drawable's size and the largest viewport side the GL implementation allows.
    void setWindow(float width, float height, float maxViewport);

    float zoom() const { return _zoom; }
    // The pan in whole pixels, as the page is drawn.
    float panX() const { return std::round(_panX); }
    float panY() const { return std::round(_panY); }

    float toScreenX(float pageX) const { return panX() + _zoom * pageX; }
    float toScreenY(float pageY) const { return panY() + _zoom * pageY; }
    float toPageX(float screenX) const { return (screenX - panX()) / _zoom; }
    float toPageY(float screenY) const { return (screenY - panY()) / _zoom; }

    // Moves the page; fractions add up over many small moves. The page's corner stays at or
    // above and left of the window's, and the viewport within maxViewport.
    void panBy(float dx, float dy);
    // Multiplies the zoom by `factor` (clamped to minZoom..maxZoom) keeping the page point under
    // (screenX, screenY) where it is, to the pixel, as far as the pan's bounds allow.
    void zoomAround(float screenX, float screenY, float factor);
    // Shows `page` whole, centred where the page's corner allows, with `margin` pixels around.
    void fit(const page_rect& page, float margin);

    // What drawInk needs to draw the page into the window.
    graphics::viewport viewport() const;
    float2 shaderVector() const;

private:
    void clampPan();

    float _width = 1.0f;
    float _height = 1.0f;
    float _maxViewport = 16384.0f;
    float _zoom = 1.0f;
    float _panX = 0.0f;
    float _panY = 0.0f;
};

}  // namespace zarn::ink::inkpad
