#pragma once

// Where the tessellation of the renderer's current stroke stands between intake calls. It owns
// the intake counters (points tessellated, the end of the written vertices and the end of the
// final ones), the stop that the vertex budget signal puts intake in, the smoothed path's running
// state (the last normal, the tail's normal and the last
// curve sample) and the dot rotation with the segment count it was made for.
//
// The counters move only through the operations below, which the renderer's operations and the
// stroke tessellator call; the smoothed path's running state is written by the stroke tessellator
// alone. A sample pass carries its running normal in the member itself (the last normal for the
// committed segment, the tail's normal for the provisional one), so that a pass cut short by a
// host exception leaves it at the normal of the last sample the pass finished. The tail's normal
// is set from the last normal at every commit and read only by the same point's provisional
// pass; a provisional segment that is held instead of written leaves it at that start value.

#include <cstdint>

#include "ink_renderer/ink_renderer.h"
#include "ink_renderer/renderer/geometry.h"

namespace zarn::ink {

class stroke_tessellator;

class tessellation_state {
public:
    // Points of the current stroke already tessellated.
    std::uint32_t pointIndex() const { return _pointIndex; }
    // One past the last vertex written, the provisional end of the stroke included.
    std::uint32_t vertexEnd() const { return _vertexEnd; }
    // The end of the final vertices: the next point starts rewriting here.
    std::uint32_t vertexCommit() const { return _vertexCommit; }

    // Set when the vertex budget signal arrived; while set, intake writes nothing.
    bool stopped() const { return _stopped; }
    void stop() { _stopped = true; }
    void clearStop() { _stopped = false; }

    // The smoothed path's running state: the normal of the last committed sample, the normal the
    // provisional tail continues from, and the last committed sample.
    const float2& lastNormal() const { return _lastNormal; }
    const float2& tailNormal() const { return _tailNormal; }
    const ink_point& lastSample() const { return _lastSample; }

    // The turn by one dot segment, and the segment count it was made for (0, the identity, until
    // a count is brought in).
    const geometry::rotation& dotRotation() const { return _dotRotation; }
    std::uint32_t dotRotationSegments() const { return _dotRotationSegments; }

    // Makes the dot rotation the one for `segments`, unless it already is.
    void useSegments(std::uint32_t segments) {
        if (_dotRotationSegments != segments) {
            _dotRotation = geometry::rimStep(segments);
            _dotRotationSegments = segments;
        }
    }

    // No point tessellated and nothing written: a new live stroke from vertex 0.
    void restart() {
        _pointIndex = 0;
        _vertexEnd = 0;
        _vertexCommit = 0;
    }
    // The next stroke starts from its first point.
    void rewindPoints() { _pointIndex = 0; }
    // Everything up to `end` is final and nothing lies behind it.
    void continueAt(std::uint32_t end) {
        _vertexEnd = end;
        _vertexCommit = end;
    }

    // The steps of an intake call: a point starts rewriting at the commit, writes `count` vertices
    // at a time, makes what it wrote final, and is counted as done.
    void restartAtCommit() { _vertexEnd = _vertexCommit; }
    void wrote(std::uint32_t count) { _vertexEnd += count; }
    void commit() { _vertexCommit = _vertexEnd; }
    void pointDone() { ++_pointIndex; }

private:
    friend class stroke_tessellator;

    geometry::rotation _dotRotation;
    std::uint32_t _dotRotationSegments = 0;
    bool _stopped = false;
    std::uint32_t _pointIndex = 0;
    std::uint32_t _vertexEnd = 0;
    std::uint32_t _vertexCommit = 0;
    float2 _lastNormal{};
    float2 _tailNormal{};
    ink_point _lastSample{};
};

}  // namespace zarn::ink
