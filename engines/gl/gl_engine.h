#pragma once

// The ink library's graphics engine on OpenGL: one engine for desktop OpenGL 3.3 core, OpenGL ES
// 3.0 and WebGL 2 (engines/gl/dialect.h). It keeps the engine contract of graphics/iengine.h,
// with the pixel rules written there; this header says only what is its own. Natively it is the
// shared library libink_gl_engine (CMake component ink_renderer::gl_engine, pkg-config module
// ink_gl_engine), which exports only the factories below; the WebAssembly build links it
// statically.
//
// Contexts:
// - createHeadlessEngine(): a context of its own through EGL (Mesa's surfaceless platform, else
//   the EGL device platform), no display, no framebuffer: the host binds a colour target
//   (createColorTarget, or the library's id target) before drawing. Each call makes the
//   engine's context current on the calling thread if it is not; a host that also draws with a
//   context of its own on that thread makes it current again.
// - createEngineOnCurrentContext(): the GL or GLES context the host has made current (an SDL or
//   GLFW window). The engine draws into the host's framebuffer whenever no surface is bound
//   (setRenderSurfaces with two empty surfaces). The host keeps that context current on its
//   thread whenever it calls the library or the engine, and releases every object made through
//   the engine before it destroys the context. The engine sets the GL state it needs before
//   every draw and clear and leaves it so (program, vertex array, buffers, framebuffer,
//   viewport, blend and masks); a host that draws with GL itself sets its own state again
//   afterwards. After an ids pass the library's id target stays bound: the host binds its
//   framebuffer again (setRenderSurfaces with two empty surfaces) before drawing ink into it.
// - createContextEngine(handle), in the WebAssembly build: a WebGL 2 context the page made and
//   registered with the module, so that any canvas works (in the document or not, or an
//   OffscreenCanvas in a worker). The canvas is the host framebuffer. Letting go of the engine
//   unregisters the context; the page loses it (WEBGL_lose_context) to free it at once.
//
// What the engine adds to the contract:
// - Shader files name GLSL programs built into the engine, compiled for the context's dialect.
// - Row 0 is the top row of the host's framebuffer too (setHostFramebuffer gives its height).
// - Surfaces of format 5 are R32F textures; rendering into them on GLES and WebGL needs
//   EXT_color_buffer_float, which the factories require. Sizes are limited by the context's
//   texture, renderbuffer and viewport limits.
// - Render states, as this engine defines them (none can cull or discard ink on the engine's
//   own targets, so ink is drawn correctly whatever they are):
//   A: depth test. 0 = off (the initial value). Any other value tests ink, at depth 0.5 within
//      the viewport's depth range, with "less or equal" against the bound depth buffer; ink never
//      writes depth. The engine's own targets have no depth buffer, so there the test always
//      passes; on a host framebuffer with depth it lets host geometry in front hide ink.
//   B: multisample rasterization (desktop GL; GLES and WebGL cannot switch it). 0 = off
//      (initial). It changes only multisampled host framebuffers: the pixel programs
//      anti-alias the outline by themselves.
//   C: sRGB conversion when writing (desktop GL; GLES and WebGL cannot switch it). 0 = off
//      (initial): colours are written as given.
//   Face culling, scissoring outside clear(), stencil and dithering are always off. The sample
//   mask of applyState is honoured on desktop GL only.
// - Errors beyond the contract's: a failing context throws context_error; a GL error
//   std::runtime_error naming it (std::bad_alloc for GL_OUT_OF_MEMORY).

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
    // order. New targets hold zeros (transparent black); clear before drawing. Throws as
    // createSurface does.
    virtual std::shared_ptr<isurface> createColorTarget(std::uint32_t width,
                                                        std::uint32_t height) = 0;
    // The host's framebuffer that drawing goes to while no surface of the engine is bound, and
    // its size in pixels (needed to place viewports with row 0 at the top). An engine on the
    // host's context starts with the framebuffer bound when it was made and the size of the
    // viewport then current (a new context's viewport is its window's size); an engine on a
    // canvas with framebuffer 0 and a size of 0 x 0. Call this after the window (the canvas's
    // drawing buffer) is resized. A headless engine has no host framebuffer: this throws
    // std::logic_error there.
    virtual void setHostFramebuffer(std::uint32_t framebuffer, std::uint32_t width,
                                    std::uint32_t height) = 0;
    // The GL renderer's name, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)".
    virtual std::string getRendererName() = 0;
    virtual bool isHeadless() const = 0;
};

// Layers, for hosts that keep the dry ink in a colour target or draw on a transparent canvas.
// Every engine the factories make implements it: std::dynamic_pointer_cast<igl_layers> of the
// igl_engine.
class igl_layers : public ibase {
public:
    // Copies a colour target of this engine pixel for pixel into another of the same size, or
    // into the host's framebuffer (with row 0 at its top) when `destination` is empty, or the
    // host's framebuffer into a target when `source` is empty (as much as the target holds, from
    // the framebuffer's top left). Throws std::invalid_argument for surfaces of another engine,
    // of format 5 or of other sizes, or both empty, and std::logic_error for the host's
    // framebuffer of a headless engine.
    virtual void copySurface(const std::shared_ptr<isurface>& source,
                             const std::shared_ptr<isurface>& destination) = 0;
    // For targets that are transparent where nothing is drawn (a canvas over a page, a layer on
    // a transparent background): blended ink then also accumulates its coverage in the target's
    // alpha (source one, destination one minus source alpha), so the target holds premultiplied
    // colour as a canvas with premultipliedAlpha shows it. A blend by minimum (the highlighter),
    // which against transparent black would give black, is drawn in two passes: the minimum as
    // given over what is drawn, then its colour premultiplied by its coverage over what is not
    // (source one minus destination alpha), so that a highlighter never lightens ink and shows
    // its colour over nothing. Off (the initial state): the blend state is honoured as given.
    virtual void setCoverageInAlpha(bool on) = 0;
    // Limits later draws and clears to the pixels left <= x < right, top <= y < bottom of the
    // bound target (row 0 at its top), within the drawing area, until clearScissor: a host that
    // erases a stroke draws again only the rectangle it covered. Nothing is drawn or cleared
    // where the rectangle is empty.
    virtual void setScissor(std::int32_t left, std::int32_t top, std::int32_t right,
                            std::int32_t bottom) = 0;
    virtual void clearScissor() = 0;
};

#if !defined(__EMSCRIPTEN__)
// A headless engine with a context of its own. Throws context_error when no OpenGL 3.3 core
// context can be made.
INK_GL_ENGINE_API std::shared_ptr<igl_engine> createHeadlessEngine();

// An engine on the host's current GL context. Throws context_error when no context is current
// or it offers less than OpenGL 3.3 (OpenGL ES: less than 3.0, or no EXT_color_buffer_float).
INK_GL_ENGINE_API std::shared_ptr<igl_engine> createEngineOnCurrentContext();
#else
// An engine on the WebGL 2 context the page registered with the module (its emscripten handle).
// Throws std::runtime_error when the handle names no context or the context lacks
// EXT_color_buffer_float.
std::shared_ptr<igl_engine> createContextEngine(int handle);
#endif

}  // namespace zarn::graphics::gl
