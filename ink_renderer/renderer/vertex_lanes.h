#pragma once

// The per-vertex work of the primitives with each vertex held in one 4-lane register where the
// target has them (SSE2, WebAssembly SIMD): a vertex stored in one 16-byte write instead of four,
// and the bounds widened by one lane-wise minimum instead of four compare-and-selects through
// memory. Every lane does the scalar code's operation in its order, so every vertex and the
// bounds keep their bits; a NaN stays a NaN, though which operand's payload and sign it carries
// follows no rule here, as in the compiler's scalar code (which commutes additions). The scalar
// forms are always built, so that tests can hold the two side by side.

#include <cstdint>

#include "ink_renderer/ink_data/ink_data.h"
#include "ink_renderer/ink_renderer.h"
#include "ink_renderer/renderer/force_inline.h"

// INK_NO_SIMD puts the scalar forms in use on every target (the sanitizer build does), so that
// intake is tested on them too.
#if defined(INK_NO_SIMD)
#elif defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define INK_VERTEX_LANES_SSE 1
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#define INK_VERTEX_LANES_WASM 1
#endif

namespace zarn::ink::lanes {

using ink_vertex = ink_data::ink_vertex;

// Where a dot's rim starts: the centre and its pressure, and the first rim vector.
struct rim_start {
    float x;
    float y;
    float pressure;
    float rx;
    float ry;
};

namespace scalar {

// Widens bounds by a vertex, the rule every form here follows: each comparison is strict, so a
// NaN never enters and of two equal values the first one stays.
INK_FORCE_INLINE void widen(rectangle& r, float x, float y) {
    r.left = r.left > x ? x : r.left;
    r.right = x > r.right ? x : r.right;
    r.bottom = r.bottom > y ? y : r.bottom;
    r.top = y > r.top ? y : r.top;
}

// Running bounds, widened by widen().
struct bounds_lanes {
    rectangle r;

    explicit bounds_lanes(const rectangle& b) : r(b) {}
    rectangle rect() const { return r; }

    // Whether [x - mx, x + mx] x [y - my, y + my], as rounded in float, lies within the
    // bounds (the edges included).
    INK_FORCE_INLINE bool holds(float x, float y, float mx, float my) const {
        return r.left <= x - mx && x + mx <= r.right && r.bottom <= y - my && y + my <= r.top;
    }

    INK_FORCE_INLINE void take(float x, float y) { widen(r, x, y); }
};

// Writes `positions` pairs of vertices for the dot at `a`: its centre, then the rim vertex at
// the centre offset by the rim vector, which is turned by (c, s) after each pair as
// geometry::rotation::apply does. With kTake, each rim vertex is taken into `b` as it is written.
template <bool kTake>
INK_FORCE_INLINE void rimRun(ink_vertex* out, bounds_lanes& b, const rim_start& a, float centreEdge,
                             float rimEdge, float c, float s, std::uint64_t positions) {
    float x = a.rx;
    float y = a.ry;
    for (std::uint64_t k = 0; k < positions; ++k) {
        out[2 * k] = ink_vertex{a.x, a.y, a.pressure, centreEdge};
        const float px = a.x + x, py = a.y + y;
        out[2 * k + 1] = ink_vertex{px, py, a.pressure, rimEdge};
        if constexpr (kTake) {
            b.take(px, py);
        }
        const float nx = c * x + s * y;
        y = -s * x + c * y;
        x = nx;
    }
}

// A side pair: (x - ox, y - oy, pressure, first) then (x + ox, y + oy, pressure, second), both
// taken into the bounds; with kWrite false only taken into the bounds.
template <bool kWrite>
INK_FORCE_INLINE void sidePair(ink_vertex* out, bounds_lanes& b, float x, float y, float pressure,
                               float ox, float oy, float first, float second) {
    const float x0 = x - ox, y0 = y - oy;
    const float x1 = x + ox, y1 = y + oy;
    b.take(x0, y0);
    b.take(x1, y1);
    if constexpr (kWrite) {
        out[0] = ink_vertex{x0, y0, pressure, first};
        out[1] = ink_vertex{x1, y1, pressure, second};
    }
}

}  // namespace scalar

#if defined(INK_VERTEX_LANES_SSE)
namespace sse {

// The bounds as (left, bottom, -right, -top): minps(a, b) is a < b ? a : b in every lane, which
// for a new value a is the scalar comparison; the negated lanes give the maximum the same way,
// and negation is exact.
struct bounds_lanes {
    __m128 v;

    explicit bounds_lanes(const rectangle& b)
        : v(_mm_setr_ps(b.left, b.bottom, -b.right, -b.top)) {}

    rectangle rect() const {
        alignas(16) float f[4];
        _mm_store_ps(f, v);
        return rectangle{f[0], -f[3], -f[2], f[1]};
    }

    // As the scalar form: -x - mx rounds to exactly -(x + mx), so the negated lanes compare
    // the same sums.
    INK_FORCE_INLINE bool holds(float x, float y, float mx, float my) const {
        const __m128 sign = _mm_castsi128_ps(_mm_setr_epi32(0, 0, INT32_MIN, INT32_MIN));
        const __m128 p = _mm_xor_ps(_mm_unpacklo_ps(_mm_set1_ps(x), _mm_set1_ps(y)), sign);
        const __m128 m = _mm_unpacklo_ps(_mm_set1_ps(mx), _mm_set1_ps(my));
        return _mm_movemask_ps(_mm_cmple_ps(v, _mm_sub_ps(p, m))) == 0xF;
    }

    INK_FORCE_INLINE void take(float x, float y) {
        take(_mm_unpacklo_ps(_mm_set1_ps(x), _mm_set1_ps(y)));
    }

    // Takes in the vertex held as (x, y, x, y).
    INK_FORCE_INLINE void take(__m128 xyxy) {
        const __m128 sign = _mm_castsi128_ps(_mm_setr_epi32(0, 0, INT32_MIN, INT32_MIN));
        v = _mm_min_ps(_mm_xor_ps(xyxy, sign), v);
    }
};

// The rim vector is held twice, as r = (x, y, x, y) and q = (y, x, y, x), and both are turned
// in all lanes at once. Lanes 0 and 1 of c r + (s, -s, s, -s) q are the scalar turn's c x + s y
// and c y + -s x, the scalar sum -s x + c y commuted (-s x is exactly -(s x)); c q +
// (-s, s, -s, s) r is the same turn with its lanes swapped. Keeping both spares a shuffle in the
// chain of turns, whose multiply and add per step, as in the scalar form, bound the loop. Lanes
// 2 and 3 repeat lanes 0 and 1, so the sum of centre and rim vector comes out ready for the
// bounds.
template <bool kTake>
INK_FORCE_INLINE void rimRun(ink_vertex* out, bounds_lanes& b, const rim_start& a, float centreEdge,
                             float rimEdge, float c, float s, std::uint64_t positions) {
    const __m128 middle = _mm_setr_ps(a.x, a.y, a.pressure, centreEdge);
    const __m128 tail = _mm_setr_ps(0.0f, 0.0f, a.pressure, rimEdge);
    const __m128 centre = _mm_setr_ps(a.x, a.y, a.x, a.y);
    const __m128 vc = _mm_set1_ps(c);
    const __m128 vs = _mm_setr_ps(s, -s, s, -s);
    const __m128 vns = _mm_setr_ps(-s, s, -s, s);
    __m128 r = _mm_setr_ps(a.rx, a.ry, a.rx, a.ry);
    __m128 q = _mm_setr_ps(a.ry, a.rx, a.ry, a.rx);
    bounds_lanes bounds = b;
    for (std::uint64_t k = 0; k < positions; ++k) {
        _mm_storeu_ps(&out[2 * k].x, middle);
        const __m128 sum = _mm_add_ps(centre, r);
        _mm_storeu_ps(&out[2 * k + 1].x, _mm_shuffle_ps(sum, tail, _MM_SHUFFLE(3, 2, 1, 0)));
        if constexpr (kTake) {
            bounds.take(sum);
        }
        const __m128 nr = _mm_add_ps(_mm_mul_ps(vc, r), _mm_mul_ps(vs, q));
        q = _mm_add_ps(_mm_mul_ps(vc, q), _mm_mul_ps(vns, r));
        r = nr;
    }
    b = bounds;
}

template <bool kWrite>
INK_FORCE_INLINE void sidePair(ink_vertex* out, bounds_lanes& b, float x, float y, float pressure,
                               float ox, float oy, float first, float second) {
    const __m128 xyxy = _mm_unpacklo_ps(_mm_set1_ps(x), _mm_set1_ps(y));
    const __m128 oo = _mm_unpacklo_ps(_mm_set1_ps(ox), _mm_set1_ps(oy));
    const __m128 v0 = _mm_sub_ps(xyxy, oo);
    const __m128 v1 = _mm_add_ps(xyxy, oo);
    b.take(v0);
    b.take(v1);
    if constexpr (kWrite) {
        // (pressure, first, pressure, second)
        const __m128 pe =
            _mm_unpacklo_ps(_mm_set1_ps(pressure), _mm_setr_ps(first, second, 0.0f, 0.0f));
        _mm_storeu_ps(&out[0].x, _mm_shuffle_ps(v0, pe, _MM_SHUFFLE(1, 0, 1, 0)));
        _mm_storeu_ps(&out[1].x, _mm_shuffle_ps(v1, pe, _MM_SHUFFLE(3, 2, 1, 0)));
    }
}

}  // namespace sse
namespace active = sse;
#elif defined(INK_VERTEX_LANES_WASM)
namespace wasm {

// (a, b, a, b) from two floats by two splats and a shuffle, which engines compile to fewer
// instructions than four lane replacements.
INK_FORCE_INLINE v128_t pairTwice(float a, float b) {
    return wasm_i32x4_shuffle(wasm_f32x4_splat(a), wasm_f32x4_splat(b), 0, 4, 1, 5);
}

// As the SSE form; pmin(a, b) is b < a ? b : a, so the bounds go first.
struct bounds_lanes {
    v128_t v;

    explicit bounds_lanes(const rectangle& b)
        : v(wasm_f32x4_make(b.left, b.bottom, -b.right, -b.top)) {}

    rectangle rect() const {
        return rectangle{wasm_f32x4_extract_lane(v, 0), -wasm_f32x4_extract_lane(v, 3),
                         -wasm_f32x4_extract_lane(v, 2), wasm_f32x4_extract_lane(v, 1)};
    }

    INK_FORCE_INLINE bool holds(float x, float y, float mx, float my) const {
        const v128_t sign = wasm_i32x4_const(0, 0, INT32_MIN, INT32_MIN);
        const v128_t p = wasm_v128_xor(pairTwice(x, y), sign);
        const v128_t lo = wasm_f32x4_sub(p, pairTwice(mx, my));
        return wasm_i32x4_all_true(wasm_f32x4_le(v, lo));
    }

    INK_FORCE_INLINE void take(float x, float y) { take(pairTwice(x, y)); }

    INK_FORCE_INLINE void take(v128_t xyxy) {
        const v128_t sign = wasm_i32x4_const(0, 0, INT32_MIN, INT32_MIN);
        v = wasm_f32x4_pmin(v, wasm_v128_xor(xyxy, sign));
    }
};

// As the SSE form: the rim vector held as (x, y, x, y) and (y, x, y, x), both turned in all lanes.
template <bool kTake>
INK_FORCE_INLINE void rimRun(ink_vertex* out, bounds_lanes& b, const rim_start& a, float centreEdge,
                             float rimEdge, float c, float s, std::uint64_t positions) {
    const v128_t middle = wasm_f32x4_make(a.x, a.y, a.pressure, centreEdge);
    const v128_t tail = wasm_f32x4_make(0.0f, 0.0f, a.pressure, rimEdge);
    const v128_t centre = pairTwice(a.x, a.y);
    const v128_t vc = wasm_f32x4_splat(c);
    const v128_t vs = wasm_f32x4_make(s, -s, s, -s);
    const v128_t vns = wasm_f32x4_make(-s, s, -s, s);
    v128_t r = pairTwice(a.rx, a.ry);
    v128_t q = pairTwice(a.ry, a.rx);
    bounds_lanes bounds = b;
    for (std::uint64_t k = 0; k < positions; ++k) {
        wasm_v128_store(&out[2 * k], middle);
        const v128_t sum = wasm_f32x4_add(centre, r);
        wasm_v128_store(&out[2 * k + 1], wasm_i32x4_shuffle(sum, tail, 0, 1, 6, 7));
        if constexpr (kTake) {
            bounds.take(sum);
        }
        const v128_t nr = wasm_f32x4_add(wasm_f32x4_mul(vc, r), wasm_f32x4_mul(vs, q));
        q = wasm_f32x4_add(wasm_f32x4_mul(vc, q), wasm_f32x4_mul(vns, r));
        r = nr;
    }
    b = bounds;
}

template <bool kWrite>
INK_FORCE_INLINE void sidePair(ink_vertex* out, bounds_lanes& b, float x, float y, float pressure,
                               float ox, float oy, float first, float second) {
    const v128_t xyxy = pairTwice(x, y);
    const v128_t oo = pairTwice(ox, oy);
    const v128_t v0 = wasm_f32x4_sub(xyxy, oo);
    const v128_t v1 = wasm_f32x4_add(xyxy, oo);
    b.take(v0);
    b.take(v1);
    if constexpr (kWrite) {
        const v128_t pe = wasm_i32x4_shuffle(
            wasm_f32x4_splat(pressure), wasm_f32x4_make(first, second, 0.0f, 0.0f), 0, 4, 1, 5);
        wasm_v128_store(&out[0], wasm_i32x4_shuffle(v0, pe, 0, 1, 4, 5));
        wasm_v128_store(&out[1], wasm_i32x4_shuffle(v1, pe, 0, 1, 6, 7));
    }
}

}  // namespace wasm
namespace active = wasm;
#else
namespace active = scalar;
#endif

using active::bounds_lanes;
using active::sidePair;

// A dot's rim, written (see scalar::rimRun).
inline void rim(ink_vertex* out, const rim_start& a, float centreEdge, float rimEdge, float c,
                float s, std::uint64_t positions) {
    bounds_lanes unused{rectangle{}};
    active::rimRun<false>(out, unused, a, centreEdge, rimEdge, c, s, positions);
}

// The rim written and each rim vertex taken into `b`, in the order written.
inline void rimTaking(ink_vertex* out, bounds_lanes& b, const rim_start& a, float centreEdge,
                      float rimEdge, float c, float s, std::uint64_t positions) {
    active::rimRun<true>(out, b, a, centreEdge, rimEdge, c, s, positions);
}

}  // namespace zarn::ink::lanes
