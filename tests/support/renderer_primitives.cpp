/*
 * Runs single steps of the renderer's geometry and vertex writing for tests, reading the stroke
 * and configuration afresh in each call that needs them. The emitting functions pass a raw vertex
 * pointer to writeAt, which turns it into an index, runs the primitive on a vertex_writer and
 * re-bases the pointer on the store. Point lookups go through pointsOf and pointAt, which throw on
 * a null list or an index past the end.
 */
#include "tests/support/renderer_primitives.h"

#include <memory>
#include <stdexcept>

#include "ink_renderer/renderer/curve_sampling.h"
#include "ink_renderer/renderer/primitives.h"
#include "ink_renderer/renderer/vertex_writer.h"

namespace zarn::ink::test::renderer_primitives {

namespace {

std::shared_ptr<iink_point_list> pointsOf(iink_stroke& stroke) {
    auto points = stroke.getPoints();
    if (!points) {
        throw std::invalid_argument("stroke without a point list");
    }
    return points;
}

// Returns a copy, so no reference into the host's list is kept.
ink_point pointAt(iink_point_list& points, std::uint32_t count, std::uint32_t index) {
    if (index >= count) {
        throw std::out_of_range("point index beyond the stroke's points");
    }
    return points.at(index);
}

// Without segments, `segments` and `rimStep` keep their defaults and the host is not asked for the
// dot segment count; side pairs and overlap checks run that way.
primitive_values valuesOf(ink_renderer& r, bool withSegments) {
    primitive_values values;
    values.width = r.stroke()->getWidth();
    values.floor = geometry::pressureFloor(values.width);
    if (withSegments) {
        values.segments = r.configuration().getDotSegmentCount();
        // The tessellation's rotation is used only if it reports the same segment count; otherwise
        // the step is computed for the count just answered.
        values.rimStep = r.tessellation().dotRotationSegments() == values.segments
                             ? r.tessellation().dotRotation()
                             : geometry::rimStep(values.segments);
    }
    return values;
}

// Runs `write` with a vertex writer at `pos` and moves `pos` to where it stopped.
template <class Write>
std::uint32_t writeAt(ink_renderer& r, vertex*& pos, Write write) {
    // `pos` must point into the store's current vertices. An index survives growth that moves
    // them, a pointer does not: 6 vertices in gives index 6, and a writer that stops at 10 sets
    // `pos` to the current data() plus 10.
    const auto index = static_cast<std::uint32_t>(pos - r.store().vertices()->data());
    std::uint32_t written = 0;
    {
        vertex_writer writer(r, index);
        written = write(writer);
        pos = r.store().vertices()->data() + writer.index();
    }
    return written;
}

}  // namespace

float halfWidth(ink_renderer& r, const ink_point& p) {
    const float width = r.stroke()->getWidth();
    return geometry::halfWidth(width, geometry::pressureFloor(width), p.pressure);
}

float2 segmentNormal(const float2& a, const float2& b) {
    return geometry::segmentNormal(a, b);
}

float2 joinNormal(const float2& a, const float2& b, const float2& c) {
    return geometry::joinNormal(a, b, c);
}

float2 pointNormal(ink_renderer& r, std::uint32_t i) {
    const auto points = pointsOf(*r.stroke());
    const std::uint32_t count = points->size();
    const bool hasPrevious = i > 0;
    // Widened to 64 bits so that the largest index does not wrap to 0 and seem to have a
    // successor.
    const bool hasNext = std::uint64_t{i} + 1u < count;
    // Also taken for index 0 of an empty list; no point is read.
    if (!hasPrevious && !hasNext) {
        return float2{0.0f, 1.0f};
    }
    const float2 current = geometry::positionOf(pointAt(*points, count, i));
    if (!hasNext) {
        return segmentNormal(geometry::positionOf(pointAt(*points, count, i - 1)), current);
    }
    const float2 next = geometry::positionOf(pointAt(*points, count, i + 1));
    if (!hasPrevious) {
        return segmentNormal(current, next);
    }
    return joinNormal(geometry::positionOf(pointAt(*points, count, i - 1)), current, next);
}

void emitVertex(ink_renderer& r, vertex*& pos, float x, float y) {
    writeAt(r, pos, [&](vertex_writer& w) {
        const vertex& slot = *w.cursor();
        w.emit(x, y, slot.pressure, slot.edge);
        return 1u;
    });
}

std::uint32_t emitSidePair(ink_renderer& r, const ink_point& p, const float2& n, vertex*& pos) {
    const primitive_values values = valuesOf(r, false);
    return writeAt(r, pos, [&](vertex_writer& w) { return sidePair<true>(w, values, p, n); });
}

std::uint32_t emitDot(ink_renderer& r, const ink_point& p, const float2& n, vertex*& pos) {
    const primitive_values values = valuesOf(r, true);
    return writeAt(r, pos, [&](vertex_writer& w) { return dot<true>(w, values, p, n); });
}

bool overlaps(ink_renderer& r, const ink_point& a, const ink_point& b) {
    return zarn::ink::overlaps(valuesOf(r, false), a, b);
}

float angleBetween(const float2& a, const float2& b) {
    return geometry::angleBetween(a, b).value;
}

float toDegrees(float radians) {
    return geometry::toDegrees(geometry::radians{radians});
}

float toRadians(float degrees) {
    return geometry::fromDegrees(degrees).value;
}

std::vector<ink_point> buildControlPoints(ink_renderer& r, std::uint32_t i0, std::uint32_t i1) {
    const auto points = pointsOf(*r.stroke());
    const std::uint32_t count = points->size();
    // The first point stands in for its missing predecessor, and the last gets a null successor
    // below. With 4 points, indices 0 and 1 use points 0, 0, 1 and 2; indices 2 and 3 use 1, 2, 3
    // and null.
    const ink_point a0 = pointAt(*points, count, i0 > 0 ? i0 - 1 : i0);
    const ink_point d = pointAt(*points, count, i0);
    const ink_point g = pointAt(*points, count, i1);
    control_points a;
    if (std::uint64_t{i1} + 1u >= count) {
        zarn::ink::buildControlPoints(a0, d, g, nullptr, a);
    } else {
        const ink_point next = pointAt(*points, count, i1 + 1);
        zarn::ink::buildControlPoints(a0, d, g, &next, a);
    }
    return {a.begin(), a.end()};
}

std::vector<ink_point> sampleCurve(ink_renderer& r, std::vector<ink_point> controlPoints) {
    // Fewer than four points throw std::out_of_range; extra ones are ignored.
    const control_points a{controlPoints.at(0), controlPoints.at(1), controlPoints.at(2),
                           controlPoints.at(3)};
    curve_settings settings;
    settings.spacing = r.configuration().getSampleSpacing();
    // The host is asked, and so can count the question, but the answer does not affect the
    // samples.
    static_cast<void>(r.configuration().getSamplingFlag());
    curve_samples samples;
    zarn::ink::sampleCurve(a, settings, samples);
    std::vector<ink_point> out;
    out.reserve(samples.count);
    for (std::uint32_t k = 0; k < samples.count; ++k) {
        out.push_back(samples[k]);
    }
    return out;
}

}  // namespace zarn::ink::test::renderer_primitives
