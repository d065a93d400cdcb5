#pragma once

// The stroke tessellator: one intake call's run over the points of a stroke, on either path
// (smoothed or simple), writing through a vertex writer. What cannot change within the call is
// asked of the host once, when the call's first point is tessellated: the stroke's width and the
// dot segment count, and for the smoothed path the sample spacing and the sampling flag (the
// point list and its count are asked by the caller); useSmoothing is still asked for every point.
//
// The end of the stroke is provisional: each point rewrites the geometry that depends on it.
// Within one call, the provisional tail of a point that is not the call's last would be
// rewritten by the next point before anything could see it, so it is not written: it is held as
// pending, and the next point writes the same vertices in their final form. The bounds still
// take in every vertex the tail would have written, in the same order, so that they come out bit
// for bit as if it had been written.
//
// A tail is held only where it surely fits the store without growth. Growth asks the host (which
// may refuse it with the budget signal, or fail), so it must come at the vertex where writing
// every tail would first reach the store's last slot: a tail that might reach it is written, and
// the growth, a refusal or a failure comes inside the point that writes it. So a held tail never
// needs growth, neither when the next point rewrites it nor when it is abandoned, and every
// growth is asked exactly once.

#include <array>
#include <cstdint>

#include "ink_renderer/renderer/curve_sampling.h"
#include "ink_renderer/renderer/primitives.h"
#include "ink_renderer/renderer/renderer.h"
#include "ink_renderer/renderer/vertex_writer.h"

namespace zarn::ink {

class stroke_tessellator {
public:
    // For the `count` points of `points` (the count the caller asked in this call). Asks the
    // host nothing until start().
    stroke_tessellator(ink_renderer& renderer, iink_point_list& points, std::uint32_t count);

    // Before the first point: moves to the commit (growing the store, which may ask the host),
    // asks the width of the renderer's current stroke and the dot segment count, and brings the
    // dot rotation to that count.
    void start();
    bool started() const { return _started; }

    // Continues at the renderer's commit: the write position of the next point.
    void restartAtCommit() { _writer.moveTo(_state.vertexCommit()); }

    // Tessellates point i (below the count) with the smoothed or the simple path. `last` says
    // that no further point follows in this call, so that its tail must be written.
    void tessellate(std::uint32_t i, bool smooth, bool last) {
        if (_pending.kind != tail_kind::none &&
            (_pending.smooth != smooth || std::uint64_t{_pending.point} + 1u != i)) {
            // The next point takes the other path: nothing rewrites the tail as it was.
            abandonPending();
        }
        if (smooth) {
            smoothPoint(i, last);
        } else {
            simplePoint(i, last);
        }
    }

    // Takes into the bounds a pending tail that no point rewrote (the next point takes the other
    // path, or the call stopped or failed): bounds only, at the commit where the tail lies.
    void abandonPending();

private:
    // Point j of the stroke, checked against the count; the last few points are kept, so that
    // the host is asked for each point about once.
    const ink_point& point(std::uint32_t j) {
        const std::uint32_t slot = j % kWindow;
        if (_windowIndex[slot] == j) {
            return _window[slot];
        }
        return fetch(j);
    }
    // point() for a point not in the window: asks the host.
    const ink_point& fetch(std::uint32_t j);
    float2 pointNormal(std::uint32_t i);
    // The control points of the segment from point i0 to i1, into _segment.
    void controlPoints(std::uint32_t i0, std::uint32_t i1);
    void samplesOf(const control_points& a);

    void simplePoint(std::uint32_t i, bool last);
    void smoothPoint(std::uint32_t i, bool last);
    template <bool kWrite>
    void samplePass(const ink_point& first, float2& running);
    // samplePass for kPairs side pairs (0: as many as the samples give).
    template <bool kWrite, std::uint32_t kPairs>
    void samplePassOf(const ink_point& first, float2& running);
    template <bool kWrite>
    void endCap(const control_points& a);
    bool fallingPressure(const control_points& a) const;

    template <bool kWrite>
    void emitSidePair(const ink_point& p, const float2& n) {
        written<kWrite>(sidePair<kWrite>(_writer, _values, p, n));
    }
    template <bool kWrite>
    void emitSidePairInline(const ink_point& p, const float2& n) {
        written<kWrite>(sidePairInline<kWrite>(_writer, _values, p, n));
    }
    template <bool kWrite>
    void emitDot(const ink_point& p, const float2& n) {
        written<kWrite>(dot<kWrite>(_writer, _values, p, n));
    }
    template <bool kWrite>
    void written(std::uint32_t count) {
        if constexpr (kWrite) {
            _state.wrote(count);
        }
    }
    void commit() { _state.commit(); }

    ink_renderer& _renderer;
    tessellation_state& _state;
    iink_point_list& _points;
    const std::uint32_t _count;
    primitive_values _values;
    curve_settings _curve;
    bool _curveAsked = false;
    vertex_writer _writer;

    static constexpr std::uint32_t kWindow = 8;
    // Filled by start(); the indices say which slots hold points.
    std::array<ink_point, kWindow> _window;
    std::array<std::uint64_t, kWindow> _windowIndex;
    bool _started = false;

    // The tail of the previous point of this call, held instead of written: a start dot (point
    // 0 on either path), the simple path's side pair and dot, or the smoothed path's provisional
    // segment and end cap. The segment's control points stay in _segment, and its running normal
    // and last sample in the renderer, until the next point takes them over. Its fields are
    // assigned one by one, since copies of whole records of freshly written fields are slow.
    enum class tail_kind { none, startDot, simpleTail, smoothSegment };
    struct pending_tail {
        tail_kind kind = tail_kind::none;
        bool smooth = false;
        std::uint32_t point = 0;
        ink_point p{};
        float2 n{};
    } _pending;
    void hold(tail_kind kind, bool smooth, std::uint32_t point) {
        _pending.kind = kind;
        _pending.smooth = smooth;
        _pending.point = point;
    }
    // Whether a tail of at most `count` vertices, from the write position, needs no growth: only
    // such a tail is held.
    bool holdable(std::uint64_t count) const { return _writer.fits(count); }
    // The most vertices a smoothed provisional segment of `samples` samples and its end cap
    // write: a side pair and a corner dot for every sample but the last, then the cap's side
    // pair and dot.
    std::uint64_t smoothTailBound(std::uint32_t samples) const {
        return std::uint64_t{samples} * (2u + dotVertexCount(_values.segments));
    }

    // The control points of the segment being tessellated.
    control_points _segment;
    curve_samples _samples;
};

}  // namespace zarn::ink
