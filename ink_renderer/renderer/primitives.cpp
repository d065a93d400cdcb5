#include <array>
#include <cmath>

#include "ink_renderer/renderer/renderer.h"
#include "ink_renderer/renderer/stroke_points.h"

namespace zarn::ink {

namespace {

constexpr float kPi = 3.1415927f;

float2 perp(float x, float y) {
    return float2{y, -x};
}

float length(const float2& v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

float2 normalize(const float2& v) {
    const float l = length(v);
    if (l == 0.0f) {
        return float2{};
    }
    return float2{v.x / l, v.y / l};
}

}  // namespace

float ink_renderer::halfWidth(const ink_point& p) {
    const float width = _stroke->getWidth();
    // Compared as floats: a width of 0.089 must still take the thin floor.
    const float floor = width > 0.089f ? 0.8f : 0.1f;
    const float factor = floor > p.pressure ? floor : p.pressure;
    return width * factor;
}

float2 ink_renderer::segmentNormal(const float2& a, const float2& b) {
    return normalize(perp(b.x - a.x, b.y - a.y));
}

float2 ink_renderer::joinNormal(const float2& a, const float2& b, const float2& c) {
    // The perpendiculars are summed before normalising, so the longer segment weighs more.
    const float2 ahead = perp(c.x - b.x, c.y - b.y);
    const float2 behind = perp(b.x - a.x, b.y - a.y);
    return normalize(float2{ahead.x + behind.x, ahead.y + behind.y});
}

float2 ink_renderer::pointNormal(std::uint32_t i) {
    const auto points = pointsOf(*_stroke);
    const std::uint32_t count = points->size();
    const bool hasPrevious = i > 0;
    // Written without count - 1 so that an empty list cannot wrap into "has a next point".
    const bool hasNext = std::uint64_t{i} + 1u < count;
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
    const float h = halfWidth(p);
    const float2 offset{n.x * h, n.y * h};
    pos->pressure = p.pressure;
    pos->edge = 2.0f;
    emitVertex(pos, p.x - offset.x, p.y - offset.y);
    pos->pressure = p.pressure;
    pos->edge = 0.0f;
    emitVertex(pos, p.x + offset.x, p.y + offset.y);
    return 2;
}

std::uint32_t ink_renderer::emitDot(const ink_point& p, const float2& n, ink_vertex*& pos) {
    const float h = halfWidth(p);
    float2 r{n.x * h, n.y * h};
    // Counted as written, in 64 bits: the segment count is asked at every step and may be as
    // large as 2^32 - 1, which a 32-bit counter could never pass.
    std::uint64_t written = 0;
    for (std::uint64_t k = 0; k <= _configuration->getDotSegmentCount(); ++k) {
        pos->edge = 1.0f;
        pos->pressure = p.pressure;
        emitVertex(pos, p.x, p.y);
        pos->edge = 0.0f;
        pos->pressure = p.pressure;
        emitVertex(pos, p.x + r.x, p.y + r.y);
        written += 2;
        r = float2{_dotRotation[0] * r.x + _dotRotation[1] * r.y,
                   _dotRotation[3] * r.x + _dotRotation[4] * r.y};
    }
    written += emitSidePair(p, n, pos);
    // The store holds at most 2^32 - 1 vertices, so a dot that returned fits 32 bits.
    return static_cast<std::uint32_t>(written);
}

bool ink_renderer::overlaps(const ink_point& a, const ink_point& b) {
    const float mean = (halfWidth(a) + halfWidth(b)) / 2.0f;
    return mean > length(float2{b.x - a.x, b.y - a.y});
}

float ink_renderer::angleBetween(const float2& a, const float2& b) {
    float c = (a.x * b.x + a.y * b.y) / (length(a) * length(b));
    // Written as two tests so that a NaN (a zero vector) stays NaN and fails every comparison.
    if (c < 0.0f) {
        c = 0.0f;
    }
    if (c > 1.0f) {
        c = 1.0f;
    }
    return std::acos(c);
}

std::array<float, 9> ink_renderer::dotRotationFor(std::uint32_t segments) {
    // Single precision in this order, so that every machine computes the same dot rim.
    const float theta = toRadians(360.0f) / static_cast<float>(segments);
    const float c = std::cos(theta);
    const float s = std::sin(theta);
    return {c, s, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 1.0f};
}

float ink_renderer::toDegrees(float radians) {
    return radians * 180.0f / kPi;
}

float ink_renderer::toRadians(float degrees) {
    return degrees * kPi / 180.0f;
}

}  // namespace zarn::ink
