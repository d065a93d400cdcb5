#pragma once

// A dot's rim written with each vertex held in one 4-lane register where the target has them
// (SSE2, WebAssembly SIMD), so that a vertex is stored in one 16-byte write instead of four: the
// rim loop writes little else, and four stores per vertex were most of its instructions. The lanes'
// arithmetic is the scalar code's, operation for operation, so every vertex keeps its bits.

#include <cstdint>

#include "ink_renderer/ink_renderer.h"
#include "ink_renderer/renderer/force_inline.h"

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define INK_VERTEX_LANES_SSE 1
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#define INK_VERTEX_LANES_WASM 1
#endif

namespace zarn::ink::lanes {

using ink_vertex = ink_data::ink_vertex;

// Where a rim starts: the dot's centre and pressure, and the first rim vector.
struct rim_start {
    float x;
    float y;
    float pressure;
    float rx;
    float ry;
};

// Writes `positions` pairs of vertices for the dot at `a`: its centre, then the rim vertex at
// the centre offset by the rim vector, which is turned by (c, s) after each pair as
// geometry::rotation::apply does.
#if defined(INK_VERTEX_LANES_SSE)
struct rim_lanes {
    __m128 middle;
    __m128 base;
    __m128 x;
    __m128 y;

    rim_lanes(const rim_start& a, float centreEdge, float rimEdge)
        : middle(_mm_setr_ps(a.x, a.y, a.pressure, centreEdge)),
          base(_mm_setr_ps(a.x, a.y, a.pressure, rimEdge)),
          x(_mm_set1_ps(a.rx)),
          y(_mm_set1_ps(a.ry)) {}

    // The turn is taken in lane 0 alone, so that it is the scalar turn; the other lanes are
    // never stored.
    INK_FORCE_INLINE void write(ink_vertex* out, __m128 vc, __m128 vs, __m128 vns) {
        _mm_storeu_ps(&out[0].x, middle);
        const __m128 sum = _mm_add_ps(base, _mm_unpacklo_ps(x, y));
        _mm_storeu_ps(&out[1].x, _mm_shuffle_ps(sum, base, _MM_SHUFFLE(3, 2, 1, 0)));
        const __m128 nx = _mm_add_ss(_mm_mul_ss(vc, x), _mm_mul_ss(vs, y));
        y = _mm_add_ss(_mm_mul_ss(vns, x), _mm_mul_ss(vc, y));
        x = nx;
    }
};

inline void rim(ink_vertex* out, const rim_start& a, float centreEdge, float rimEdge, float c,
                float s, std::uint64_t positions) {
    rim_lanes lanes(a, centreEdge, rimEdge);
    const __m128 vc = _mm_set1_ps(c);
    const __m128 vs = _mm_set1_ps(s);
    const __m128 vns = _mm_set1_ps(-s);
    for (std::uint64_t k = 0; k < positions; ++k) {
        lanes.write(out + 2 * k, vc, vs, vns);
    }
}

#elif defined(INK_VERTEX_LANES_WASM)
struct rim_lanes {
    v128_t middle;
    v128_t base;
    float x;
    float y;

    rim_lanes(const rim_start& a, float centreEdge, float rimEdge)
        : middle(wasm_f32x4_make(a.x, a.y, a.pressure, centreEdge)),
          base(wasm_f32x4_make(a.x, a.y, a.pressure, rimEdge)),
          x(a.rx),
          y(a.ry) {}

    // Lanes 2 and 3 of the sum are never stored.
    INK_FORCE_INLINE void write(ink_vertex* out, float c, float s) {
        wasm_v128_store(&out[0], middle);
        const v128_t sum = wasm_f32x4_add(base, wasm_f32x4_make(x, y, 0.0f, 0.0f));
        wasm_v128_store(&out[1], wasm_i32x4_shuffle(sum, base, 0, 1, 6, 7));
        const float nx = c * x + s * y;
        y = -s * x + c * y;
        x = nx;
    }
};

inline void rim(ink_vertex* out, const rim_start& a, float centreEdge, float rimEdge, float c,
                float s, std::uint64_t positions) {
    rim_lanes lanes(a, centreEdge, rimEdge);
    for (std::uint64_t k = 0; k < positions; ++k) {
        lanes.write(out + 2 * k, c, s);
    }
}
#else
struct rim_scalar {
    ink_vertex middle;
    ink_vertex base;
    float x;
    float y;

    rim_scalar(const rim_start& a, float centreEdge, float rimEdge)
        : middle{a.x, a.y, a.pressure, centreEdge},
          base{a.x, a.y, a.pressure, rimEdge},
          x(a.rx),
          y(a.ry) {}

    INK_FORCE_INLINE void write(ink_vertex* out, float c, float s) {
        out[0] = middle;
        out[1] = ink_vertex{base.x + x, base.y + y, base.pressure, base.edge};
        const float nx = c * x + s * y;
        y = -s * x + c * y;
        x = nx;
    }
};

inline void rim(ink_vertex* out, const rim_start& a, float centreEdge, float rimEdge, float c,
                float s, std::uint64_t positions) {
    rim_scalar r(a, centreEdge, rimEdge);
    for (std::uint64_t k = 0; k < positions; ++k) {
        r.write(out + 2 * k, c, s);
    }
}

#endif

}  // namespace zarn::ink::lanes
