// The renderer's primitives one at a time, as the library's tests call them: each asks the host
// for the width and the segment count once, and writes through a vertex writer at the given
// position. Intake itself runs them through the stroke tessellator, on values asked once per call.
#include <cmath>
#include <vector>

#include "ink_renderer/renderer/curve_sampling.h"
#include "ink_renderer/renderer/primitives.h"
#include "ink_renderer/renderer/renderer.h"
#include "ink_renderer/renderer/stroke_points.h"
#include "ink_renderer/renderer/vertex_writer.h"

namespace zarn::ink {

namespace {

// Reads the width from the renderer's current stroke, so one must be set. Without segments, the
// count stays 0 and the turn stays the identity, which is enough for side pairs and overlap tests
// because neither reads them.
primitive_values valuesOf(ink_renderer& r, bool withSegments) {
    primitive_values values;
    values.width = r.stroke()->getWidth();
    values.floor = geometry::pressureFloor(values.width);
    if (withSegments) {
        values.segments = r.configuration().getDotSegmentCount();
        // The tessellation's turn is reused only when it was made for this same segment count; a
        // turn for another count would leave the rim short of a full circle or carry it past one.
        values.rimStep = r.tessellation().dotRotationSegments() == values.segments
                             ? r.tessellation().dotRotation()
                             : ink_renderer::dotRotationFor(values.segments);
    }
    return values;
}

// Runs `write` with a vertex writer at `pos` and moves `pos` to where it stopped.
template <class Write>
std::uint32_t writeAt(ink_renderer& r, ink_renderer::ink_vertex*& pos, Write write) {
    // The position is held as an index while writing, because the vertex vector may grow and move
    // its storage. The incoming pointer must therefore point into that vector.
    const auto index = static_cast<std::uint32_t>(pos - r.store().vertices()->data());
    std::uint32_t written = 0;
    {
        vertex_writer writer(r, index);
        written = write(writer);
        // Taken from data() anew, since the old pointer dangles once the vector has reallocated.
        pos = r.store().vertices()->data() + writer.index();
    }
    return written;
}

}  // namespace

// With width 0.05 the floor is 0.1, so pressure 0.5 gives 0.025; with width 1 the floor is 0.8 and
// the same pressure gives 0.8.
float ink_renderer::halfWidth(const ink_point& p) {
    const float width = _stroke->getWidth();
    return geometry::halfWidth(width, geometry::pressureFloor(width), p.pressure);
}

float2 ink_renderer::segmentNormal(const float2& a, const float2& b) {
    return geometry::segmentNormal(a, b);
}

float2 ink_renderer::joinNormal(const float2& a, const float2& b, const float2& c) {
    return geometry::joinNormal(a, b, c);
}

// An end point takes the normal of its only segment, an inner point the joint normal of both. For
// (0,0), (3,0), (3,1) the middle point sums (1,0) and (0,-3), giving about (0.32, -0.95).
float2 ink_renderer::pointNormal(std::uint32_t i) {
    const auto points = pointsOf(*_stroke);
    const std::uint32_t count = points->size();
    const bool hasPrevious = i > 0;
    // Written without count - 1 so that an empty list cannot wrap into "has a next point".
    const bool hasNext = std::uint64_t{i} + 1u < count;
    // A lone point has no segment to give a direction. A unit normal is still needed, since a zero
    // one would collapse a dot's rim onto its centre.
    if (!hasPrevious && !hasNext) {
        return float2{0.0f, 1.0f};
    }
    const float2 current = positionOf(pointAt(*points, count, i));
    if (!hasNext) {
        return segmentNormal(positionOf(pointAt(*points, count, i - 1)), current);
    }
    const float2 next = positionOf(pointAt(*points, count, i + 1));
    if (!hasPrevious) {
        return segmentNormal(current, next);
    }
    return joinNormal(positionOf(pointAt(*points, count, i - 1)), current, next);
}

std::uint32_t ink_renderer::emitSidePair(const ink_point& p, const float2& n, ink_vertex*& pos) {
    const primitive_values values = valuesOf(*this, false);
    return writeAt(*this, pos, [&](vertex_writer& w) { return sidePair<true>(w, values, p, n); });
}

// Returns 2 * (segments + 1) + 2 and moves the position as far: 8 segments make 20 vertices.
std::uint32_t ink_renderer::emitDot(const ink_point& p, const float2& n, ink_vertex*& pos) {
    const primitive_values values = valuesOf(*this, true);
    return writeAt(*this, pos, [&](vertex_writer& w) { return dot<true>(w, values, p, n); });
}

// The test is strict: two points of half width 1 at distance 1 do not overlap.
bool ink_renderer::overlaps(const ink_point& a, const ink_point& b) {
    return zarn::ink::overlaps(valuesOf(*this, false), a, b);
}

float ink_renderer::angleBetween(const float2& a, const float2& b) {
    return geometry::angleBetween(a, b).value;
}

geometry::rotation ink_renderer::dotRotationFor(std::uint32_t segments) {
    return geometry::rimStep(segments);
}

float ink_renderer::toDegrees(float radians) {
    return geometry::toDegrees(geometry::radians{radians});
}

float ink_renderer::toRadians(float degrees) {
    return geometry::fromDegrees(degrees).value;
}

// The first point has no predecessor, so it serves as its own.
std::vector<ink_point> ink_renderer::buildControlPoints(std::uint32_t i0, std::uint32_t i1) {
    const auto points = pointsOf(*_stroke);
    const std::uint32_t count = points->size();
    const ink_point a0 = pointAt(*points, count, i0 > 0 ? i0 - 1 : i0);
    const ink_point d = pointAt(*points, count, i0);
    const ink_point g = pointAt(*points, count, i1);
    control_points a;
    // i1 + 1 >= count rather than i1 == count - 1: no wrap for an empty list.
    if (std::uint64_t{i1} + 1u >= count) {
        zarn::ink::buildControlPoints(a0, d, g, nullptr, a);
    } else {
        const ink_point next = pointAt(*points, count, i1 + 1);
        zarn::ink::buildControlPoints(a0, d, g, &next, a);
    }
    return {a.begin(), a.end()};
}

// Fewer than four control points throw std::out_of_range; further ones are ignored.
std::vector<ink_point> ink_renderer::sampleCurve(std::vector<ink_point> controlPoints) {
    const control_points a{controlPoints.at(0), controlPoints.at(1), controlPoints.at(2),
                           controlPoints.at(3)};
    curve_settings settings;
    settings.spacing = _configuration->getSampleSpacing();
    static_cast<void>(_configuration->getSamplingFlag());
    curve_samples samples;
    zarn::ink::sampleCurve(a, settings, samples);
    std::vector<ink_point> out;
    out.reserve(samples.count);
    for (std::uint32_t k = 0; k < samples.count; ++k) {
        out.push_back(samples[k]);
    }
    return out;
}

}  // namespace zarn::ink
