#include "ink_renderer/renderer/stroke_tessellator.h"

#include <limits>
#include <stdexcept>

namespace zarn::ink {

stroke_tessellator::stroke_tessellator(ink_renderer& renderer, iink_point_list& points,
                                       std::uint32_t count)
    : _renderer(renderer),
      _state(renderer.tessellation()),
      _points(points),
      _count(count),
      _writer(renderer) {}

void stroke_tessellator::start() {
    _writer.moveTo(_state.vertexCommit());
    _values.width = _renderer.stroke()->getWidth();
    _values.floor = geometry::pressureFloor(_values.width);
    _values.segments = _renderer.configuration().getDotSegmentCount();
    // The rotation is made for the count in force, should the host have changed it since the
    // last time (its promise notwithstanding), so that every rim closes.
    _state.useSegments(_values.segments);
    _values.rimStep = _state.dotRotation();
    _windowIndex.fill(std::numeric_limits<std::uint64_t>::max());
    _started = true;
}

const ink_point& stroke_tessellator::fetch(std::uint32_t j) {
    // Checked against the count asked in this call: the host is never asked for an index
    // beyond the count it gave.
    if (j >= _count) {
        throw std::out_of_range("point index beyond the stroke's points");
    }
    const std::uint32_t slot = j % kWindow;
    _window[slot] = _points.at(j);
    _windowIndex[slot] = j;
    return _window[slot];
}

float2 stroke_tessellator::pointNormal(std::uint32_t i) {
    const bool hasPrevious = i > 0;
    // Written without count - 1 so that an empty list cannot wrap into "has a next point".
    const bool hasNext = std::uint64_t{i} + 1u < _count;
    if (!hasPrevious && !hasNext) {
        return float2{0.0f, 1.0f};
    }
    const float2 current = geometry::positionOf(point(i));
    if (!hasNext) {
        return geometry::segmentNormal(geometry::positionOf(point(i - 1)), current);
    }
    const float2 next = geometry::positionOf(point(i + 1));
    if (!hasPrevious) {
        return geometry::segmentNormal(current, next);
    }
    return geometry::joinNormal(geometry::positionOf(point(i - 1)), current, next);
}

void stroke_tessellator::controlPoints(std::uint32_t i0, std::uint32_t i1) {
    // By reference into the window, which holds all four at once.
    const ink_point& a0 = point(i0 > 0 ? i0 - 1 : i0);
    const ink_point& d = point(i0);
    const ink_point& g = point(i1);
    // i1 + 1 >= count rather than i1 == count - 1: no wrap for an empty list.
    if (std::uint64_t{i1} + 1u >= _count) {
        buildControlPoints(a0, d, g, nullptr, _segment);
        return;
    }
    buildControlPoints(a0, d, g, &point(i1 + 1), _segment);
}

void stroke_tessellator::samplesOf(const control_points& a) {
    if (!_curveAsked) {
        _curve.spacing = _renderer.configuration().getSampleSpacing();
        // Both answers sample the same way; the value is still asked, as hosts may count on it.
        static_cast<void>(_renderer.configuration().getSamplingFlag());
        _curveAsked = true;
    }
    sampleCurve(a, _curve, _samples);
}

void stroke_tessellator::abandonPending() {
    const pending_tail tail = _pending;
    _pending.kind = tail_kind::none;
    if (tail.kind == tail_kind::none) {
        return;
    }
    // The tail lies at the commit (the point that was to rewrite it had not committed yet), and
    // was held because it fits there: taking it in asks the host nothing.
    _writer.moveTo(_state.vertexCommit());
    switch (tail.kind) {
        case tail_kind::none:
            break;
        case tail_kind::startDot:
            emitDot<false>(tail.p, tail.n);
            break;
        case tail_kind::simpleTail:
            emitSidePair<false>(tail.p, tail.n);
            emitDot<false>(tail.p, tail.n);
            break;
        case tail_kind::smoothSegment: {
            // The spacing was asked when the segment before was sampled. The segment, the
            // running normal and the last sample are still as the tail left them.
            sampleCurve(_segment, _curve, _samples);
            float2 running = _state._tailNormal;
            const ink_point lastSample = _state._lastSample;
            samplePass<false>(lastSample, running);
            endCap<false>(_segment);
            break;
        }
    }
}

}  // namespace zarn::ink
