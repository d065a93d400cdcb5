#include <cstddef>

#include "ink_renderer/renderer/renderer.h"
#include "ink_renderer/renderer/stroke_points.h"

namespace zarn::ink {

namespace {

// A turn of the normal beyond this, from one sample to the next, gets a round join.
constexpr float kCornerDegrees = 25.0f;

}  // namespace

// One side pair per curve sample but the last, oriented by the sample's join normal, with a dot
// where the normal turns sharply. `running` carries the previous normal across calls.
static void samplePass(ink_renderer& r, const std::vector<ink_point>& samples, float2& running,
                       ink_renderer::ink_vertex*& pos) {
    for (std::size_t k = 0; k + 1 < samples.size(); ++k) {
        const ink_point& prev = k == 0 ? r._lastSample : samples[k - 1];
        const ink_point& cur = samples[k];
        const ink_point& next = samples[k + 1];
        const float2 n =
            ink_renderer::joinNormal(positionOf(prev), positionOf(cur), positionOf(next));
        const float a = ink_renderer::toDegrees(ink_renderer::angleBetween(n, running));
        if (a > kCornerDegrees) {
            ink_point c = cur;
            c.pressure = (prev.pressure + cur.pressure + next.pressure) / 3.0f;
            r._vertexEnd += r.emitSidePair(c, n, pos);
            r._vertexEnd += r.emitDot(c, n, pos);
        } else {
            r._vertexEnd += r.emitSidePair(cur, n, pos);
        }
        running = n;
    }
}

// Cubic segments through the raw points. The segment ending at the newest point depends on the
// point after it, so each point first writes the final form of the segment before, commits, and
// then writes the provisional newest segment and the end cap.
void ink_renderer::tessellateSmooth(std::uint32_t i, ink_vertex*& pos) {
    const auto points = pointsOf(*_stroke);
    const std::uint32_t count = points->size();
    if (i == 0) {
        const float2 n = pointNormal(0);
        _vertexEnd += emitDot(pointAt(*points, count, 0), n, pos);
        return;
    }
    if (i == 1) {
        // A straight capsule until a third point gives a curve.
        const float2 n0 = pointNormal(0);
        _vertexEnd += emitDot(pointAt(*points, count, 0), n0, pos);
        const float2 n = pointNormal(1);
        const ink_point p1 = pointAt(*points, count, 1);
        _vertexEnd += emitSidePair(p1, n, pos);
        _vertexEnd += emitDot(p1, n, pos);
        return;
    }

    std::vector<ink_point> a = buildControlPoints(i - 2, i - 1);
    std::vector<ink_point> b = sampleCurve(a);
    if (i == 2) {
        // The start cap, written with the curve's first direction.
        const float2 n = joinNormal(positionOf(a[0]), positionOf(a[1]), positionOf(b[1]));
        _lastNormal = n;
        _vertexEnd += emitDot(a[1], n, pos);
        _lastSample = a[0];
    }
    samplePass(*this, b, _lastNormal, pos);
    _lastSample = b[b.size() - 2];
    _vertexCommit = _vertexEnd;
    _tailNormal = _lastNormal;

    a = buildControlPoints(i - 1, i);
    b = sampleCurve(a);
    samplePass(*this, b, _tailNormal, pos);

    const float2 n = joinNormal(positionOf(b[b.size() - 2]), positionOf(a[2]), positionOf(a[3]));
    _vertexEnd += emitSidePair(a[2], n, pos);
    _vertexEnd += emitDot(a[2], n, pos);

    // A short last step with falling pressure would end in a blob: a dot at the previous point
    // finishes the stroke there, and all of it is committed.
    if (overlaps(a[1], a[2]) && (a[1].pressure - a[2].pressure) / a[1].pressure > 0.1f) {
        const float2 np = pointNormal(i - 1);
        _vertexEnd += emitSidePair(a[1], np, pos);
        _vertexEnd += emitDot(a[1], np, pos);
        _vertexCommit = _vertexEnd;
    }
}

}  // namespace zarn::ink
