#include "engines/cpu/rasterizer.h"

#include <algorithm>
#include <bit>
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

using snapping::subpixelBits;
constexpr std::int64_t subpixels = std::int64_t{1} << subpixelBits;
constexpr std::int64_t halfPixel = subpixels / 2;
using snapping::endCentreTo;
using snapping::firstCentreFrom;

// clamp(v, 0, 1) that maps NaN to 0, so that no conversion to an integer is undefined.
float clampUnit(float v) {
    return v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f;
}

// Converts only values inside [low, high] (NaN gives low), so that no conversion is undefined.
std::int32_t clampTo(double value, std::int32_t low, std::int32_t high) {
    const double clamped = value >= low ? (value <= high ? value : high) : low;
    return static_cast<std::int32_t>(clamped);
}

// An attribute as a plane over pixel coordinates: value = c + dx * x + dy * y.
struct plane {
    double c = 0.0;
    double dx = 0.0;
    double dy = 0.0;

    // Evaluated in double and narrowed at the end, as c can be large and nearly cancel against the
    // other terms.
    float at(double x, double y) const { return static_cast<float>(c + dx * x + dy * y); }
};

// The triangle's pressure (when asked for) and edge planes, from its vertices as the vertex stage
// left them (not snapped), and the width of the coverage ramp: the larger of edgeFactor and the
// change of edge per pixel, which is constant over a triangle and so computed exactly here rather
// than from differences of neighbouring pixels.
struct triangle_setup {
    plane pressure;
    plane edge;
    float fade = 0.0f;
    float inverseFade = 0.0f;  // 1 / fade, or 0 when fade is not positive (full coverage)
};

// 1 / edgeFactor, as inverseFade is for a fade of edgeFactor (0 when it is not positive).
float inverseOf(float edgeFactor) {
    return edgeFactor > 0.0f ? 1.0f / edgeFactor : 0.0f;
}

// `inverseEdgeFactor` is inverseOf(edgeFactor), worked out once for a draw.
triangle_setup setUp(const screen_vertex& a, const screen_vertex& b, const screen_vertex& c,
                     float edgeFactor, bool pressure, float inverseEdgeFactor) {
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
    if (pressure) {
        setup.pressure = planeOf(a.pressure, b.pressure, c.pressure);
    }
    setup.edge = planeOf(a.edge, b.edge, c.edge);
    const double squared = setup.edge.dx * setup.edge.dx + setup.edge.dy * setup.edge.dy;
    if (edgeFactor > 0.0f && squared < double{edgeFactor} * edgeFactor) {
        // The square root would round to at most edgeFactor (a float, its square exact in
        // double), so the larger is edgeFactor: no root and no division (wide strokes).
        setup.fade = edgeFactor;
        setup.inverseFade = inverseEdgeFactor;
        return setup;
    }
    const auto perPixel = static_cast<float>(std::sqrt(squared));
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

// Adding 0.5 before the truncation rounds to nearest: 0.5 becomes 128. The clamp keeps the result
// within 0 to 255 and turns NaN into 0.
std::uint8_t toByte(float v) {
    return static_cast<std::uint8_t>(clampUnit(v) * 255.0f + 0.5f);
}

float coverageOf(const triangle_setup& setup, float edge) {
    // inside is 1 where edge is 1 and falls to 0 where edge is 0 or 2. The ramp is centred on that
    // outline, which gets half coverage; with a fade of 0.5, edge 0.1 gives 0.5 + 0.1 * 2 = 0.7.
    const float inside = 1.0f - std::fabs(edge - 1.0f);
    return setup.fade > 0.0f ? clampUnit(0.5f + inside * setup.inverseFade) : 1.0f;
}

color shade(const draw_shading& shading, const triangle_setup& setup, float pressure, float edge) {
    // The id goes out in red as a plain number, untouched by pressure and coverage, since a
    // blended id would name something else.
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
    // Here the cell holds the bits of one float. Blending sees the channels the target lacks as 0,
    // 0 and 1, and nothing is clamped, so values above 1, such as ids, survive.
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
    // Source, destination and factor are brought into 0 to 1 before blending, as GL does for a
    // normalised target; clamping only the result would give other colours.
    const color s{clampUnit(source[0]), clampUnit(source[1]), clampUnit(source[2]),
                  clampUnit(source[3])};
    const color d{unorm.values[bytes[0]], unorm.values[bytes[1]], unorm.values[bytes[2]],
                  unorm.values[bytes[3]]};
    const color k{clampUnit(shading.blendFactor[0]), clampUnit(shading.blendFactor[1]),
                  clampUnit(shading.blendFactor[2]), clampUnit(shading.blendFactor[3])};
    const color result = blend(state, s, d, k);
    for (int c = 0; c < 4; ++c) {
        // Bit c of the mask enables channel c. A channel that is masked out goes back with the
        // byte that was read.
        if ((state.writeMask & (1u << c)) != 0) {
            bytes[c] = toByte(result[c]);
        }
    }
    std::memcpy(cell, bytes, sizeof bytes);
}

// How the pixels of a draw are shaded: the ballpen over an RGBA8 target and the ids pass have
// their own programs (nearly every pixel is one of theirs); everything else takes the general
// one.
enum class pixel_path : std::uint8_t { general, ballpenOver, idsUnblended };

// These conditions must match what ballpen_shader and ids_shader have built in: widening them here
// without changing the shader would draw wrong pixels. The alpha result needs no test for the
// ballpen, because the mask leaves alpha unwritten.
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

// Rows follow each other without padding, width cells apart. Nothing is checked, so x and y must
// lie in the target, which the clip has to ensure. The casts make the product std::size_t, so
// large targets do not overflow 32 bits.
std::uint32_t* cellAt(const target_view& target, std::int32_t x, std::int32_t y) {
    return target.cells + static_cast<std::size_t>(y) * target.width + static_cast<std::size_t>(x);
}

// The pixel programs as classes the scans call for each run of covered pixels of a row
// (run(first, end, y)), one kind per path so that each scan is compiled with its program
// inlined. A program is made once for a draw's triangles in a tile; begin() starts each
// triangle. Attribute planes are set up at the first covered pixel: most of ink's slivers cover
// none.
class triangle_planes {
public:
    triangle_planes(float edgeFactor, bool pressure)
        : _edgeFactor(edgeFactor), _inverseEdgeFactor(inverseOf(edgeFactor)), _pressure(pressure) {}

    void begin(const screen_vertex* v) {
        _v = v;
        _ready = false;
    }

    const triangle_setup& get() {
        if (!_ready) {
            _setup = setUp(_v[0], _v[1], _v[2], _edgeFactor, _pressure, _inverseEdgeFactor);
            _ready = true;
        }
        return _setup;
    }

private:
    const screen_vertex* _v = nullptr;
    float _edgeFactor;
    float _inverseEdgeFactor;
    bool _pressure;
    bool _ready = false;
    triangle_setup _setup;
};

class ids_program {
public:
    ids_program(const draw_shading& shading, const target_view& target)
        : _write((shading.blend.writeMask & codes::write_mask::red) != 0), _target(target) {
        std::memcpy(&_id, &shading.idPlusOne, sizeof _id);
    }

    void begin(const screen_vertex*) {}

    void run(std::int32_t first, std::int32_t end, std::int32_t y) {
        if (_write) {
            std::uint32_t* row = cellAt(_target, 0, y);
            std::fill(row + first, row + end, _id);
        }
    }

private:
    std::uint32_t _id;  // the float's bits
    bool _write;
    target_view _target;
};

// shade() and writePixel() for the ballpen's blend over an RGBA8 target, without the general
// factor switch; alpha is not written. A colour that does not change with pressure is taken as
// it is, and four pixels are shaded at once in single-precision lanes (the same operations in
// the same order, so the same bytes).
class ballpen_program {
public:
    ballpen_program(const draw_shading& shading, const target_view& target)
        : _planes(shading.edgeFactor, !constantInk(shading)),
          _shading(shading),
          _target(target),
          _constant(constantInk(shading)) {
#if defined(INK_CPU_SSE2)
        for (int c = 0; c < 4; ++c) {
            _colorA[c] = _mm_set1_ps(shading.colorA[c]);
            _colorB[c] = _mm_set1_ps(shading.colorB[c]);
            _clampedA[c] = clampLanes(_colorA[c]);
        }
#endif
    }

    void begin(const screen_vertex* v) {
        _planes.begin(v);
    }

    void run(std::int32_t first, std::int32_t end, std::int32_t y) {
        const triangle_setup& setup = _planes.get();
        const double cy = y + 0.5;
        // c + dx * x + dy * y, as plane::at sums it.
        const double edgeRow = setup.edge.dy * cy;
        const double pressureRow = setup.pressure.dy * cy;
        std::uint32_t* row = cellAt(_target, 0, y);
#if defined(INK_CPU_SSE2)
        std::int32_t x = first;
        for (; end - x >= 4; x += 4) {
            shadeFour(setup, edgeRow, pressureRow, x, row + x);
        }
        if (end - x == 1) {
            shadeOne(setup, edgeRow, pressureRow, x, row + x);
        } else if (x < end) {
            // The last two or three pixels through four lanes of their own (copied one by one:
            // a call to memcpy would cost more than they do).
            std::uint32_t* cells = row + x;
            std::uint32_t lanes[4] = {cells[0], 0, 0, 0};
            const std::int32_t count = end - x;
            if (count > 1) {
                lanes[1] = cells[1];
                if (count > 2) {
                    lanes[2] = cells[2];
                }
            }
            shadeFour(setup, edgeRow, pressureRow, x, lanes);
            cells[0] = lanes[0];
            if (count > 1) {
                cells[1] = lanes[1];
                if (count > 2) {
                    cells[2] = lanes[2];
                }
            }
        }
#else
        for (std::int32_t x = first; x < end; ++x) {
            const double cx = x + 0.5;
            float ink[4];
            if (_constant) {
                std::memcpy(ink, _shading.colorA.data(), sizeof ink);
            } else {
                const float t = clampUnit(
                    static_cast<float>(setup.pressure.c + setup.pressure.dx * cx + pressureRow));
                for (int c = 0; c < 4; ++c) {
                    ink[c] = _shading.colorA[c] * (1.0f - t) + _shading.colorB[c] * t;
                }
            }
            const float edge = static_cast<float>(setup.edge.c + setup.edge.dx * cx + edgeRow);
            const float alpha = clampUnit(ink[3] * coverageOf(setup, edge));
            const float inverse = 1.0f - alpha;
            std::uint8_t bytes[4];
            std::memcpy(bytes, row + x, sizeof bytes);
            for (int c = 0; c < 3; ++c) {
                bytes[c] = toByte(clampUnit(ink[c]) * alpha + unorm.values[bytes[c]] * inverse);
            }
            std::memcpy(row + x, bytes, sizeof bytes);
        }
#endif
    }

private:
    static bool constantInk(const draw_shading& shading) {
        bool constant = true;
        for (int c = 0; c < 4; ++c) {
            constant = constant && shading.colorA[c] == shading.colorB[c];
        }
        return constant;
    }

#if defined(INK_CPU_SSE2)
    // clampUnit in lanes (maxps gives its second operand for NaN, so NaN becomes 0 as there; a
    // negative zero may become a positive one, which gives the same bytes).
    static __m128 clampLanes(__m128 v) {
        return _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    }

    // A plane's values at the centres of the pixels x .. x + 3 of a row, `rowTerm` being its
    // dy * y there: in double, then rounded to float, as plane::at.
    static __m128 planeLanes(const plane& p, double rowTerm, std::int32_t x) {
        const __m128d c = _mm_set1_pd(p.c);
        const __m128d dx = _mm_set1_pd(p.dx);
        const __m128d row = _mm_set1_pd(rowTerm);
        const __m128d cx01 = _mm_setr_pd(x + 0.5, x + 1.5);
        const __m128d cx23 = _mm_setr_pd(x + 2.5, x + 3.5);
        const __m128 low = _mm_cvtpd_ps(_mm_add_pd(_mm_add_pd(c, _mm_mul_pd(dx, cx01)), row));
        const __m128 high = _mm_cvtpd_ps(_mm_add_pd(_mm_add_pd(c, _mm_mul_pd(dx, cx23)), row));
        return _mm_movelh_ps(low, high);
    }

    // The pixel x of a row: its coverage in one lane, then its three channels in three lanes.
    void shadeOne(const triangle_setup& setup, double edgeRow, double pressureRow, std::int32_t x,
                  std::uint32_t* cell) const {
        const double cx = x + 0.5;
        const __m128 one = _mm_set_ss(1.0f);
        __m128 ink3 = _colorA[3];
        __m128 clampedInk = _mm_unpacklo_ps(_mm_unpacklo_ps(_clampedA[0], _clampedA[2]),
                                            _mm_unpacklo_ps(_clampedA[1], _clampedA[3]));
        if (!_constant) {
            const __m128 t = clampLanes(_mm_set1_ps(
                static_cast<float>(setup.pressure.c + setup.pressure.dx * cx + pressureRow)));
            const __m128 colorA = _mm_setr_ps(_shading.colorA[0], _shading.colorA[1],
                                              _shading.colorA[2], _shading.colorA[3]);
            const __m128 colorB = _mm_setr_ps(_shading.colorB[0], _shading.colorB[1],
                                              _shading.colorB[2], _shading.colorB[3]);
            const __m128 ink = _mm_add_ps(_mm_mul_ps(colorA, _mm_sub_ps(_mm_set1_ps(1.0f), t)),
                                          _mm_mul_ps(colorB, t));
            ink3 = _mm_shuffle_ps(ink, ink, _MM_SHUFFLE(3, 3, 3, 3));
            clampedInk = clampLanes(ink);
        }
        __m128 coverage = one;
        if (setup.fade > 0.0f) {
            const __m128 edge =
                _mm_set_ss(static_cast<float>(setup.edge.c + setup.edge.dx * cx + edgeRow));
            const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
            const __m128 inside = _mm_sub_ss(one, _mm_and_ps(_mm_sub_ss(edge, one), magnitude));
            coverage = clampLanes(
                _mm_add_ss(_mm_set_ss(0.5f), _mm_mul_ss(inside, _mm_set_ss(setup.inverseFade))));
        }
        const __m128 alphaOne = clampLanes(_mm_mul_ss(ink3, coverage));
        const __m128 alpha = _mm_shuffle_ps(alphaOne, alphaOne, _MM_SHUFFLE(0, 0, 0, 0));
        const __m128 inverse = _mm_sub_ps(_mm_set1_ps(1.0f), alpha);
        const __m128i zero = _mm_setzero_si128();
        const __m128i old = _mm_cvtsi32_si128(static_cast<int>(*cell));
        // unorm's table, b / 255, divided in lanes.
        const __m128 destination =
            _mm_div_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(old, zero), zero)),
                       _mm_set1_ps(255.0f));
        const __m128 value =
            _mm_add_ps(_mm_mul_ps(clampedInk, alpha), _mm_mul_ps(destination, inverse));
        const __m128i bytes = _mm_cvttps_epi32(
            _mm_add_ps(_mm_mul_ps(clampLanes(value), _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
        const auto packed = static_cast<std::uint32_t>(
            _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(bytes, bytes), zero)));
        *cell = (*cell & 0xFF000000u) | (packed & 0x00FFFFFFu);
    }

    // The pixels x .. x + 3 of a row, held at `cells`: the scalar steps in four lanes.
    void shadeFour(const triangle_setup& setup, double edgeRow, double pressureRow, std::int32_t x,
                   std::uint32_t* cells) const {
        const __m128 one = _mm_set1_ps(1.0f);
        __m128 ink[4];
        __m128 clampedInk[3];
        if (_constant) {
            ink[3] = _colorA[3];
            for (int c = 0; c < 3; ++c) {
                clampedInk[c] = _clampedA[c];
            }
        } else {
            const __m128 t = clampLanes(planeLanes(setup.pressure, pressureRow, x));
            const __m128 rest = _mm_sub_ps(one, t);
            for (int c = 0; c < 4; ++c) {
                ink[c] = _mm_add_ps(_mm_mul_ps(_colorA[c], rest), _mm_mul_ps(_colorB[c], t));
            }
            for (int c = 0; c < 3; ++c) {
                clampedInk[c] = clampLanes(ink[c]);
            }
        }
        __m128 coverage = one;
        if (setup.fade > 0.0f) {
            const __m128 edge = planeLanes(setup.edge, edgeRow, x);
            const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
            const __m128 inside = _mm_sub_ps(one, _mm_and_ps(_mm_sub_ps(edge, one), magnitude));
            coverage = clampLanes(
                _mm_add_ps(_mm_set1_ps(0.5f), _mm_mul_ps(inside, _mm_set1_ps(setup.inverseFade))));
        }
        const __m128 alpha = clampLanes(_mm_mul_ps(ink[3], coverage));
        const __m128 inverse = _mm_sub_ps(one, alpha);
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells));
        const __m128i byteMask = _mm_set1_epi32(0xFF);
        __m128i result = _mm_andnot_si128(_mm_set1_epi32(0x00FFFFFF), old);
        for (int c = 0; c < 3; ++c) {
            const __m128i shift = _mm_cvtsi32_si128(8 * c);
            // unorm's table, b / 255, divided in lanes.
            const __m128 destination =
                _mm_div_ps(_mm_cvtepi32_ps(_mm_and_si128(_mm_srl_epi32(old, shift), byteMask)),
                           _mm_set1_ps(255.0f));
            const __m128 value =
                _mm_add_ps(_mm_mul_ps(clampedInk[c], alpha), _mm_mul_ps(destination, inverse));
            const __m128i bytes = _mm_cvttps_epi32(
                _mm_add_ps(_mm_mul_ps(clampLanes(value), _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
            result = _mm_or_si128(result, _mm_sll_epi32(bytes, shift));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cells), result);
    }
#endif

#if defined(INK_CPU_SSE2)
    // The draw's colours in lanes, and colorA clamped.
    __m128 _colorA[4];
    __m128 _colorB[4];
    __m128 _clampedA[4];
#endif
    triangle_planes _planes;
    const draw_shading& _shading;
    target_view _target;
    bool _constant;
};

class general_program {
public:
    general_program(const draw_shading& shading, const target_view& target)
        : _planes(shading.edgeFactor, true), _shading(shading), _target(target) {}

    void begin(const screen_vertex* v) { _planes.begin(v); }

    void run(std::int32_t first, std::int32_t end, std::int32_t y) {
        const triangle_setup& setup = _planes.get();
        const double cy = y + 0.5;
        for (std::int32_t x = first; x < end; ++x) {
            const double cx = x + 0.5;
            writePixel(_shading, _target, cellAt(_target, x, y),
                       shade(_shading, setup, setup.pressure.at(cx, cy), setup.edge.at(cx, cy)));
        }
    }

private:
    triangle_planes _planes;
    const draw_shading& _shading;
    target_view _target;
};

// Round half away from zero, as llround, for values the fixed-point limit keeps far inside
// int64.
std::int64_t snap(float value) {
    const double scaled = double{value} * subpixels;
    return scaled >= 0.0 ? static_cast<std::int64_t>(scaled + 0.5)
                         : -static_cast<std::int64_t>(0.5 - scaled);
}

// An edge from (xa, ya) to (xb, yb) in sub-pixels, as integers of type T.
template <typename T>
struct edge_function {
    T dx;
    T dy;
    // A pixel centre exactly on the edge belongs to the triangle only when the edge is a top edge
    // (horizontal, interior below) or a left edge (interior to its right).
    T bias;
};

template <typename T>
edge_function<T> edgeOf(T xa, T ya, T xb, T yb) {
    const T dx = xb - xa;
    const T dy = yb - ya;
    const bool topLeft = (dy == 0 && dx > 0) || dy < 0;
    return {dx, dy, static_cast<T>(topLeft ? 0 : -1)};
}

// A triangle's three edge functions (edgeOf's) at the pixel centres of its box: the value at
// pixel (left + k, top + j) is row[i] + k * stepX[i] + j * stepY[i], and the pixel is inside when
// all three are at least 0.
template <typename T>
struct fixed_edges {
    T row[3];
    T stepX[3];
    T stepY[3];
};

// The triangle (x[i], y[i]), wound so that its area is positive, in the box whose top left pixel
// centre is (startX, startY).
template <typename T>
fixed_edges<T> edgesOf(const T (&x)[3], const T (&y)[3], T startX, T startY) {
    fixed_edges<T> edges;
    for (int i = 0; i < 3; ++i) {
        const int j = i == 2 ? 0 : i + 1;
        const edge_function<T> edge = edgeOf(x[i], y[i], x[j], y[j]);
        edges.row[i] = edge.dx * (startY - y[i]) - edge.dy * (startX - x[i]) + edge.bias;
        edges.stepX[i] = -edge.dy * static_cast<T>(subpixels);
        edges.stepY[i] = edge.dx * static_cast<T>(subpixels);
    }
    return edges;
}

// The box's pixels with their centres inside, row by row, as runs (the inside of a convex
// triangle is one run a row): each edge's first or last inside pixel of the row, estimated in
// double precision and then settled by the exact integer test, so that only the pixels
// covered are visited.
template <typename T, typename Program>
void scanRuns(const fixed_edges<T>& edges, std::int32_t left, std::int32_t right, std::int32_t top,
              std::int32_t bottom, Program& program) {
    const std::int64_t width = right - left;
    double inverse[3];
    std::int64_t row[3];
    for (int i = 0; i < 3; ++i) {
        inverse[i] = edges.stepX[i] != 0 ? -1.0 / static_cast<double>(edges.stepX[i]) : 0.0;
        row[i] = edges.row[i];
    }
    for (std::int32_t py = top; py < bottom; ++py) {
        std::int64_t first = 0;
        std::int64_t end = width;
        for (int i = 0; i < 3 && first < end; ++i) {
            const std::int64_t r = row[i];
            const std::int64_t a = edges.stepX[i];
            if (a == 0) {
                if (r < 0) {
                    end = first;
                }
                continue;
            }
            // Where r + a * k crosses 0; clamped, so that the conversion stays defined.
            const double crossing =
                std::clamp(static_cast<double>(r) * inverse[i], static_cast<double>(first) - 1.0,
                           static_cast<double>(end) + 1.0);
            auto k = static_cast<std::int64_t>(crossing);
            if (a > 0) {  // inside from the crossing on
                k = std::clamp(k, first, end);
                while (k < end && r + a * k < 0) {
                    ++k;
                }
                while (k > first && r + a * (k - 1) >= 0) {
                    --k;
                }
                first = k;
            } else {  // inside up to the crossing
                k = std::clamp(k + 1, first, end);
                while (k > first && r + a * (k - 1) < 0) {
                    --k;
                }
                while (k < end && r + a * k >= 0) {
                    ++k;
                }
                end = k;
            }
        }
        if (first < end) {
            program.run(static_cast<std::int32_t>(left + first),
                        static_cast<std::int32_t>(left + end), py);
        }
        for (int i = 0; i < 3; ++i) {
            row[i] += edges.stepY[i];
        }
    }
}

// A triangle whose box is at most this many sub-pixels on each side keeps its set-up and every
// edge function value of its pixels within 2^30: 32-bit integers, and 32-bit lanes.
constexpr std::int32_t smallBox = std::int32_t{1} << 14;

// Small boxes at most this many pixels wide are tested whole, a row at a time (two groups of four
// lanes); wider ones by runs.
constexpr std::int32_t narrowBox = 8;

// A small, narrow box: every pixel of a row tested at once, the inside pixels (one run, the
// triangle being convex) handed on together, once the scan is done.
template <typename Program>
void scanNarrow(const std::int32_t (&x)[3], const std::int32_t (&y)[3], std::int32_t left,
                std::int32_t right, std::int32_t top, std::int32_t bottom, Program& program) {
    const std::int32_t width = right - left;
    const std::int32_t startX = left * static_cast<std::int32_t>(subpixels) + halfPixel;
    const std::int32_t startY = top * static_cast<std::int32_t>(subpixels) + halfPixel;
    // Each row's run, [first, end) from left; first == end for none.
    std::uint8_t runs[smallBox / subpixels + 1][2];
    const std::int32_t rows = bottom - top;
#if defined(INK_CPU_SSE2)
    // The three edges in lanes (the fourth repeats the first): edgeOf's steps, and the values at
    // the box's first pixel centre as sums of two products of 16-bit numbers (the box is at most
    // 2^14 sub-pixels, so every difference fits), exact in 32 bits.
    const __m128i xs = _mm_setr_epi32(x[0], x[1], x[2], x[0]);
    const __m128i ys = _mm_setr_epi32(y[0], y[1], y[2], y[0]);
    const __m128i dx = _mm_sub_epi32(_mm_setr_epi32(x[1], x[2], x[0], x[1]), xs);
    const __m128i dy = _mm_sub_epi32(_mm_setr_epi32(y[1], y[2], y[0], y[1]), ys);
    const __m128i zero = _mm_setzero_si128();
    const __m128i topLeft =
        _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi32(dy, zero), _mm_cmpgt_epi32(dx, zero)),
                     _mm_cmplt_epi32(dy, zero));
    const __m128i bias = _mm_andnot_si128(topLeft, _mm_set1_epi32(-1));
    const __m128i negativeDy = _mm_sub_epi32(zero, dy);
    const __m128i factors =
        _mm_unpacklo_epi16(_mm_packs_epi32(dx, zero), _mm_packs_epi32(negativeDy, zero));
    const __m128i offsets =
        _mm_unpacklo_epi16(_mm_packs_epi32(_mm_sub_epi32(_mm_set1_epi32(startY), ys), zero),
                           _mm_packs_epi32(_mm_sub_epi32(_mm_set1_epi32(startX), xs), zero));
    const __m128i stepX = _mm_slli_epi32(negativeDy, subpixelBits);
    const __m128i stepY = _mm_slli_epi32(dx, subpixelBits);
    // Pixel k of the row in vector k; the signs packed down to bytes keep their order, so that
    // bit 4k + i of the mask is edge i outside at pixel k.
    __m128i e[8];
    e[0] = _mm_add_epi32(_mm_madd_epi16(factors, offsets), bias);
    for (int k = 1; k < 8; ++k) {
        e[k] = _mm_add_epi32(e[k - 1], stepX);
    }
    const std::uint32_t lanes = 0x11111111u & ((width >= 8 ? 0u : 1u << (4 * width)) - 1u);
    for (std::int32_t j = 0; j < rows; ++j) {
        auto out = static_cast<std::uint32_t>(_mm_movemask_epi8(
            _mm_packs_epi16(_mm_packs_epi32(e[0], e[1]), _mm_packs_epi32(e[2], e[3]))));
        for (int k = 0; k < 4; ++k) {
            e[k] = _mm_add_epi32(e[k], stepY);
        }
        if (width > 4) {
            out |= static_cast<std::uint32_t>(_mm_movemask_epi8(
                       _mm_packs_epi16(_mm_packs_epi32(e[4], e[5]), _mm_packs_epi32(e[6], e[7]))))
                   << 16;
            for (int k = 4; k < 8; ++k) {
                e[k] = _mm_add_epi32(e[k], stepY);
            }
        }
        const std::uint32_t inside = ~(out | out >> 1 | out >> 2) & lanes;
        runs[j][0] = static_cast<std::uint8_t>(std::countr_zero(inside | 0x100000000ull) >> 2);
        runs[j][1] = static_cast<std::uint8_t>((std::bit_width(inside) + 3) >> 2);
    }
#else
    const fixed_edges<std::int32_t> edges = edgesOf(x, y, startX, startY);
    std::int32_t row[3] = {edges.row[0], edges.row[1], edges.row[2]};
    for (std::int32_t j = 0; j < rows; ++j) {
        std::int32_t e0 = row[0];
        std::int32_t e1 = row[1];
        std::int32_t e2 = row[2];
        std::int32_t first = width;
        std::int32_t end = 0;
        for (std::int32_t k = 0; k < width; ++k) {
            if ((e0 | e1 | e2) >= 0) {
                first = std::min(first, k);
                end = k + 1;
            }
            e0 += edges.stepX[0];
            e1 += edges.stepX[1];
            e2 += edges.stepX[2];
        }
        runs[j][0] = static_cast<std::uint8_t>(first);
        runs[j][1] = static_cast<std::uint8_t>(end);
        for (int i = 0; i < 3; ++i) {
            row[i] += edges.stepY[i];
        }
    }
#endif
    for (std::int32_t j = 0; j < rows; ++j) {
        if (runs[j][0] < runs[j][1]) {
            program.run(left + runs[j][0], left + runs[j][1], top + j);
        }
    }
}

// Boxes at most this many pixels on each side (most of ink's slivers at the sizes of a data set's
// images) are tested pixel by pixel in scalar integers: cheaper than setting up the lanes.
constexpr std::int32_t tinyBox = 2;

// A small box of at most tinyBox x tinyBox pixels: each pixel centre tested with the three edge
// functions (the exact integer test of every scan), each row's inside pixels handed on as a run.
template <typename Program>
void scanTiny(const std::int32_t (&x)[3], const std::int32_t (&y)[3], std::int32_t left,
              std::int32_t right, std::int32_t top, std::int32_t bottom, Program& program) {
    const std::int32_t startX = left * static_cast<std::int32_t>(subpixels) + halfPixel;
    const std::int32_t startY = top * static_cast<std::int32_t>(subpixels) + halfPixel;
    const fixed_edges<std::int32_t> edges = edgesOf(x, y, startX, startY);
    const bool two = right - left > 1;
    std::int32_t e0 = edges.row[0];
    std::int32_t e1 = edges.row[1];
    std::int32_t e2 = edges.row[2];
    for (std::int32_t py = top; py < bottom; ++py) {
        // All three at least 0: no sign bit in their union.
        const bool first = (e0 | e1 | e2) >= 0;
        const bool second =
            two && ((e0 + edges.stepX[0]) | (e1 + edges.stepX[1]) | (e2 + edges.stepX[2])) >= 0;
        if (first || second) {
            program.run(first ? left : left + 1, second ? left + 2 : left + 1, py);
        }
        e0 += edges.stepY[0];
        e1 += edges.stepY[1];
        e2 += edges.stepY[2];
    }
}

// The triangle's vertices, wound so that its area is positive; false when it has none.
template <typename T>
bool woundVertices(const fixed_vertex* f, T (&x)[3], T (&y)[3]) {
    for (int i = 0; i < 3; ++i) {
        x[i] = f[i].x;
        y[i] = f[i].y;
    }
    const T area = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
    if (area == 0) {
        return false;
    }
    if (area < 0) {  // strips alternate their winding; nothing is culled
        std::swap(x[1], x[2]);
        std::swap(y[1], y[2]);
    }
    return true;
}

template <typename Program>
void rasterizeFixed(const screen_vertex* v, const fixed_vertex* f, const pixel_rect& clip,
                    Program& program) {
    // Snapped coordinates lie within 2^28 of 0, so that their differences fit 32 bits.
    using snapping::least;
    using snapping::most;
    const std::int32_t minX = least(f[0].x, least(f[1].x, f[2].x));
    const std::int32_t maxX = most(f[0].x, most(f[1].x, f[2].x));
    const std::int32_t minY = least(f[0].y, least(f[1].y, f[2].y));
    const std::int32_t maxY = most(f[0].y, most(f[1].y, f[2].y));
    const std::int32_t left = most(firstCentreFrom(minX), clip.left);
    const std::int32_t right = least(endCentreTo(maxX), clip.right);
    const std::int32_t top = most(firstCentreFrom(minY), clip.top);
    const std::int32_t bottom = least(endCentreTo(maxY), clip.bottom);
    if (left >= right || top >= bottom) {
        return;
    }
    const std::int32_t startX = left * static_cast<std::int32_t>(subpixels) + halfPixel;
    const std::int32_t startY = top * static_cast<std::int32_t>(subpixels) + halfPixel;
    if (maxX - minX <= smallBox && maxY - minY <= smallBox) {
        std::int32_t x[3];
        std::int32_t y[3];
        if (!woundVertices(f, x, y)) {
            return;
        }
        program.begin(v);
        if (right - left <= tinyBox && bottom - top <= tinyBox) {
            scanTiny(x, y, left, right, top, bottom, program);
        } else if (right - left <= narrowBox) {
            scanNarrow(x, y, left, right, top, bottom, program);
        } else {
            scanRuns(edgesOf(x, y, startX, startY), left, right, top, bottom, program);
        }
        return;
    }
    std::int64_t x[3];
    std::int64_t y[3];
    if (!woundVertices(f, x, y)) {
        return;
    }
    const fixed_edges<std::int64_t> edges =
        edgesOf(x, y, std::int64_t{startX}, std::int64_t{startY});
    program.begin(v);
    scanRuns(edges, left, right, top, bottom, program);
}

// Vertices too far out for fixed point: the same rules on unsnapped coordinates in double.
template <typename Program>
void rasterizeWide(const screen_vertex* v, const pixel_rect& clip, Program& program) {
    double x[3];
    double y[3];
    for (int i = 0; i < 3; ++i) {
        x[i] = v[i].x;
        y[i] = v[i].y;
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
    program.begin(v);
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
                program.run(px, px + 1, py);
            }
        }
    }
}

// A draw's triangles into one rectangle with one program.
template <typename Program>
void rasterizeAll(const triangle_run& batch, const draw_shading& shading, const pixel_rect& clip,
                  const target_view& target) {
    Program program(shading, target);
    for (std::size_t k = 0; k < batch.count; ++k) {
        const std::ptrdiff_t index = batch.triangles != nullptr
                                         ? static_cast<std::ptrdiff_t>(batch.triangles[k])
                                         : static_cast<std::ptrdiff_t>(k);
        const auto first = static_cast<std::size_t>(index + batch.offset);
        const screen_vertex* v = batch.vertices + first;
        const fixed_vertex* f = batch.fixed + first;
        if (f[0].x != notFixed && f[1].x != notFixed && f[2].x != notFixed) {
            rasterizeFixed(v, f, clip, program);
        } else if (std::isfinite(v[0].x) && std::isfinite(v[0].y) && std::isfinite(v[1].x) &&
                   std::isfinite(v[1].y) && std::isfinite(v[2].x) && std::isfinite(v[2].y)) {
            rasterizeWide(v, clip, program);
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
    return fullCoverage(
        setUp(v[0], v[1], v[2], shading.edgeFactor, false, inverseOf(shading.edgeFactor)), area);
}

// Rectangles that do not meet give right below left or bottom below top, so test the result with
// empty() before use.
pixel_rect intersect(const pixel_rect& a, const pixel_rect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

// Marks a vertex that cannot be snapped by notFixed in x alone; y means nothing then. One such
// vertex sends its whole triangle down the double-precision path.
fixed_vertex snapVertex(const screen_vertex& vertex) {
    if (!finite(vertex) || !nearby(vertex)) {
        return {notFixed, 0};
    }
    return {static_cast<std::int32_t>(snap(vertex.x)), static_cast<std::int32_t>(snap(vertex.y))};
}

void snapVertices(const screen_vertex* vertices, fixed_vertex* fixed, std::size_t count) {
#if defined(INK_CPU_SSE2)
    // snapVertex in two double lanes, x and y: |v| * 256 is exact and below 2^28, so + 0.5 is
    // exact too and the truncation fits 32 bits; a vertex not finite or too far fails the
    // comparison (NaN fails it) and is not fixed.
    const __m128d scale = _mm_set1_pd(static_cast<double>(subpixels));
    const __m128d half = _mm_set1_pd(0.5);
    const __m128d limit = _mm_set1_pd(fixedPointLimit);
    const __m128d sign = _mm_set1_pd(-0.0);
    for (std::size_t i = 0; i < count; ++i) {
        const __m128d position = _mm_cvtps_pd(
            _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&vertices[i]))));
        const __m128d magnitude = _mm_andnot_pd(sign, position);
        if (_mm_movemask_pd(_mm_cmple_pd(magnitude, limit)) != 3) {
            fixed[i] = {notFixed, 0};
            continue;
        }
        const __m128i whole = _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(magnitude, scale), half));
        // Negative lanes negated: (w ^ m) - m with m all ones there.
        const __m128i negative =
            _mm_castps_si128(_mm_shuffle_ps(_mm_castpd_ps(_mm_cmplt_pd(position, _mm_setzero_pd())),
                                            _mm_setzero_ps(), _MM_SHUFFLE(0, 0, 2, 0)));
        const __m128i snapped = _mm_sub_epi32(_mm_xor_si128(whole, negative), negative);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(&fixed[i]), snapped);
    }
#else
    for (std::size_t i = 0; i < count; ++i) {
        fixed[i] = snapVertex(vertices[i]);
    }
#endif
}

bool farTriangleBounds(const screen_vertex* v, const pixel_rect& clip, pixel_rect& bounds) {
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

void rasterizeTriangles(const triangle_run& run, const draw_shading& shading,
                        const pixel_rect& clip, const target_view& target) {
    if (clip.empty() || run.count == 0) {
        return;
    }
    switch (pathOf(shading, target)) {
        case pixel_path::ballpenOver:
            rasterizeAll<ballpen_program>(run, shading, clip, target);
            return;
        case pixel_path::idsUnblended:
            rasterizeAll<ids_program>(run, shading, clip, target);
            return;
        case pixel_path::general:
            rasterizeAll<general_program>(run, shading, clip, target);
            return;
    }
}

void rasterizeTriangle(const screen_vertex* v, const fixed_vertex* f, const draw_shading& shading,
                       const pixel_rect& clip, const target_view& target) {
    const std::uint32_t first = 0;
    rasterizeTriangles({v, f, &first, 1, 0}, shading, clip, target);
}

}  // namespace zarn::graphics::cpu
