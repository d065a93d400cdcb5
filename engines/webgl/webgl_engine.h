#pragma once

// The ink library's graphics engine on WebGL 2, for the WebAssembly build (emscripten). It
// implements every interface of graphics/ with the same pixel rules as the OpenGL engine
// (engines/gl): the four shader programs are that engine's sources, compiled as GLSL ES 3.00,
// and the "blend" state block is read by the same interpretation (engines/gl/blend_state.h).
//
// Conventions (as engines/gl/gl_engine.h, where the library relies on them):
// - Row 0 is the top row of every surface and of the canvas. Off-screen targets are drawn
//   flipped, so readPixels returns the top row first.
// - clip = (x * sx - 1, 1 - y * sy) with shaderVector = (sx, sy).
// - Clear colours are packed alpha, red, green, blue from the most significant byte.
// - setRenderSurfaces makes the whole new target the drawing area; an empty colour surface means
//   the canvas.
// - createSurface makes the R32F id target; rendering into it needs EXT_color_buffer_float,
//   which createCanvasEngine requires.
// - Render states: A is the depth test (the canvas has no depth buffer, so it never hides ink);
//   B (multisampling) and C (sRGB writing) cannot be switched in WebGL 2 and are ignored: ink is
//   drawn exactly as with the library's values on the OpenGL engine. applyState's sample mask
//   is ignored too (WebGL 2 has none; the canvas is not multisampled). The pass-through flag
//   means nothing.
// - Errors: an argument the engine cannot honour throws std::invalid_argument, a call out of
//   order std::logic_error, a lost or missing context std::runtime_error, exhausted GPU memory
//   std::bad_alloc.

#include <cstdint>
#include <memory>
#include <string>

#include "graphics/graphics.h"

namespace zarn::graphics::webgl {

class iwebgl_engine : public iengine {
public:
    // An RGBA8 colour target; readPixels gives bytes red, green, blue, alpha, top row first. New
    // targets hold zeros. Throws std::invalid_argument beyond the context's size limit.
    virtual std::shared_ptr<isurface> createColorTarget(std::uint32_t width,
                                                        std::uint32_t height) = 0;
    // The size of the canvas's drawing buffer, needed to place row 0 at the top.
    virtual void setHostSize(std::uint32_t width, std::uint32_t height) = 0;
    // Copies a colour target of this engine pixel for pixel into another one of the same size,
    // or into the canvas when `destination` is empty.
    virtual void copySurface(const std::shared_ptr<isurface>& source,
                             const std::shared_ptr<isurface>& destination) = 0;
    // The WebGL renderer string, e.g. "ANGLE (Google, Vulkan 1.3.0 (SwiftShader ...))".
    virtual std::string getRendererName() = 0;
    // For targets that are transparent where nothing is drawn (a canvas over a page, a layer
    // on a transparent background): blended ink then also accumulates its coverage in the
    // target's alpha (source one, destination one minus source alpha), so the target holds
    // premultiplied colour as a canvas with premultipliedAlpha shows it; and the highlighter's
    // minimum, which against transparent black would give black, becomes a multiply of the
    // colour beneath (source one minus destination alpha, destination source colour), the same
    // as the minimum over white and over ink of one colour. Off (the initial state): the blend
    // state is honoured as given.
    virtual void setCoverageInAlpha(bool on) = 0;
};

// An engine on a WebGL 2 context that the page made and registered with the module (an
// emscripten context handle), so that any canvas works: one in the document or not, or an
// OffscreenCanvas in a worker. The context should have no depth, stencil or multisampling and
// keep its drawing buffer between frames. Letting go of the engine unregisters the context; the
// page loses it (WEBGL_lose_context) to free it at once. Throws std::runtime_error when the
// handle names no context or the context lacks EXT_color_buffer_float.
std::shared_ptr<iwebgl_engine> createContextEngine(int handle);

}  // namespace zarn::graphics::webgl
