#include "engines/cpu/rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace zarn::graphics::cpu {

namespace {

constexpr std::int64_t subpixels = 256;  // 8 bits of sub-pixel precision, as GL implementations
constexpr std::int64_t halfPixel = subpixels / 2;

// clamp(v, 0, 1) that maps NaN to 0, so that no conversion to an integer is undefined.
float clampUnit(float v) {
    return v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f;
}

// Converts only values inside [low, high] (NaN gives low), so that no conversion is undefined.
std::int32_t clampTo(double value, std::int32_t low, std::int32_t high) {
    const double clamped = value >= low ? (value <= high ? value : high) : low;
    return static_cast<std::int32_t>(clamped);
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// An attribute as a plane over pixel coordinates: value = c + dx * x + dy * y.
struct plane {
    double c = 0.0;
    double dx = 0.0;
    double dy = 0.0;

    float at(double x, double y) const { return static_cast<float>(c + dx * x + dy * y); }
};

// The triangle's pressure and edge planes, from its vertices as the vertex stage left them (not
// snapped), and the width of the coverage ramp: the larger of edgeFactor and the change of edge
// per pixel, which is constant over a triangle and so computed exactly here rather than from
// differences of neighbouring pixels.
struct triangle_setup {
    plane pressure;
    plane edge;
    float fade = 0.0f;
};

triangle_setup setUp(const screen_vertex& a, const screen_vertex& b, const screen_vertex& c,
                     float edgeFactor) {
    const double x0 = a.x;
    const double y0 = a.y;
    const double x1 = b.x - x0;
    const double y1 = b.y - y0;
    const double x2 = c.x - x0;
    const double y2 = c.y - y0;
    const double det = x1 * y2 - x2 * y1;
    const bool flat = !(det != 0.0) || !std::isfinite(det);
    const auto planeOf = [&](float f0, float f1, float f2) {
        if (flat) {
            return plane{f0, 0.0, 0.0};
        }
        const double d1 = double{f1} - f0;
        const double d2 = double{f2} - f0;
        const double dx = (d1 * y2 - d2 * y1) / det;
        const double dy = (d2 * x1 - d1 * x2) / det;
        return plane{f0 - dx * x0 - dy * y0, dx, dy};
    };
    triangle_setup setup;
    setup.pressure = planeOf(a.pressure, b.pressure, c.pressure);
    setup.edge = planeOf(a.edge, b.edge, c.edge);
    const auto perPixel = static_cast<float>(
        std::sqrt(setup.edge.dx * setup.edge.dx + setup.edge.dy * setup.edge.dy));
    setup.fade = std::max(edgeFactor, perPixel);
    return setup;
}

color shade(const draw_shading& shading, float fade, float pressure, float edge) {
    if (shading.kind == program_kind::ids) {
        return {shading.idPlusOne, 0.0f, 0.0f, 1.0f};
    }
    // mix(colorA, colorB, clamp(pressure, 0, 1)), as GLSL defines mix.
    const float t = clampUnit(pressure);
    color ink{};
    for (int c = 0; c < 4; ++c) {
        ink[c] = shading.colorA[c] * (1.0f - t) + shading.colorB[c] * t;
    }
    const float inside = 1.0f - std::fabs(edge - 1.0f);
    const float coverage = fade > 0.0f ? clampUnit(0.5f + inside / fade) : 1.0f;
    if (shading.kind == program_kind::ballpen) {
        return {ink[0], ink[1], ink[2], ink[3] * coverage};
    }
    // The highlighter is blended by minimum, which ignores alpha: its outline fades towards
    // white, which leaves the target as it was.
    const float k = coverage * ink[3];
    return {(1.0f - k) + ink[0] * k, (1.0f - k) + ink[1] * k, (1.0f - k) + ink[2] * k, k};
}

bool isBallpenBlend(const blend_state& state) {
    return state.enable && state.sourceColor == blend_factor::sourceAlpha &&
           state.destinationColor == blend_factor::inverseSourceAlpha &&
           state.colorOperation == blend_operation::add;
}

void writePixel(const draw_shading& shading, const target_view& target, std::uint32_t* cell,
                const color& source) {
    const blend_state& state = shading.blend;
    if (!target.rgba8) {
        float red = 0.0f;
        std::memcpy(&red, cell, sizeof red);
        const color result = blend(state, source, {red, 0.0f, 0.0f, 1.0f}, shading.blendFactor);
        if ((state.writeMask & 1u) != 0) {
            std::memcpy(cell, &result[0], sizeof result[0]);
        }
        return;
    }
    std::uint8_t bytes[4];
    std::memcpy(bytes, cell, sizeof bytes);
    const color s{clampUnit(source[0]), clampUnit(source[1]), clampUnit(source[2]),
                  clampUnit(source[3])};
    const color d{bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f};
    color result;
    if (isBallpenBlend(state) && (state.writeMask & 8u) == 0) {
        // The blend of nearly every pixel, without the general factor switch: the same
        // operations in the same order as blend(), alpha not written.
        const float inverse = 1.0f - s[3];
        result = {s[0] * s[3] + d[0] * inverse, s[1] * s[3] + d[1] * inverse,
                  s[2] * s[3] + d[2] * inverse, d[3]};
    } else {
        const color k{clampUnit(shading.blendFactor[0]), clampUnit(shading.blendFactor[1]),
                      clampUnit(shading.blendFactor[2]), clampUnit(shading.blendFactor[3])};
        result = blend(state, s, d, k);
    }
    for (int c = 0; c < 4; ++c) {
        if ((state.writeMask & (1u << c)) != 0) {
            bytes[c] = static_cast<std::uint8_t>(clampUnit(result[c]) * 255.0f + 0.5f);
        }
    }
    std::memcpy(cell, bytes, sizeof bytes);
}

void shadePixel(const draw_shading& shading, const triangle_setup& setup, const target_view& target,
                std::int32_t x, std::int32_t y) {
    const double cx = x + 0.5;
    const double cy = y + 0.5;
    const color source =
        shade(shading, setup.fade, setup.pressure.at(cx, cy), setup.edge.at(cx, cy));
    writePixel(shading, target, target.cells + std::size_t(y) * target.width + std::size_t(x),
               source);
}

struct edge_function {
    std::int64_t dx;
    std::int64_t dy;
    // A pixel centre exactly on the edge belongs to the triangle only when the edge is a top edge
    // (horizontal, interior below) or a left edge (interior to its right).
    std::int64_t bias;
};

edge_function edgeOf(std::int64_t xa, std::int64_t ya, std::int64_t xb, std::int64_t yb) {
    const std::int64_t dx = xb - xa;
    const std::int64_t dy = yb - ya;
    const bool topLeft = (dy == 0 && dx > 0) || dy < 0;
    return {dx, dy, topLeft ? 0 : -1};
}

void rasterizeFixed(const screen_vertex* v[3], const draw_shading& shading, const pixel_rect& clip,
                    const target_view& target) {
    std::int64_t x[3];
    std::int64_t y[3];
    for (int i = 0; i < 3; ++i) {
        x[i] = std::llround(double{v[i]->x} * subpixels);
        y[i] = std::llround(double{v[i]->y} * subpixels);
    }
    const std::int64_t area = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
    if (area == 0) {
        return;
    }
    if (area < 0) {  // strips alternate their winding; nothing is culled
        std::swap(x[1], x[2]);
        std::swap(y[1], y[2]);
    }
    const std::int64_t minX = std::min({x[0], x[1], x[2]});
    const std::int64_t maxX = std::max({x[0], x[1], x[2]});
    const std::int64_t minY = std::min({y[0], y[1], y[2]});
    const std::int64_t maxY = std::max({y[0], y[1], y[2]});
    // Pixels whose centres (p * 256 + 128) lie within the box.
    const std::int64_t left =
        std::max<std::int64_t>(-floorDiv(halfPixel - minX, subpixels), clip.left);
    const std::int64_t right =
        std::min<std::int64_t>(floorDiv(maxX - halfPixel, subpixels) + 1, clip.right);
    const std::int64_t top =
        std::max<std::int64_t>(-floorDiv(halfPixel - minY, subpixels), clip.top);
    const std::int64_t bottom =
        std::min<std::int64_t>(floorDiv(maxY - halfPixel, subpixels) + 1, clip.bottom);
    if (left >= right || top >= bottom) {
        return;
    }
    const edge_function edges[3] = {edgeOf(x[0], y[0], x[1], y[1]), edgeOf(x[1], y[1], x[2], y[2]),
                                    edgeOf(x[2], y[2], x[0], y[0])};
    const std::int64_t startX = left * subpixels + halfPixel;
    const std::int64_t startY = top * subpixels + halfPixel;
    std::int64_t row[3];
    for (int i = 0; i < 3; ++i) {
        const int a = i;
        row[i] = edges[i].dx * (startY - y[a]) - edges[i].dy * (startX - x[a]) + edges[i].bias;
    }
    const triangle_setup setup = setUp(*v[0], *v[1], *v[2], shading.edgeFactor);
    for (std::int64_t py = top; py < bottom; ++py) {
        std::int64_t e0 = row[0];
        std::int64_t e1 = row[1];
        std::int64_t e2 = row[2];
        for (std::int64_t px = left; px < right; ++px) {
            if ((e0 | e1 | e2) >= 0) {
                shadePixel(shading, setup, target, static_cast<std::int32_t>(px),
                           static_cast<std::int32_t>(py));
            }
            e0 -= edges[0].dy * subpixels;
            e1 -= edges[1].dy * subpixels;
            e2 -= edges[2].dy * subpixels;
        }
        for (int i = 0; i < 3; ++i) {
            row[i] += edges[i].dx * subpixels;
        }
    }
}

// Vertices too far out for fixed point: the same rules on unsnapped coordinates in double.
void rasterizeWide(const screen_vertex* v[3], const draw_shading& shading, const pixel_rect& clip,
                   const target_view& target) {
    double x[3];
    double y[3];
    for (int i = 0; i < 3; ++i) {
        x[i] = v[i]->x;
        y[i] = v[i]->y;
    }
    const double area = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
    if (!(area != 0.0) || !std::isfinite(area)) {
        return;
    }
    if (area < 0.0) {
        std::swap(x[1], x[2]);
        std::swap(y[1], y[2]);
    }
    const std::int32_t left =
        clampTo(std::floor(std::min({x[0], x[1], x[2]}) - 0.5), clip.left, clip.right);
    const std::int32_t right =
        clampTo(std::ceil(std::max({x[0], x[1], x[2]}) + 0.5), clip.left, clip.right);
    const std::int32_t top =
        clampTo(std::floor(std::min({y[0], y[1], y[2]}) - 0.5), clip.top, clip.bottom);
    const std::int32_t bottom =
        clampTo(std::ceil(std::max({y[0], y[1], y[2]}) + 0.5), clip.top, clip.bottom);
    const triangle_setup setup = setUp(*v[0], *v[1], *v[2], shading.edgeFactor);
    for (std::int32_t py = top; py < bottom; ++py) {
        for (std::int32_t px = left; px < right; ++px) {
            const double cx = px + 0.5;
            const double cy = py + 0.5;
            bool inside = true;
            for (int i = 0; i < 3 && inside; ++i) {
                const int j = (i + 1) % 3;
                const double dx = x[j] - x[i];
                const double dy = y[j] - y[i];
                const double e = dx * (cy - y[i]) - dy * (cx - x[i]);
                inside = e > 0.0 || (e == 0.0 && ((dy == 0.0 && dx > 0.0) || dy < 0.0));
            }
            if (inside) {
                shadePixel(shading, setup, target, px, py);
            }
        }
    }
}

bool finite(const screen_vertex& v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

bool nearby(const screen_vertex& v) {
    return std::fabs(v.x) <= fixedPointLimit && std::fabs(v.y) <= fixedPointLimit;
}

}  // namespace

pixel_rect intersect(const pixel_rect& a, const pixel_rect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

bool triangleBounds(const screen_vertex& a, const screen_vertex& b, const screen_vertex& c,
                    const pixel_rect& clip, pixel_rect& bounds) {
    if (!finite(a) || !finite(b) || !finite(c)) {
        return false;
    }
    // A pixel's centre lies at least half a pixel (less a snapping step) inside the box.
    bounds.left =
        clampTo(std::floor(double{std::min({a.x, b.x, c.x})} - 1.0), clip.left, clip.right);
    bounds.right =
        clampTo(std::ceil(double{std::max({a.x, b.x, c.x})} + 1.0), clip.left, clip.right);
    bounds.top =
        clampTo(std::floor(double{std::min({a.y, b.y, c.y})} - 1.0), clip.top, clip.bottom);
    bounds.bottom =
        clampTo(std::ceil(double{std::max({a.y, b.y, c.y})} + 1.0), clip.top, clip.bottom);
    return !bounds.empty();
}

void rasterizeTriangle(const screen_vertex& a, const screen_vertex& b, const screen_vertex& c,
                       const draw_shading& shading, const pixel_rect& clip,
                       const target_view& target) {
    if (clip.empty() || !finite(a) || !finite(b) || !finite(c)) {
        return;
    }
    const screen_vertex* v[3] = {&a, &b, &c};
    if (nearby(a) && nearby(b) && nearby(c)) {
        rasterizeFixed(v, shading, clip, target);
    } else {
        rasterizeWide(v, shading, clip, target);
    }
}

}  // namespace zarn::graphics::cpu
