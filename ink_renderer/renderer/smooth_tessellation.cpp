#include <cmath>

#include "ink_renderer/renderer/stroke_tessellator.h"

namespace zarn::ink {

namespace {

// A last step within the mean half width whose pressure falls by more than this fraction ends
// with a dot at the previous point.
constexpr float kPressureFall = 0.1f;

}  // namespace

// One side pair per curve sample but the last, oriented by the sample's join normal, with a dot
// where the normal turns sharply. `running` carries the previous normal across calls. Each
// sample's operations are those of joinNormal, clampedCosine and sidePair, in their order; the
// running normal's length is carried from the sample before instead of computed again, and the
// side pairs of a run that fits the store are written without a growth test each. Segments of
// the fewest samples, most of them, take a copy of the loop whose count is known.
template <bool kWrite>
void stroke_tessellator::samplePass(const ink_point& first, float2& running) {
    if (_samples.count == kMinSamples) {
        samplePassOf<kWrite, kMinSamples - 1>(first, running);
    } else {
        samplePassOf<kWrite, 0>(first, running);
    }
}

template <bool kWrite, std::uint32_t kPairs>
void stroke_tessellator::samplePassOf(const ink_point& first, float2& running) {
    curve_samples& s = _samples;
    const std::uint32_t pairs = kPairs != 0 ? kPairs : s.count - 1;
    // Sample k is at k + 1, the point before the first one at 0.
    s.x[0] = first.x;
    s.y[0] = first.y;
    s.pressure[0] = first.pressure;
    const auto& x = s.x;
    const auto& y = s.y;
    const auto& p = s.pressure;
    float rx = running.x;
    float ry = running.y;
    float rl = geometry::length(running);
    bool fast = !kWrite || _writer.fits(2u * std::uint64_t{pairs});
    std::uint32_t fastWritten = 0;
    // The fast side pairs are written through a local cursor and bounds, which no vertex store
    // can alias, and handed back to the writer around every other write.
    vertex_writer::ink_vertex* out = _writer.cursor();
    lanes::bounds_lanes bounds = _writer.boundsLanes();
    // The running normal is state: a pass that a host exception cuts short (a refused or failed
    // growth) leaves in it the normal of the last sample it finished, as the pass had got to.
    // Read once: the vertex writes may alias any float, so these would be read again each sample.
    const float width = _values.width;
    const float floor = _values.floor;
    try {
        std::uint32_t k = 0;
        while (k < pairs) {
            float nx = 0.0f;
            float ny = 0.0f;
            float nl = 0.0f;
            // The side pairs that fit and turn no corner, in a loop that calls nothing, so that
            // its values stay in registers; the sample that ends it is taken below.
            bool corner = false;
            for (; k < pairs; ++k) {
                // joinNormal(prev, cur, next): the perpendiculars ahead and behind, summed,
                // normalised; (0, 0) for a zero sum.
                const float vx = (y[k + 2] - y[k + 1]) + (y[k + 1] - y[k]);
                const float vy = -(x[k + 2] - x[k + 1]) + -(x[k + 1] - x[k]);
                const float l = std::sqrt(vx * vx + vy * vy);
                nx = l == 0.0f ? 0.0f : vx / l;
                ny = l == 0.0f ? 0.0f : vy / l;
                nl = std::sqrt(nx * nx + ny * ny);
                // clampedCosine(n, running) < kCornerCosine: clamping changes no answer of the
                // strict comparison (below 0 passes, above 1 fails either way, NaN fails), so it
                // is left out.
                const float c = (nx * rx + ny * ry) / (nl * rl);
                corner = cornerByCosine(c);
                if (corner || !fast) {
                    break;
                }
                // sidePair: p -/+ n h.
                const float h = geometry::halfWidth(width, floor, p[k + 1]);
                lanes::sidePair<kWrite>(out, bounds, x[k + 1], y[k + 1], p[k + 1], nx * h, ny * h,
                                        kEdgeOutlineFirst, kEdgeOutlineSecond);
                if constexpr (kWrite) {
                    out += 2;
                    fastWritten += 2;
                }
                rx = nx;
                ry = ny;
                rl = nl;
            }
            if (k == pairs) {
                break;
            }
            const float2 n{nx, ny};
            if (corner) {
                _writer.resume(out, bounds);
                written<kWrite>(fastWritten);
                fastWritten = 0;
                // A corner's side pair and dot take the mean pressure of the three samples.
                const ink_point cp{x[k + 1], y[k + 1], (p[k] + p[k + 1] + p[k + 2]) / 3.0f, s.aux1,
                                   s.aux2};
                emitSidePair<kWrite>(cp, n);
                emitDot<kWrite>(cp, n);
                fast = !kWrite || _writer.fits(2u * std::uint64_t{pairs - k - 1});
                out = _writer.cursor();
                bounds = _writer.boundsLanes();
            } else {
                _writer.resume(out, bounds);
                emitSidePair<kWrite>(s[k], n);
                out = _writer.cursor();
                bounds = _writer.boundsLanes();
            }
            rx = nx;
            ry = ny;
            rl = nl;
            ++k;
        }
    } catch (...) {
        running = float2{rx, ry};
        throw;
    }
    _writer.resume(out, bounds);
    written<kWrite>(fastWritten);
    running = float2{rx, ry};
}

template <bool kWrite>
void stroke_tessellator::endCap(const control_points& a) {
    if constexpr (!kWrite) {
        // The cap's side pair lies on its dot's rim: a dot inside the bounds leaves nothing to do.
        if (dotInsideBounds(_writer.boundsLanes(), a[2], _values.halfWidth(a[2]),
                            _values.segments)) {
            return;
        }
    }
    const float2 n = geometry::joinNormal(geometry::positionOf(_samples[_samples.count - 2]),
                                          geometry::positionOf(a[2]), geometry::positionOf(a[3]));
    emitSidePair<kWrite>(a[2], n);
    emitDot<kWrite>(a[2], n);
}

// A short last step with falling pressure would end in a blob.
bool stroke_tessellator::fallingPressure(const control_points& a) const {
    return overlaps(_values, a[1], a[2]) &&
           (a[1].pressure - a[2].pressure) / a[1].pressure > kPressureFall;
}

// Cubic segments through the raw points. The segment ending at the newest point depends on the
// point after it, so each point first writes the final form of the segment before, commits, and
// then writes the provisional newest segment and the end cap.
void stroke_tessellator::smoothPoint(std::uint32_t i, bool last) {
    if (i == 0) {
        const float2 n = pointNormal(0);
        const ink_point p0 = point(0);
        if (!last && holdable(dotVertexCount(_values.segments))) {
            // Point 1 writes this dot again, the same, first.
            hold(tail_kind::startDot, true, 0);
            _pending.p = p0;
            _pending.n = n;
            return;
        }
        emitDot<true>(p0, n);
        return;
    }
    if (i == 1) {
        // A straight capsule until a third point gives a curve; the third point starts over
        // with a start cap of another direction, so this is always written.
        const float2 n0 = pointNormal(0);
        emitDot<true>(point(0), n0);
        // Only now rewritten: until then the held start dot is still to be taken in.
        _pending.kind = tail_kind::none;
        const float2 n = pointNormal(1);
        const ink_point p1 = point(1);
        emitSidePair<true>(p1, n);
        emitDot<true>(p1, n);
        return;
    }

    // The committed segment: when the previous point's tail is pending, it is this segment as
    // the tail would have written it, since neither the points nor the running normal changed.
    const bool tailPending = _pending.kind == tail_kind::smoothSegment;
    if (!tailPending) {
        controlPoints(i - 2, i - 1);
    }
    const control_points& a = _segment;
    samplesOf(a);
    if (i == 2) {
        // The start cap, written with the curve's first direction.
        const float2 n =
            geometry::joinNormal(geometry::positionOf(a[0]), geometry::positionOf(a[1]),
                                 geometry::positionOf(_samples[1]));
        _state._lastNormal = n;
        emitDot<true>(a[1], n);
        _state._lastSample = a[0];
    }
    samplePass<true>(_state._lastSample, _state._lastNormal);
    if (tailPending) {
        // The pending tail's end cap, which the next segment overwrites.
        endCap<false>(a);
        _pending.kind = tail_kind::none;
    }
    _state._lastSample = _samples[_samples.count - 2];
    commit();
    _state._tailNormal = _state._lastNormal;

    // The provisional segment.
    controlPoints(i - 1, i);
    const control_points& b = _segment;
    const bool falling = fallingPressure(b);
    bool sampled = false;
    if (!last && !falling) {
        // Near the store's end, the segment's own sample count bounds its tail more tightly.
        bool fits = holdable(smoothTailBound(kMaxSamples));
        if (!fits) {
            samplesOf(b);
            sampled = true;
            fits = holdable(smoothTailBound(_samples.count));
        }
        if (fits) {
            hold(tail_kind::smoothSegment, true, i);
            return;
        }
    }
    if (!sampled) {
        samplesOf(b);
    }
    samplePass<true>(_state._lastSample, _state._tailNormal);
    endCap<true>(b);
    if (falling) {
        // A dot at the previous point finishes the stroke there, and all of it is committed.
        const float2 np = pointNormal(i - 1);
        emitSidePair<true>(b[1], np);
        emitDot<true>(b[1], np);
        commit();
    }
}

template void stroke_tessellator::samplePass<false>(const ink_point&, float2&);
template void stroke_tessellator::endCap<false>(const control_points&);

}  // namespace zarn::ink
