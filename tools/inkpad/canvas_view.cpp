#include "tools/inkpad/canvas_view.h"

#include <algorithm>

namespace zarn::ink::inkpad {

namespace {

// One axis: keeps `pan` within [low, 0], moving `frame` (the page point drawn at `pan`) only
// when it must, since a new frame means new geometry for every stroke. The frame goes to the
// page's origin where that origin can serve, so that a page near it keeps its geometry
// untranslated; otherwise the window is put in the middle of the range, which leaves room to pan
// either way before the frame moves again.
bool settleAxis(double& pan, double& frame, double low, float zoom) {
    if (pan >= low && pan <= 0.0) {
        return false;
    }
    const double originPan = pan - frame * zoom;  // where page coordinate 0 would be drawn
    if (originPan >= low && originPan <= 0.0) {
        pan = originPan;
        frame = 0.0;
        return true;
    }
    const double target = std::round(low / 2.0);
    frame += (target - pan) / zoom;
    pan = target;
    return true;
}

}  // namespace

void canvas_view::setWindow(float width, float height, float maxViewport) {
    _width = std::max(width, 1.0f);
    _height = std::max(height, 1.0f);
    _maxViewport = std::max(maxViewport, std::max(_width, _height));
    settle();
}

void canvas_view::setInsets(float top, float bottom) {
    _insetTop = std::max(top, 0.0f);
    _insetBottom = std::max(bottom, 0.0f);
}

void canvas_view::settle() {
    const bool x = settleAxis(_panX, _frameX, double{_width} - _maxViewport, _zoom);
    const bool y = settleAxis(_panY, _frameY, double{_height} - _maxViewport, _zoom);
    if (x || y) {
        ++_frameSerial;
    }
}

float canvas_view::toScreenX(double pageX) const {
    return static_cast<float>(panX() + _zoom * (pageX - _frameX));
}
float canvas_view::toScreenY(double pageY) const {
    return static_cast<float>(panY() + _zoom * (pageY - _frameY));
}
float canvas_view::toPageX(float screenX) const {
    return static_cast<float>(_frameX + (double{screenX} - panX()) / _zoom);
}
float canvas_view::toPageY(float screenY) const {
    return static_cast<float>(_frameY + (double{screenY} - panY()) / _zoom);
}

page_rect canvas_view::visiblePage() const {
    return {toPageX(0.0f), toPageY(0.0f), toPageX(_width), toPageY(_height)};
}

void canvas_view::panBy(float dx, float dy) {
    if (!std::isfinite(dx) || !std::isfinite(dy)) {
        return;
    }
    _panX += dx;
    _panY += dy;
    settle();
}

void canvas_view::zoomAround(float screenX, float screenY, float factor) {
    if (!(factor > 0.0f) || !std::isfinite(factor)) {
        return;
    }
    const double pageX = _frameX + (double{screenX} - panX()) / _zoom;
    const double pageY = _frameY + (double{screenY} - panY()) / _zoom;
    _zoom = std::clamp(_zoom * factor, minZoom, maxZoom);
    _panX = std::round(screenX - (pageX - _frameX) * _zoom);
    _panY = std::round(screenY - (pageY - _frameY) * _zoom);
    settle();
}

void canvas_view::fit(const page_rect& page, float margin, float largestZoom) {
    const double x1 = std::min(page.x1, page.x2), x2 = std::max(page.x1, page.x2);
    const double y1 = std::min(page.y1, page.y2), y2 = std::max(page.y1, page.y2);
    if (!std::isfinite(x1) || !std::isfinite(x2) || !std::isfinite(y1) || !std::isfinite(y2)) {
        reset();
        return;
    }
    const double pageWidth = std::max(x2 - x1, 1e-3);
    const double pageHeight = std::max(y2 - y1, 1e-3);
    const double roomHeight = std::max(double{_height} - _insetTop - _insetBottom, 1.0);
    const double roomX = std::max(double{_width} - 2.0 * margin, 1.0);
    const double roomY = std::max(roomHeight - 2.0 * margin, 1.0);
    const auto zoom = static_cast<float>(std::min(roomX / pageWidth, roomY / pageHeight));
    _zoom = std::clamp(std::min(zoom, largestZoom), minZoom, maxZoom);
    // The page's centre at the centre of the room, to the whole pixel.
    _panX = std::round(_width / 2.0 - ((x1 + x2) / 2.0 - _frameX) * _zoom);
    _panY = std::round(_insetTop + roomHeight / 2.0 - ((y1 + y2) / 2.0 - _frameY) * _zoom);
    settle();
}

void canvas_view::reset() {
    _zoom = 1.0f;
    _panX = _frameX;
    _panY = _frameY;
    settle();
}

graphics::viewport canvas_view::viewport() const {
    graphics::viewport v;
    // The same size whatever the pan: the vertex stage's scale (2 zoom / size) then stays the
    // same, so ink drawn before a pan and moved as pixels matches ink drawn after it, and ink
    // drawn into any part of any target matches ink drawn whole, to the bit.
    v.left = panX();
    v.top = panY();
    v.width = _maxViewport;
    v.height = _maxViewport;
    v.minDepth = 0.0f;
    v.maxDepth = 1.0f;
    return v;
}

float2 canvas_view::shaderVector() const {
    const graphics::viewport v = viewport();
    return {2.0f * _zoom / v.width, 2.0f * _zoom / v.height};
}

}  // namespace zarn::ink::inkpad
