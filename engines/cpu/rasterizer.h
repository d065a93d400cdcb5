#pragma once

// One triangle into the pixels of one rectangle of a target, with GL's rules: pixel centres at
// half-integers, vertices snapped to 1/256 pixel, the top-left fill rule (row 0 at the top), and
// the pixel programs and blend of the draw. Everything a pixel gets depends only on the triangle,
// the draw and what the pixel held, so tiles can be drawn in any order on any thread.

#include <cstddef>
#include <cstdint>

#include "engines/common/pixel_box.h"
#include "engines/cpu/blend_state.h"
#include "engines/cpu/programs.h"

namespace zarn::graphics::cpu {

// A vertex after the vertex stage: in pixels of the target, row 0 at the top.
struct screen_vertex {
    float x;
    float y;
    float pressure;
    float edge;
};

using pixel_rect = common::pixel_box;

pixel_rect intersect(const pixel_rect& a, const pixel_rect& b);

// What one draw's pixel program and blend need.
struct draw_shading {
    program_kind kind = program_kind::ids;
    color colorA{};
    color colorB{};
    float edgeFactor = 0.0f;
    float idPlusOne = 0.0f;
    blend_state blend;
    color blendFactor{1.0f, 1.0f, 1.0f, 1.0f};
};

// The pixels of a target: 32-bit cells, rows top first. An RGBA8 cell holds the bytes red,
// green, blue, alpha in memory order; an R32F cell the float's bits.
struct target_view {
    std::uint32_t* cells = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool rgba8 = true;
};

// Vertices beyond this many pixels from the origin are not snapped to fixed point (it would
// overflow 64-bit edge functions); such triangles are drawn in double precision.
inline constexpr float fixedPointLimit = 1048576.0f;

// A vertex's position snapped to 1/256 pixel, once per vertex rather than once per triangle;
// x is notFixed when the vertex is not finite or beyond fixedPointLimit.
struct fixed_vertex {
    std::int32_t x;
    std::int32_t y;
};
inline constexpr std::int32_t notFixed = -2147483647 - 1;

fixed_vertex snapVertex(const screen_vertex& vertex);

// Snaps `count` vertices, as snapVertex each.
void snapVertices(const screen_vertex* vertices, fixed_vertex* fixed, std::size_t count);

namespace snapping {

inline constexpr int subpixelBits = 8;  // of sub-pixel precision, as GL implementations

// The pixels whose centres (p * 256 + 128) lie within [low, high] sub-pixels: [first, end).
template <typename T>
T firstCentreFrom(T low) {
    return (low + static_cast<T>((T{1} << (subpixelBits - 1)) - 1)) >> subpixelBits;
}
template <typename T>
T endCentreTo(T high) {
    return ((high - static_cast<T>(T{1} << (subpixelBits - 1))) >> subpixelBits) + 1;
}

// Without branches: vertex order is no pattern a branch predictor learns.
inline std::int32_t least(std::int32_t a, std::int32_t b) {
    return b < a ? b : a;
}
inline std::int32_t most(std::int32_t a, std::int32_t b) {
    return b > a ? b : a;
}

}  // namespace snapping

// triangleBounds for a vertex that is not fixed.
bool farTriangleBounds(const screen_vertex* v, const pixel_rect& clip, pixel_rect& bounds);

// The triangle of the three vertices from `v` (and their snapped positions from `f`): whether it
// can cover a pixel of `clip` at all, and the pixels of its bounding box there (a superset of
// what it covers). False for a vertex that is not finite and for a triangle without area.
// Inline: binning asks it of every triangle.
inline bool triangleBounds(const screen_vertex* v, const fixed_vertex* f, const pixel_rect& clip,
                           pixel_rect& bounds) {
    using namespace snapping;
    if (f[0].x == notFixed || f[1].x == notFixed || f[2].x == notFixed) {
        return farTriangleBounds(v, clip, bounds);
    }
    // Exactly the pixels whose centres lie within the box.
    bounds.left = most(firstCentreFrom(least(f[0].x, least(f[1].x, f[2].x))), clip.left);
    bounds.right = least(endCentreTo(most(f[0].x, most(f[1].x, f[2].x))), clip.right);
    bounds.top = most(firstCentreFrom(least(f[0].y, least(f[1].y, f[2].y))), clip.top);
    bounds.bottom = least(endCentreTo(most(f[0].y, most(f[1].y, f[2].y))), clip.bottom);
    if (bounds.empty()) {
        return false;
    }
    const std::int64_t x0 = f[0].x;
    const std::int64_t y0 = f[0].y;
    return (f[1].x - x0) * (f[2].y - y0) != (f[1].y - y0) * (f[2].x - x0);
}

// Whether the triangle leaves every pixel of `area` (inside the target and the draw's clip) as it
// would leave it whatever the pixel held: it covers every pixel centre there, and its pixel
// program and blend write a value that does not depend on the target's (an opaque ballpen at
// full coverage over an RGBA8 target, an ids pass that writes). Whatever earlier triangles drew
// there is then overwritten. False whenever that cannot be shown, never wrongly true.
bool overwritesArea(const screen_vertex* v, const fixed_vertex* f, const draw_shading& shading,
                    const pixel_rect& area, const target_view& target);

// Whether a draw's triangles can overwrite areas at all (overwritesArea can be true for them).
bool canOverwrite(const draw_shading& shading, const target_view& target);

// Triangles of one draw: triangle k has the vertices at triangles[k] + offset (k + offset when
// `triangles` is null) and the two after it (a strip's), in `vertices` and snapped in `fixed`.
struct triangle_run {
    const screen_vertex* vertices;
    const fixed_vertex* fixed;
    const std::uint32_t* triangles;
    std::size_t count;
    std::ptrdiff_t offset;
};

// Draws the triangles' pixels inside `clip`, which lies inside the target, one triangle after
// the other; the draw's program is made once for them all.
void rasterizeTriangles(const triangle_run& run, const draw_shading& shading,
                        const pixel_rect& clip, const target_view& target);

// Draws the triangle's pixels inside `clip`, which lies inside the target.
void rasterizeTriangle(const screen_vertex* v, const fixed_vertex* f, const draw_shading& shading,
                       const pixel_rect& clip, const target_view& target);

}  // namespace zarn::graphics::cpu
