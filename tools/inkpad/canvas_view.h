#pragma once

// Where the page lies in the window. The page is unbounded; the window shows it at a zoom, and
// a window pixel maps to the page point
//
//   page = frame + (screen - pan) / zoom        screen = pan + zoom * (page - frame)
//
// in drawable pixels with y down. The frame is the page point that the kept geometry takes as
// its origin: the renderer's vertex stage only scales (clip = x * sx - 1), so geometry
// coordinate 0 is always the viewport's left edge, and a viewport may neither start right of
// the window's left edge (nothing left of it could be drawn) nor be wider than the GL
// implementation allows (maxViewport). So the pan, the frame origin's place on the screen,
// stays within [width - maxViewport, 0] on each axis; a view change that would leave that range
// moves the frame instead (frameSerial() counts such moves, and the geometry must then be
// made again relative to the new frame). The pan is drawn in whole pixels (the engine rounds
// viewport edges); the mapping uses that rounded pan, so that it agrees with the drawing.

#include <cmath>
#include <cstdint>

#include "graphics/records.h"
#include "ink_renderer/ink_renderer.h"
#include "tools/inkpad/page_geometry.h"

namespace zarn::ink::inkpad {

class canvas_view {
public:
    static constexpr float minZoom = 0.01f;
    static constexpr float maxZoom = 64.0f;

    // The drawable's size and the largest viewport side the GL implementation allows.
    void setWindow(float width, float height, float maxViewport);
    float width() const { return _width; }
    float height() const { return _height; }
    // Window pixels at the top and bottom that the tool bar and status line cover: fit() keeps
    // the page out of them.
    void setInsets(float top, float bottom);

    float zoom() const { return _zoom; }
    // The frame origin's place on the screen, in whole pixels, as the page is drawn.
    float panX() const { return std::round(_panX); }
    float panY() const { return std::round(_panY); }
    double frameX() const { return _frameX; }
    double frameY() const { return _frameY; }
    std::uint64_t frameSerial() const { return _frameSerial; }

    float toScreenX(double pageX) const;
    float toScreenY(double pageY) const;
    float toPageX(float screenX) const;
    float toPageY(float screenY) const;
    // The page area the window shows.
    page_rect visiblePage() const;

    // Moves the page by (dx, dy) pixels; fractions add up over many small moves.
    void panBy(float dx, float dy);
    // Multiplies the zoom by `factor` (clamped to minZoom..maxZoom) keeping the page point under
    // (screenX, screenY) where it is, to the pixel. Non-finite or non-positive factors do nothing.
    void zoomAround(float screenX, float screenY, float factor);
    // Shows `page` whole and centred between the insets, with `margin` pixels around, zoomed no
    // further than `largestZoom`.
    void fit(const page_rect& page, float margin, float largestZoom = maxZoom);
    // Zoom 1 with the page's origin at the window's top left.
    void reset();

    // What drawInk needs to draw geometry made relative to the frame into the window: a viewport
    // from the frame origin's place, maxViewport on each side (it reaches past the window).
    graphics::viewport viewport() const;
    float2 shaderVector() const;

private:
    // Keeps the pan within its range, moving the frame where it must.
    void settle();

    float _width = 1.0f;
    float _height = 1.0f;
    float _maxViewport = 16384.0f;
    float _insetTop = 0.0f;
    float _insetBottom = 0.0f;
    float _zoom = 1.0f;
    double _panX = 0.0;
    double _panY = 0.0;
    double _frameX = 0.0;
    double _frameY = 0.0;
    std::uint64_t _frameSerial = 0;
};

}  // namespace zarn::ink::inkpad
