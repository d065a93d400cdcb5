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

// The triangle of the three vertices from `v` (and their snapped positions from `f`): whether it
// can cover a pixel of `clip` at all, and the pixels of its bounding box there (a superset of
// what it covers). False for a vertex that is not finite and for a triangle without area.
bool triangleBounds(const screen_vertex* v, const fixed_vertex* f, const pixel_rect& clip,
                    pixel_rect& bounds);

// Whether the triangle leaves every pixel of `area` (inside the target and the draw's clip) as it
// would leave it whatever the pixel held: it covers every pixel centre there, and its pixel
// program and blend write a value that does not depend on the target's (an opaque ballpen at
// full coverage over an RGBA8 target, an ids pass that writes). Whatever earlier triangles drew
// there is then overwritten. False whenever that cannot be shown, never wrongly true.
bool overwritesArea(const screen_vertex* v, const fixed_vertex* f, const draw_shading& shading,
                    const pixel_rect& area, const target_view& target);

// Whether a draw's triangles can overwrite areas at all (overwritesArea can be true for them).
bool canOverwrite(const draw_shading& shading, const target_view& target);

// Triangles of one draw: triangle k has the vertices at triangles[k] + offset and the two after
// it (a strip's), in `vertices` and snapped in `fixed`.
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
