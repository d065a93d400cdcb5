#pragma once

// The ink library's graphics engine on the CPU: no GL, no GPU, no display. It is built from the
// source tree as the library ink_cpu_engine; this header is its whole public surface. It keeps
// the engine contract of graphics/iengine.h, with the pixel rules written there, on every core,
// and the same input gives the same pixels, bit for bit, on every machine and with any number of
// threads. What is its own:
//
// - draw() runs the vertex stage at once (the bound buffer may be rewritten right after) and
//   queues the triangles. Queued work is drawn when its pixels are needed: readPixels, clear,
//   binding another target, destroying the engine, or when the queue grows large. The target is
//   split into tiles of 64 x 64 pixels; the triangles are binned per tile, and the tiles are
//   shaded in parallel, each by one thread, its triangles in the order they were drawn. A tile
//   that a triangle overwrites whole (opaque ink at full coverage, an ids pass) starts from that
//   triangle, so strokes far wider than the target cost what their visible triangles do; the
//   tile lists' memory is bounded (drawn in rounds past 16 M entries).
// - Rasterization follows GL and Direct3D: pixel centres at half-integers, vertices snapped to
//   1/256 pixel, the top-left fill rule (in the target's coordinates, row 0 at the top), so that
//   triangles sharing an edge cover each pixel once. Triangles of no area, or with a vertex that
//   is not finite, draw nothing. Vertices far outside the target (beyond 2^20 pixels) are drawn
//   with edge functions in double precision, so huge triangles still cover what they cover. The
//   gradient of edge in the coverage is the triangle's exact one.
// - Blending is computed in single precision; RGBA8 targets clamp the source to [0, 1] and round
//   the result to the nearest of 256 levels, R32F targets keep the float. Alpha-to-coverage and
//   the sample mask have nothing to act on (one sample per pixel) and are ignored.
// - A side of a surface is at most maxSurfaceSide. There is no framebuffer of the engine's own:
//   clear and draw need a bound target.
// - Render states A (depth test), B (multisampling) and C (sRGB writes) are recorded and change
//   nothing, because the engine's targets have no depth buffer, one sample per pixel and no sRGB
//   encoding (so the GL engine draws the same on its own targets whatever they are).
//
// Threads: the engine, like every engine, is called from one thread at a time; it runs its own
// worker threads for drawing (threadCount() - 1 of them, on small stacks), which are idle
// between draws and joined when the last object of the engine goes.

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
