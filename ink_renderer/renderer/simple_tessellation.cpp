#include "ink_renderer/renderer/renderer.h"
#include "ink_renderer/renderer/stroke_points.h"

namespace zarn::ink {

// Straight quadrilaterals between the raw points, round caps, and a dot at every point whose
// successor lies within the mean half width. The newest point's side pair and dot stay
// provisional; everything before them is committed.
void ink_renderer::tessellateSimple(std::uint32_t i, ink_vertex*& pos) {
    const auto points = pointsOf(*_stroke);
    const std::uint32_t count = points->size();
    if (i == 0) {
        const float2 n = pointNormal(0);
        _vertexEnd += emitDot(pointAt(*points, count, 0), n, pos);
        return;
    }
    const ink_point cur = pointAt(*points, count, i);
    const ink_point prev = pointAt(*points, count, i - 1);

    float2 n = pointNormal(i - 1);
    if (i == 1) {
        // The start cap again, now that the stroke's direction is known.
        _vertexEnd += emitDot(prev, n, pos);
    } else {
        _vertexEnd += emitSidePair(prev, n, pos);
        if (overlaps(prev, cur)) {
            _vertexEnd += emitDot(prev, n, pos);
        }
    }
    _vertexCommit = _vertexEnd;

    n = pointNormal(i);
    _vertexEnd += emitSidePair(cur, n, pos);
    _vertexEnd += emitDot(cur, n, pos);
}

}  // namespace zarn::ink
