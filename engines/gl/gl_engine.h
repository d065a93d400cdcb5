#pragma once

// The ink library's graphics engine on OpenGL 3.3 core (GL and EGL through libepoxy). It is
// installed as the shared library libink_gl_engine, the CMake component ink_renderer::gl_engine
// and the pkg-config module ink_gl_engine; a host links it beside the library. It exports only
// the two factories below. It comes in two forms:
//
// - createHeadlessEngine(): the engine makes its own context through EGL (Mesa's surfaceless
//   platform, else the EGL device platform) and needs no display. It has no framebuffer of its
//   own: the host binds a colour target (createColorTarget, or the library's id target) before
//   drawing. Each call makes the engine's context current on the calling thread if it is not;
//   a host that also draws with a context of its own on that thread makes it current again.
// - createEngineOnCurrentContext(): the engine adopts the GL context the host has made current
//   (an SDL or GLFW window) and draws into the host's framebuffer whenever no target of the
//   engine is bound (setRenderSurfaces with two empty surfaces). The host keeps that context
//   current on its thread whenever it calls the library or the engine, and releases every
//   object made through the engine before it destroys the context. The engine sets the GL state
//   it needs before every draw and clear and leaves it so (program, vertex array, buffers,
//   framebuffer, viewport, blend and masks); a host that draws with GL itself sets its own state
//   again afterwards. After an ids pass the library's id target stays bound: the host binds its
//   framebuffer again (setRenderSurfaces with two empty surfaces) before drawing ink into it.
//
// Conventions (the library relies on them):
// - Row 0 is the top row of every surface and of the host's framebuffer. Off-screen targets are
//   drawn flipped, so readPixels returns the top row first.
// - clip = (x * sx - 1, 1 - y * sy), with shaderVector = (sx, sy); a host working in pixels with
//   y pointing down passes (2 / width, 2 / height).
// - Clear colours are packed alpha, red, green, blue from the most significant byte.
// - setRenderSurfaces makes the whole new target the drawing area; setViewport narrows it.
//   Viewport edges are rounded to whole pixels. clear() clears the drawing area only. A
//   viewport with a position or size that is not finite, or a negative width or height, is an
//   empty drawing area (nothing is drawn or cleared); depths that are not finite count as 0
//   and 1.
// - Shader files: "ink_vertex_shader.cso", "ink_pixel_shader_ballpen.cso",
//   "ink_pixel_shader_highlighter.cso" and "ink_pixel_shader_ids.cso" name GLSL 330 programs
//   built into the engine; any other name makes createEffect throw std::invalid_argument.
//   Effects accept the constant block "constants" (48 bytes) and the state block "blend" (the
//   264-byte Direct3D 11 blend description; render-target entry 0 is honoured, the other
//   entries are ignored because a target has one colour attachment).
// - Blend factor codes 16 to 19 (second pixel-shader output) cannot be honoured by these
//   programs and, like any unknown factor or operation code in an enabled entry or a write mask
//   above 15, make createEffect throw std::invalid_argument.
// - Vertex streams: stream 0 only. Vertex declarations accept the Direct3D 9 types 0 to 3 (one
//   to four floats); create() requires an element of the input's usage, index and type for every
//   input of the vertex program (extra elements are allowed) and throws std::invalid_argument
//   otherwise.
// - draw(4, first, count) draws a triangle strip of count + 2 vertices (count 0: nothing); other
//   kinds, a draw outside begin/end or without a bound buffer and declaration throw; a draw that
//   would read beyond the bound vertex buffer throws std::out_of_range.
// - An effect's begin ends any effect still begun (whose end then throws std::logic_error), so
//   that a draw that threw inside a bracket does not keep the engine from drawing with others.
// - createSurface supports levels 1, format 5 (one 32-bit float per pixel, R32F) and a sample
//   count of 0 or 1; usage, pool and sample quality are ignored. Other values, or a size beyond
//   the GL implementation's limits, throw std::invalid_argument; exhausted GPU memory throws
//   std::bad_alloc. New surfaces hold zeros. A width or height of 0 gives a surface without
//   pixels whatever the other side (no limit applies to it).
// - readPixels clips the rectangle to the surface: cells of `destination` whose pixels lie
//   outside the surface (or any cell for a level other than 0) are left as they are.
//
// Render states and the pass-through flag, as this engine defines them (the ink library sets
// A = 0 and C = 0 before every draw, and B = 1 when its configuration asks for it; ink is drawn
// correctly whatever they are set to, because none of them can cull or discard ink on the
// engine's own targets):
// - A: depth test. 0 = off (the initial value). Any other value tests ink, at depth 0.5 within
//   the viewport's depth range, with "less or equal" against the bound depth buffer; ink never
//   writes depth. The engine's own targets have no depth buffer, so there the test always
//   passes; on a host framebuffer with depth it lets host geometry in front hide ink.
// - B: multisample rasterization. 0 = off (initial), other values = on. It changes only
//   multisampled host framebuffers; the pixel programs anti-alias the outline by themselves.
// - C: sRGB conversion when writing (GL_FRAMEBUFFER_SRGB). 0 = off (initial): colours are
//   written as given. Other values convert into sRGB-capable host framebuffers.
// - Face culling, scissoring outside clear(), stencil and dithering are always off.
// - The pass-through flag has no meaning to this engine: every operation behaves the same
//   whichever value it carries.
//
// Errors: an argument the engine cannot honour throws std::invalid_argument, a call out of order
// (draw outside begin/end, lock while locked) std::logic_error, a failing context
// context_error. Nothing changes in each case.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "graphics/graphics.h"

// The factories are the shared library's exports; code that links the engine statically (the
// project's own tests and tools) sees them as ordinary functions.
#if defined(_WIN32)
#if defined(INK_GL_ENGINE_BUILDING_SHARED)
#define INK_GL_ENGINE_API __declspec(dllexport)
#elif defined(INK_GL_ENGINE_STATIC)
#define INK_GL_ENGINE_API
#else
#define INK_GL_ENGINE_API __declspec(dllimport)
#endif
#else
#define INK_GL_ENGINE_API __attribute__((visibility("default")))
#endif

namespace zarn::graphics::gl {

// No OpenGL context could be made or adopted; the message names the EGL error and what to
// install.
class context_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class igl_engine : public iengine {
public:
    // A colour target of width x height pixels, four 8-bit channels, for hosts that render ink
    // off-screen. readPixels returns each pixel as its bytes red, green, blue, alpha in memory
    // order. New targets hold zeros (transparent black); clear before drawing. Throws
    // std::invalid_argument when a side exceeds the GL implementation's limit (as createSurface),
    // std::bad_alloc when GPU memory is exhausted.
    virtual std::shared_ptr<isurface> createColorTarget(std::uint32_t width,
                                                        std::uint32_t height) = 0;
    // The host's framebuffer that drawing goes to while no target of the engine is bound, and
    // its size in pixels (needed to place viewports with row 0 at the top). An engine on the
    // host's context starts with the framebuffer bound when it was made and the size of the
    // viewport then current (a new context's viewport is its window's size); call this after
    // the window is resized. A headless engine has no host framebuffer: this throws
    // std::logic_error there.
    virtual void setHostFramebuffer(std::uint32_t framebuffer, std::uint32_t width,
                                    std::uint32_t height) = 0;
    // The GL renderer's name, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)".
    virtual std::string getRendererName() = 0;
    virtual bool isHeadless() const = 0;
};

// A headless engine with a context of its own. Throws context_error when no OpenGL 3.3 core
// context can be made.
INK_GL_ENGINE_API std::shared_ptr<igl_engine> createHeadlessEngine();

// An engine on the host's current GL context. Throws context_error when no context is current
// or it offers less than OpenGL 3.3.
INK_GL_ENGINE_API std::shared_ptr<igl_engine> createEngineOnCurrentContext();

}  // namespace zarn::graphics::gl
