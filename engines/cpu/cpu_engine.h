#pragma once

// The ink library's graphics engine on the CPU: no GL, no GPU, no display. It is built from the
// source tree as the library ink_cpu_engine; this header is its whole public surface. It draws
// the library's triangle strips with the pixel rules of the GL engine (engines/gl/gl_engine.h)
// on every core, and the same input gives the same pixels, bit for bit, on every machine and
// with any number of threads.
//
// How it draws:
// - draw() runs the vertex stage at once (the bound buffer may be rewritten right after) and
//   queues the triangles. Queued work is drawn when its pixels are needed: readPixels, clear,
//   binding another target, destroying the engine, or when the queue grows large. The target is
//   split into tiles of 64 x 64 pixels; the triangles are binned per tile, and the tiles are
//   shaded in parallel, each by one thread, its triangles in the order they were drawn.
// - Rasterization follows GL and Direct3D: pixel centres at half-integers, vertices snapped to
//   1/256 pixel, the top-left fill rule (in the target's coordinates, row 0 at the top), so that
//   triangles sharing an edge cover each pixel once. Triangles of no area, or with a vertex that
//   is not finite, draw nothing. Vertices far outside the target (beyond 2^20 pixels) are drawn
//   with edge functions in double precision, so huge triangles still cover what they cover.
// - Pixel programs, as the GL engine's: the ballpen shades mix(colorA, colorB, pressure) with
//   alpha times the coverage, the highlighter mixes white towards its colour by the coverage;
//   coverage is centred on the outline: with inside = 1 - |edge - 1| and the triangle's exact
//   screen-space gradient of edge g, coverage = clamp(0.5 + inside / max(edgeFactor, |g|), 0, 1).
//   The ids program writes idPlusOne unchanged.
// - Blending: render-target entry 0 of the "blend" block, with every factor (1 to 11, 14, 15)
//   and operation (1 to 5) the GL engine accepts, computed in single precision; RGBA8 targets
//   clamp the source to [0, 1] and round the result to the nearest of 256 levels, R32F targets
//   keep the float. Alpha-to-coverage and the sample mask have nothing to act on (one sample
//   per pixel, no multisampling) and are ignored.
//
// Conventions (the library relies on them; they are the GL engine's):
// - Row 0 is the top row of every surface; readPixels returns the top row first.
// - clip = (x * sx - 1, 1 - y * sy), with shaderVector = (sx, sy); the viewport maps clip space
//   onto its rectangle, whose edges are rounded to whole pixels. setRenderSurfaces makes the
//   whole new target the drawing area; setViewport narrows it. clear() clears the drawing area
//   only. A viewport with a position or size that is not finite, or a negative width or height,
//   is an empty drawing area.
// - Clear colours are packed alpha, red, green, blue from the most significant byte; an R32F
//   surface stores red / 255.
// - Shader files: "ink_vertex_shader.cso", "ink_pixel_shader_ballpen.cso",
//   "ink_pixel_shader_highlighter.cso", "ink_pixel_shader_ids.cso" name the programs built into
//   the engine; any other name makes createEffect throw std::invalid_argument. Effects accept
//   the constant block "constants" (48 bytes) and the state block "blend" (264 bytes); factor
//   codes 16 to 19, unknown codes in an enabled entry and write masks above 15 are refused with
//   std::invalid_argument, as by the GL engine.
// - Vertex streams: stream 0 only; declarations accept the Direct3D 9 types 0 to 3 and must feed
//   position (usage 0, two floats), pressure (usage 5 index 0, one float) and edge (usage 5
//   index 1, one float) of the vertex program.
// - draw(4, first, count) draws a triangle strip of count + 2 vertices (count 0: nothing); other
//   kinds, a draw outside begin/end or without a bound buffer and declaration throw; a draw that
//   would read beyond the bound vertex buffer throws std::out_of_range. An effect's begin ends
//   any effect still begun.
// - createSurface supports levels 1, format 5 (R32F) and a sample count of 0 or 1; usage, pool
//   and sample quality are ignored. A side above maxSurfaceSide throws std::invalid_argument;
//   memory exhaustion throws std::bad_alloc. New surfaces hold zeros. A width or height of 0
//   gives a surface without pixels whatever the other side.
// - readPixels clips the rectangle to the surface: cells of `destination` whose pixels lie
//   outside the surface (or any cell for a level other than 0) are left as they are.
// - Depth surfaces are not supported (setRenderSurfaces throws std::invalid_argument for one).
//
// Render states and the pass-through flag: A (depth test), B (multisampling) and C (sRGB
// writes) are recorded and change nothing, because the engine's targets have no depth buffer,
// one sample per pixel and no sRGB encoding (so the GL engine draws the same on its own targets
// whatever they are). The pass-through flag has no meaning to this engine.
//
// Threads: the engine, like every engine, is called from one thread at a time; it runs its own
// worker threads for drawing, which are idle between draws and joined when the last object of
// the engine goes.

#include <cstdint>
#include <memory>

#include "graphics/graphics.h"

#if defined(_WIN32)
#if defined(INK_CPU_ENGINE_BUILDING_SHARED)
#define INK_CPU_ENGINE_API __declspec(dllexport)
#elif defined(INK_CPU_ENGINE_STATIC)
#define INK_CPU_ENGINE_API
#else
#define INK_CPU_ENGINE_API __declspec(dllimport)
#endif
#else
#define INK_CPU_ENGINE_API __attribute__((visibility("default")))
#endif

namespace zarn::graphics::cpu {

// Largest width or height of a surface.
inline constexpr std::uint32_t maxSurfaceSide = 16384;

class icpu_engine : public iengine {
public:
    // A colour target of width x height pixels, four 8-bit channels. readPixels returns each
    // pixel as its bytes red, green, blue, alpha in memory order. New targets hold zeros
    // (transparent black). Throws as createSurface does.
    virtual std::shared_ptr<isurface> createColorTarget(std::uint32_t width,
                                                        std::uint32_t height) = 0;
    // How many threads draw (the calling thread among them); 0 means one per hardware thread.
    // Pixels do not depend on it. Queued work is drawn first.
    virtual void setThreadCount(std::uint32_t count) = 0;
    virtual std::uint32_t threadCount() const = 0;
};

// An engine drawing with `threadCount` threads (0: one per hardware thread). Never fails but
// for std::bad_alloc or std::system_error when no thread can be started.
INK_CPU_ENGINE_API std::shared_ptr<icpu_engine> createCpuEngine(std::uint32_t threadCount = 0);

}  // namespace zarn::graphics::cpu
