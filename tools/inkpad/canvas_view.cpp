#include "tools/inkpad/canvas_view.h"

#include <algorithm>
#include <cmath>

namespace zarn::ink::inkpad {

void canvas_view::panBy(float dx, float dy) {
    _panX += dx;
    _panY += dy;
}

void canvas_view::zoomAround(float screenX, float screenY, float factor) {
    if (!(factor > 0.0f) || !std::isfinite(factor)) {
        return;
    }
    const float pageX = toPageX(screenX);
    const float pageY = toPageY(screenY);
    _zoom = std::clamp(_zoom * factor, minZoom, maxZoom);
    _panX = std::round(screenX - pageX * _zoom);
    _panY = std::round(screenY - pageY * _zoom);
}

void canvas_view::fit(const page_rect& page, float width, float height, float margin) {
    const float pageWidth = std::max(page.x2 - page.x1, 1.0f);
    const float pageHeight = std::max(page.y2 - page.y1, 1.0f);
    const float roomX = std::max(width - 2.0f * margin, 1.0f);
    const float roomY = std::max(height - 2.0f * margin, 1.0f);
    _zoom = std::clamp(std::min(roomX / pageWidth, roomY / pageHeight), minZoom, maxZoom);
    _panX = std::round((width - pageWidth * _zoom) / 2.0f - page.x1 * _zoom);
    _panY = std::round((height - pageHeight * _zoom) / 2.0f - page.y1 * _zoom);
}

graphics::viewport canvas_view::viewport(float width, float height) const {
    graphics::viewport v;
    v.left = panX();
    v.top = panY();
    v.width = width;
    v.height = height;
    v.minDepth = 0.0f;
    v.maxDepth = 1.0f;
    return v;
}

float2 canvas_view::shaderVector(float width, float height) const {
    return {2.0f * _zoom / width, 2.0f * _zoom / height};
}

}  // namespace zarn::ink::inkpad
