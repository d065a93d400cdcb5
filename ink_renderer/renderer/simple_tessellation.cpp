#include "ink_renderer/renderer/stroke_tessellator.h"

namespace zarn::ink {

// Straight quadrilaterals between the raw points, round caps, and a dot at every point whose
// successor lies within the mean half width. The newest point's side pair and dot stay
// provisional; everything before them is committed.
void stroke_tessellator::simplePoint(std::uint32_t i, bool last) {
    if (i == 0) {
        const float2 n = pointNormal(0);
        const ink_point p0 = point(0);
        if (!last && holdable(dotVertexCount(_values.segments))) {
            // Point 1 writes this dot again, the same, as its start cap.
            hold(tail_kind::startDot, false, 0);
            _pending.p = p0;
            _pending.n = n;
            return;
        }
        emitDot<true>(p0, n);
        return;
    }
    // In the window, which keeps both while this point's normal reads the point after.
    const ink_point& cur = point(i);
    const ink_point& prev = point(i - 1);
    const bool tailPending = _pending.kind == tail_kind::simpleTail;
    float2 n = tailPending ? _pending.n : pointNormal(i - 1);
    if (i == 1) {
        // The start cap again, now that the stroke's direction is known.
        emitDot<true>(prev, n);
    } else {
        emitSidePairInline<true>(prev, n);
        if (overlaps(_values, prev, cur)) {
            emitDot<true>(prev, n);
        } else if (tailPending) {
            // The pending tail's dot, which nothing writes again.
            emitDot<false>(prev, n);
        }
    }
    _pending.kind = tail_kind::none;
    commit();

    // pointNormal(i), from the points at hand: the host is asked for the point after only.
    if (std::uint64_t{i} + 1u < _count) {
        n = geometry::joinNormal(geometry::positionOf(prev), geometry::positionOf(cur),
                                 geometry::positionOf(point(i + 1)));
    } else {
        n = geometry::segmentNormal(geometry::positionOf(prev), geometry::positionOf(cur));
    }
    if (!last && holdable(2u + dotVertexCount(_values.segments))) {
        // The next point writes this side pair again, and the dot where it overlaps.
        hold(tail_kind::simpleTail, false, i);
        _pending.p = cur;
        _pending.n = n;
        return;
    }
    emitSidePairInline<true>(cur, n);
    emitDot<true>(cur, n);
}

}  // namespace zarn::ink
