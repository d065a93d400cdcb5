/*
 * Keeps a pan and a zoom and turns them into the viewport and scale for drawing the page. Whatever
 * changes the window, pan or zoom ends in clampPan, which relies on the limits setWindow stored.
 * Drawing and pointer mapping both read the rounded pan.
 */
#include "tools/inkpad/canvas_view.h"

#include <algorithm>

namespace zarn::ink::inkpad {

void canvas_view::setWindow(float width, float height, float maxViewport) {
    _width = std::max(width, 1.0f);
    _height = std::max(height, 1.0f);
    // Raised to the window's size so that clampPan's lower bounds are never above 0: std::clamp
    // needs them in order.
    _maxViewport = std::max(maxViewport, std::max(_width, _height));
    clampPan();
}

void canvas_view::clampPan() {
    // pan <= 0: the page's corner never enters the window; width - pan <= maxViewport: the
    // viewport, which reaches from the page's corner to the window's far edge, stays drawable.
    _panX = std::clamp(_panX, _width - _maxViewport, 0.0f);
    _panY = std::clamp(_panY, _height - _maxViewport, 0.0f);
}

void canvas_view::panBy(float dx, float dy) {
    _panX += dx;
    _panY += dy;
    clampPan();
}

void canvas_view::zoomAround(float screenX, float screenY, float factor) {
    if (!(factor > 0.0f) || !std::isfinite(factor)) {
        return;
    }
    // Taken before the zoom changes. At pan 0 and zoom 1, factor 2 around x = 100 gives pan 100 -
    // 100 * 2 = -100, so page x 100 stays at 100.
    const float pageX = toPageX(screenX);
    const float pageY = toPageY(screenY);
    _zoom = std::clamp(_zoom * factor, minZoom, maxZoom);
    _panX = std::round(screenX - pageX * _zoom);
    _panY = std::round(screenY - pageY * _zoom);
    clampPan();
}

void canvas_view::fit(const page_rect& page, float margin) {
    const float x1 = std::max(page.x1, 0.0f), y1 = std::max(page.y1, 0.0f);
    const float pageWidth = std::max(page.x2 - x1, 1.0f);
    const float pageHeight = std::max(page.y2 - y1, 1.0f);
    const float roomX = std::max(_width - 2.0f * margin, 1.0f);
    const float roomY = std::max(_height - 2.0f * margin, 1.0f);
    _zoom = std::clamp(std::min(roomX / pageWidth, roomY / pageHeight), minZoom, maxZoom);
    // Window 800, margin 50, page x from 200 to 1600, width deciding: zoom 0.5, pan 50 - 100 =
    // -50.
    _panX = std::round((_width - pageWidth * _zoom) / 2.0f - x1 * _zoom);
    _panY = std::round((_height - pageHeight * _zoom) / 2.0f - y1 * _zoom);
    clampPan();
}

graphics::viewport canvas_view::viewport() const {
    graphics::viewport v;
    v.left = panX();
    v.top = panY();
    v.width = _width - panX();
    v.height = _height - panY();
    v.minDepth = 0.0f;
    v.maxDepth = 1.0f;
    return v;
}

float2 canvas_view::shaderVector() const {
    const graphics::viewport v = viewport();
    return {2.0f * _zoom / v.width, 2.0f * _zoom / v.height};
}

}  // namespace zarn::ink::inkpad
