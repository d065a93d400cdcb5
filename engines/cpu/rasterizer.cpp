#include "engines/cpu/rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "graphics/engine_codes.h"

// INK_NO_SIMD: the scalar branch on every target (the sanitizer build compiles it, so that it is
// tested too).
#if !defined(INK_NO_SIMD) && \
    (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#include <emmintrin.h>
#define INK_CPU_SSE2 1
#endif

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
    float inverseFade = 0.0f;  // 1 / fade, or 0 when fade is not positive (full coverage)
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
    const double inverse = flat ? 0.0 : 1.0 / det;
    const auto planeOf = [&](float f0, float f1, float f2) {
        if (flat) {
            return plane{f0, 0.0, 0.0};
        }
        const double d1 = double{f1} - f0;
        const double d2 = double{f2} - f0;
        const double dx = (d1 * y2 - d2 * y1) * inverse;
        const double dy = (d2 * x1 - d1 * x2) * inverse;
        return plane{f0 - dx * x0 - dy * y0, dx, dy};
    };
    triangle_setup setup;
    setup.pressure = planeOf(a.pressure, b.pressure, c.pressure);
    setup.edge = planeOf(a.edge, b.edge, c.edge);
    const auto perPixel = static_cast<float>(
        std::sqrt(setup.edge.dx * setup.edge.dx + setup.edge.dy * setup.edge.dy));
    setup.fade = std::max(edgeFactor, perPixel);
    setup.inverseFade = setup.fade > 0.0f ? 1.0f / setup.fade : 0.0f;
    return setup;
}

// Byte to float as a unorm channel reads: b / 255.
struct unorm_table {
    float values[256];
    unorm_table() {
        for (int i = 0; i < 256; ++i) {
            values[i] = static_cast<float>(i) / 255.0f;
        }
    }
};
const unorm_table unorm;

std::uint8_t toByte(float v) {
    return static_cast<std::uint8_t>(clampUnit(v) * 255.0f + 0.5f);
}

float coverageOf(const triangle_setup& setup, float edge) {
    const float inside = 1.0f - std::fabs(edge - 1.0f);
    return setup.fade > 0.0f ? clampUnit(0.5f + inside * setup.inverseFade) : 1.0f;
}

color shade(const draw_shading& shading, const triangle_setup& setup, float pressure, float edge) {
    if (shading.kind == program_kind::ids) {
        return {shading.idPlusOne, 0.0f, 0.0f, 1.0f};
    }
    // mix(colorA, colorB, clamp(pressure, 0, 1)), as GLSL defines mix.
    const float t = clampUnit(pressure);
    color ink{};
    for (int c = 0; c < 4; ++c) {
        ink[c] = shading.colorA[c] * (1.0f - t) + shading.colorB[c] * t;
    }
    const float coverage = coverageOf(setup, edge);
    if (shading.kind == program_kind::ballpen) {
        return {ink[0], ink[1], ink[2], ink[3] * coverage};
    }
    // The highlighter is blended by minimum, which ignores alpha: its outline fades towards
    // white, which leaves the target as it was.
    const float k = coverage * ink[3];
    return {(1.0f - k) + ink[0] * k, (1.0f - k) + ink[1] * k, (1.0f - k) + ink[2] * k, k};
}

void writePixel(const draw_shading& shading, const target_view& target, std::uint32_t* cell,
                const color& source) {
    const blend_state& state = shading.blend;
    if (!target.rgba8) {
        float red = 0.0f;
        std::memcpy(&red, cell, sizeof red);
        const color result = blend(state, source, {red, 0.0f, 0.0f, 1.0f}, shading.blendFactor);
        if ((state.writeMask & codes::write_mask::red) != 0) {
            std::memcpy(cell, &result[0], sizeof result[0]);
        }
        return;
    }
    std::uint8_t bytes[4];
    std::memcpy(bytes, cell, sizeof bytes);
    const color s{clampUnit(source[0]), clampUnit(source[1]), clampUnit(source[2]),
                  clampUnit(source[3])};
    const color d{unorm.values[bytes[0]], unorm.values[bytes[1]], unorm.values[bytes[2]],
                  unorm.values[bytes[3]]};
    const color k{clampUnit(shading.blendFactor[0]), clampUnit(shading.blendFactor[1]),
                  clampUnit(shading.blendFactor[2]), clampUnit(shading.blendFactor[3])};
    const color result = blend(state, s, d, k);
    for (int c = 0; c < 4; ++c) {
        if ((state.writeMask & (1u << c)) != 0) {
            bytes[c] = toByte(result[c]);
        }
    }
    std::memcpy(cell, bytes, sizeof bytes);
}

// How the pixels of a draw are shaded: the ballpen over an RGBA8 target and the ids pass have
// their own programs (nearly every pixel is one of theirs); everything else takes the general
// one.
enum class pixel_path { general, ballpenOver, idsUnblended };

pixel_path pathOf(const draw_shading& shading, const target_view& target) {
    const blend_state& b = shading.blend;
    if (shading.kind == program_kind::ballpen && target.rgba8 && b.enable &&
        b.sourceColor == blend_factor::sourceAlpha &&
        b.destinationColor == blend_factor::inverseSourceAlpha &&
        b.colorOperation == blend_operation::add && b.writeMask == codes::write_mask::colors) {
        return pixel_path::ballpenOver;
    }
    if (shading.kind == program_kind::ids && !target.rgba8 && !b.enable) {
        return pixel_path::idsUnblended;
    }
    return pixel_path::general;
}

// The pixel programs as functors the scan loops call for every covered pixel, one kind per path
// so that each loop is compiled with its own program inlined. Attribute planes are set up at the
// first covered pixel: most of ink's slivers cover none.
class lazy_setup {
public:
    lazy_setup(const screen_vertex* const (&v)[3], float edgeFactor)
        : _v(v), _edgeFactor(edgeFactor) {}

    const triangle_setup& get() {
        if (!_ready) {
            _setup = setUp(*_v[0], *_v[1], *_v[2], _edgeFactor);
            _ready = true;
        }
        return _setup;
    }

private:
    const screen_vertex* const (&_v)[3];
    float _edgeFactor;
    bool _ready = false;
    triangle_setup _setup;
};

std::uint32_t* cellAt(const target_view& target, std::int32_t x, std::int32_t y) {
    return target.cells + static_cast<std::size_t>(y) * target.width + static_cast<std::size_t>(x);
}

class ids_shader {
public:
    ids_shader(const screen_vertex* const (&)[3], const draw_shading& shading,
               const target_view& target)
        : _id(shading.idPlusOne),
          _write((shading.blend.writeMask & codes::write_mask::red) != 0),
          _target(target) {}

    void operator()(std::int32_t x, std::int32_t y) const {
        if (_write) {
            std::memcpy(cellAt(_target, x, y), &_id, sizeof _id);
        }
    }

private:
    float _id;
    bool _write;
    const target_view& _target;
};

// shade() and writePixel() for the ballpen's blend over an RGBA8 target, without the general
// factor switch; alpha is not written. A colour that does not change with pressure is taken as
// it is.
class ballpen_shader {
public:
    ballpen_shader(const screen_vertex* const (&v)[3], const draw_shading& shading,
                   const target_view& target)
        : _setup(v, shading.edgeFactor), _shading(shading), _target(target) {
        _constant = true;
        for (int c = 0; c < 4; ++c) {
            _constant = _constant && shading.colorA[c] == shading.colorB[c];
        }
    }

    void operator()(std::int32_t x, std::int32_t y) {
        const triangle_setup& setup = _setup.get();
        const double cx = x + 0.5;
        const double cy = y + 0.5;
        float ink[4];
        if (_constant) {
            std::memcpy(ink, _shading.colorA.data(), sizeof ink);
        } else {
            const float t = clampUnit(setup.pressure.at(cx, cy));
            for (int c = 0; c < 4; ++c) {
                ink[c] = _shading.colorA[c] * (1.0f - t) + _shading.colorB[c] * t;
            }
        }
        const float alpha = clampUnit(ink[3] * coverageOf(setup, setup.edge.at(cx, cy)));
        const float inverse = 1.0f - alpha;
        std::uint32_t* cell = cellAt(_target, x, y);
        std::uint8_t bytes[4];
        std::memcpy(bytes, cell, sizeof bytes);
        for (int c = 0; c < 3; ++c) {
            bytes[c] = toByte(clampUnit(ink[c]) * alpha + unorm.values[bytes[c]] * inverse);
        }
        std::memcpy(cell, bytes, sizeof bytes);
    }

private:
    lazy_setup _setup;
    const draw_shading& _shading;
    const target_view& _target;
    bool _constant = false;
};

class general_shader {
public:
    general_shader(const screen_vertex* const (&v)[3], const draw_shading& shading,
                   const target_view& target)
        : _setup(v, shading.edgeFactor), _shading(shading), _target(target) {}

    void operator()(std::int32_t x, std::int32_t y) {
        const triangle_setup& setup = _setup.get();
        const double cx = x + 0.5;
        const double cy = y + 0.5;
        writePixel(_shading, _target, cellAt(_target, x, y),
                   shade(_shading, setup, setup.pressure.at(cx, cy), setup.edge.at(cx, cy)));
    }

private:
    lazy_setup _setup;
    const draw_shading& _shading;
    const target_view& _target;
};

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

// Round half away from zero, as llround, for values the fixed-point limit keeps far inside
// int64.
std::int64_t snap(float value) {
    const double scaled = double{value} * subpixels;
    return scaled >= 0.0 ? static_cast<std::int64_t>(scaled + 0.5)
                         : -static_cast<std::int64_t>(0.5 - scaled);
}

// A box this small (in sub-pixels) keeps every edge function value of its pixels within 2^30, so
// four pixels are tested at once in 32-bit lanes.
constexpr std::int64_t smallBox = std::int64_t{1} << 14;

template <typename Shade>
void scanSmall(const edge_function (&edges)[3], const std::int64_t (&row)[3], std::int64_t left,
               std::int64_t right, std::int64_t top, std::int64_t bottom, Shade& shadePixel) {
#if defined(INK_CPU_SSE2)
    __m128i rowE[3];
    __m128i step4[3];
    __m128i stepY[3];
    for (int i = 0; i < 3; ++i) {
        const auto e = static_cast<std::int32_t>(row[i]);
        const auto sx = static_cast<std::int32_t>(-edges[i].dy * subpixels);
        rowE[i] = _mm_setr_epi32(e, e + sx, e + 2 * sx, e + 3 * sx);
        step4[i] = _mm_set1_epi32(4 * sx);
        stepY[i] = _mm_set1_epi32(static_cast<std::int32_t>(edges[i].dx * subpixels));
    }
    for (std::int64_t py = top; py < bottom; ++py) {
        __m128i e0 = rowE[0];
        __m128i e1 = rowE[1];
        __m128i e2 = rowE[2];
        for (std::int64_t px = left; px < right; px += 4) {
            const __m128i any = _mm_or_si128(_mm_or_si128(e0, e1), e2);
            // Sign bits set where a pixel lies outside an edge.
            int inside = ~_mm_movemask_ps(_mm_castsi128_ps(any)) & 15;
            const std::int64_t lanes = right - px;
            if (lanes < 4) {
                inside &= (1 << lanes) - 1;
            }
            for (int lane = 0; inside != 0; ++lane, inside >>= 1) {
                if ((inside & 1) != 0) {
                    shadePixel(static_cast<std::int32_t>(px + lane), static_cast<std::int32_t>(py));
                }
            }
            e0 = _mm_add_epi32(e0, step4[0]);
            e1 = _mm_add_epi32(e1, step4[1]);
            e2 = _mm_add_epi32(e2, step4[2]);
        }
        for (int i = 0; i < 3; ++i) {
            rowE[i] = _mm_add_epi32(rowE[i], stepY[i]);
        }
    }
#else
    std::int32_t rowE[3];
    std::int32_t stepX[3];
    std::int32_t stepY[3];
    for (int i = 0; i < 3; ++i) {
        rowE[i] = static_cast<std::int32_t>(row[i]);
        stepX[i] = static_cast<std::int32_t>(-edges[i].dy * subpixels);
        stepY[i] = static_cast<std::int32_t>(edges[i].dx * subpixels);
    }
    for (std::int64_t py = top; py < bottom; ++py) {
        std::int32_t e0 = rowE[0];
        std::int32_t e1 = rowE[1];
        std::int32_t e2 = rowE[2];
        for (std::int64_t px = left; px < right; ++px) {
            if ((e0 | e1 | e2) >= 0) {
                shadePixel(static_cast<std::int32_t>(px), static_cast<std::int32_t>(py));
            }
            e0 += stepX[0];
            e1 += stepX[1];
            e2 += stepX[2];
        }
        for (int i = 0; i < 3; ++i) {
            rowE[i] += stepY[i];
        }
    }
#endif
}

template <typename Shade>
void scanLarge(const edge_function (&edges)[3], const std::int64_t (&start)[3], std::int64_t left,
               std::int64_t right, std::int64_t top, std::int64_t bottom, Shade& shadePixel) {
    std::int64_t row[3] = {start[0], start[1], start[2]};
    for (std::int64_t py = top; py < bottom; ++py) {
        std::int64_t e0 = row[0];
        std::int64_t e1 = row[1];
        std::int64_t e2 = row[2];
        for (std::int64_t px = left; px < right; ++px) {
            if ((e0 | e1 | e2) >= 0) {
                shadePixel(static_cast<std::int32_t>(px), static_cast<std::int32_t>(py));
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

template <typename Shader>
void rasterizeFixed(const screen_vertex* const (&v)[3], const fixed_vertex* f,
                    const draw_shading& shading, const pixel_rect& clip,
                    const target_view& target) {
    std::int64_t x[3];
    std::int64_t y[3];
    for (int i = 0; i < 3; ++i) {
        x[i] = f[i].x;
        y[i] = f[i].y;
    }
    const std::int64_t area = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
    if (area == 0) {
        return;
    }
    if (area < 0) {  // strips alternate their winding; nothing is culled
        std::swap(x[1], x[2]);
        std::swap(y[1], y[2]);
    }
    const std::int64_t minX = std::min(x[0], std::min(x[1], x[2]));
    const std::int64_t maxX = std::max(x[0], std::max(x[1], x[2]));
    const std::int64_t minY = std::min(y[0], std::min(y[1], y[2]));
    const std::int64_t maxY = std::max(y[0], std::max(y[1], y[2]));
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
        row[i] = edges[i].dx * (startY - y[i]) - edges[i].dy * (startX - x[i]) + edges[i].bias;
    }
    Shader shadePixel(v, shading, target);
    if (maxX - minX <= smallBox && maxY - minY <= smallBox) {
        scanSmall(edges, row, left, right, top, bottom, shadePixel);
    } else {
        scanLarge(edges, row, left, right, top, bottom, shadePixel);
    }
}

// Vertices too far out for fixed point: the same rules on unsnapped coordinates in double.
template <typename Shader>
void rasterizeWide(const screen_vertex* const (&v)[3], const draw_shading& shading,
                   const pixel_rect& clip, const target_view& target) {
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
    Shader shadePixel(v, shading, target);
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
                shadePixel(px, py);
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

// The corner pixel centres of `area`, in sub-pixels.
struct area_corners {
    std::int64_t x[4];
    std::int64_t y[4];
};

area_corners cornersOf(const pixel_rect& area) {
    const std::int64_t left = std::int64_t{area.left} * subpixels + halfPixel;
    const std::int64_t right = std::int64_t{area.right - 1} * subpixels + halfPixel;
    const std::int64_t top = std::int64_t{area.top} * subpixels + halfPixel;
    const std::int64_t bottom = std::int64_t{area.bottom - 1} * subpixels + halfPixel;
    return {{left, right, left, right}, {top, top, bottom, bottom}};
}

// The rasterizers' inside tests at the four corner centres of `area`; the triangle is convex, so
// every pixel centre between them is inside too.
bool coversCorners(const screen_vertex* const (&v)[3], const fixed_vertex* f,
                   const pixel_rect& area) {
    const area_corners corners = cornersOf(area);
    if (f[0].x != notFixed && f[1].x != notFixed && f[2].x != notFixed) {
        std::int64_t x[3];
        std::int64_t y[3];
        for (int i = 0; i < 3; ++i) {
            x[i] = f[i].x;
            y[i] = f[i].y;
        }
        const std::int64_t area2 = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
        if (area2 == 0) {
            return false;
        }
        if (area2 < 0) {
            std::swap(x[1], x[2]);
            std::swap(y[1], y[2]);
        }
        for (int i = 0; i < 3; ++i) {
            const int j = (i + 1) % 3;
            const edge_function edge = edgeOf(x[i], y[i], x[j], y[j]);
            for (int c = 0; c < 4; ++c) {
                if (edge.dx * (corners.y[c] - y[i]) - edge.dy * (corners.x[c] - x[i]) + edge.bias <
                    0) {
                    return false;
                }
            }
        }
        return true;
    }
    // In double precision, as rasterizeWide decides, with a margin of a thousandth of a pixel
    // that no rounding of its per-pixel test comes near.
    double x[3];
    double y[3];
    for (int i = 0; i < 3; ++i) {
        x[i] = v[i]->x;
        y[i] = v[i]->y;
    }
    const double area2 = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
    if (!(area2 != 0.0) || !std::isfinite(area2)) {
        return false;
    }
    if (area2 < 0.0) {
        std::swap(x[1], x[2]);
        std::swap(y[1], y[2]);
    }
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        const double dx = x[j] - x[i];
        const double dy = y[j] - y[i];
        const double margin = 1e-3 * (std::fabs(dx) + std::fabs(dy));
        for (int c = 0; c < 4; ++c) {
            const double cx = static_cast<double>(corners.x[c]) / subpixels;
            const double cy = static_cast<double>(corners.y[c]) / subpixels;
            if (!(dx * (cy - y[i]) - dy * (cx - x[i]) > margin)) {
                return false;
            }
        }
    }
    return true;
}

// Whether coverageOf gives 1 at every pixel of `area`: inside = 1 - |edge - 1| is concave over
// the triangle, so its least value over the area is at a corner; there it must pass what full
// coverage needs by a margin far beyond the rounding of the per-pixel single-precision steps.
bool fullCoverage(const triangle_setup& setup, const pixel_rect& area) {
    if (!(setup.fade > 0.0f)) {
        return true;
    }
    const area_corners corners = cornersOf(area);
    for (int c = 0; c < 4; ++c) {
        const double cx = static_cast<double>(corners.x[c]) / subpixels;
        const double cy = static_cast<double>(corners.y[c]) / subpixels;
        const double edge = setup.edge.c + setup.edge.dx * cx + setup.edge.dy * cy;
        const double inside = 1.0 - std::fabs(edge - 1.0);
        if (!(0.5 + inside * static_cast<double>(setup.inverseFade) >= 1.0 + 1e-3)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool canOverwrite(const draw_shading& shading, const target_view& target) {
    switch (pathOf(shading, target)) {
        case pixel_path::ballpenOver:
            // The ink's alpha is exactly 1 at every pressure: (1 - t) * 1 + t * 1 rounds to 1.
            return shading.colorA[3] == 1.0f && shading.colorB[3] == 1.0f;
        case pixel_path::idsUnblended:
            return (shading.blend.writeMask & codes::write_mask::red) != 0;
        case pixel_path::general:
            break;
    }
    return false;
}

bool overwritesArea(const screen_vertex* v, const fixed_vertex* f, const draw_shading& shading,
                    const pixel_rect& area, const target_view& target) {
    if (area.empty() || !canOverwrite(shading, target) || !finite(v[0]) || !finite(v[1]) ||
        !finite(v[2])) {
        return false;
    }
    const screen_vertex* const corners[3] = {&v[0], &v[1], &v[2]};
    if (!coversCorners(corners, f, area)) {
        return false;
    }
    if (pathOf(shading, target) == pixel_path::idsUnblended) {
        return true;
    }
    return fullCoverage(setUp(v[0], v[1], v[2], shading.edgeFactor), area);
}

pixel_rect intersect(const pixel_rect& a, const pixel_rect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

fixed_vertex snapVertex(const screen_vertex& vertex) {
    if (!finite(vertex) || !nearby(vertex)) {
        return {notFixed, 0};
    }
    return {static_cast<std::int32_t>(snap(vertex.x)), static_cast<std::int32_t>(snap(vertex.y))};
}

bool triangleBounds(const screen_vertex* v, const fixed_vertex* f, const pixel_rect& clip,
                    pixel_rect& bounds) {
    if (f[0].x != notFixed && f[1].x != notFixed && f[2].x != notFixed) {
        const std::int64_t x0 = f[0].x;
        const std::int64_t y0 = f[0].y;
        const std::int64_t area = (f[1].x - x0) * (f[2].y - y0) - (f[1].y - y0) * (f[2].x - x0);
        if (area == 0) {
            return false;
        }
        // Exactly the pixels whose centres (p * 256 + 128) lie within the box.
        const std::int64_t minX = std::min(x0, std::int64_t{std::min(f[1].x, f[2].x)});
        const std::int64_t maxX = std::max(x0, std::int64_t{std::max(f[1].x, f[2].x)});
        const std::int64_t minY = std::min(y0, std::int64_t{std::min(f[1].y, f[2].y)});
        const std::int64_t maxY = std::max(y0, std::int64_t{std::max(f[1].y, f[2].y)});
        bounds.left = static_cast<std::int32_t>(
            std::max<std::int64_t>(-floorDiv(halfPixel - minX, subpixels), clip.left));
        bounds.right = static_cast<std::int32_t>(
            std::min<std::int64_t>(floorDiv(maxX - halfPixel, subpixels) + 1, clip.right));
        bounds.top = static_cast<std::int32_t>(
            std::max<std::int64_t>(-floorDiv(halfPixel - minY, subpixels), clip.top));
        bounds.bottom = static_cast<std::int32_t>(
            std::min<std::int64_t>(floorDiv(maxY - halfPixel, subpixels) + 1, clip.bottom));
        return !bounds.empty();
    }
    if (!finite(v[0]) || !finite(v[1]) || !finite(v[2])) {
        return false;
    }
    // Far out: one pixel of margin on each side of the box, which the double-precision
    // rasterizer narrows to what it covers.
    const float minX = std::min(v[0].x, std::min(v[1].x, v[2].x));
    const float maxX = std::max(v[0].x, std::max(v[1].x, v[2].x));
    const float minY = std::min(v[0].y, std::min(v[1].y, v[2].y));
    const float maxY = std::max(v[0].y, std::max(v[1].y, v[2].y));
    bounds.left = clampTo(std::floor(double{minX}) - 1.0, clip.left, clip.right);
    bounds.right = clampTo(std::floor(double{maxX}) + 2.0, clip.left, clip.right);
    bounds.top = clampTo(std::floor(double{minY}) - 1.0, clip.top, clip.bottom);
    bounds.bottom = clampTo(std::floor(double{maxY}) + 2.0, clip.top, clip.bottom);
    return !bounds.empty();
}

void rasterizeTriangle(const screen_vertex* v, const fixed_vertex* f, const draw_shading& shading,
                       const pixel_rect& clip, const target_view& target) {
    if (clip.empty() || !finite(v[0]) || !finite(v[1]) || !finite(v[2])) {
        return;
    }
    const screen_vertex* const corners[3] = {&v[0], &v[1], &v[2]};
    const bool fixed = f[0].x != notFixed && f[1].x != notFixed && f[2].x != notFixed;
    switch (pathOf(shading, target)) {
        case pixel_path::ballpenOver:
            fixed ? rasterizeFixed<ballpen_shader>(corners, f, shading, clip, target)
                  : rasterizeWide<ballpen_shader>(corners, shading, clip, target);
            return;
        case pixel_path::idsUnblended:
            fixed ? rasterizeFixed<ids_shader>(corners, f, shading, clip, target)
                  : rasterizeWide<ids_shader>(corners, shading, clip, target);
            return;
        case pixel_path::general:
            fixed ? rasterizeFixed<general_shader>(corners, f, shading, clip, target)
                  : rasterizeWide<general_shader>(corners, shading, clip, target);
            return;
    }
}

}  // namespace zarn::graphics::cpu
