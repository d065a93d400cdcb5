#pragma once

#include <cstdint>
#include <memory>

#include "graphics/graphics_fwd.h"
#include "zarn/ibase.h"

namespace zarn::graphics {

// The graphics engine a host hands to the ink library, and the contract every engine keeps. The
// library calls an engine on the host's thread only, never from two threads at once, and relies
// on every result: an operation that cannot do what it promises must throw. (Renderer creation
// refuses an empty pointer where an object is promised with std::runtime_error rather than use
// it.) `passThrough` is a flag the host gives the library for each drawing call; the library
// hands it on unchanged, and it means nothing to the engines of this project.
//
// This is the one statement of the contract: the project's engines (engines/cpu, engines/gl for
// OpenGL, OpenGL ES and WebGL 2) keep it through the checks of engines/common, written once, and
// their headers say only what they add. An engine written elsewhere keeps at least the
// conventions; the refusals are what a well-behaved engine does with a call it cannot honour.
//
// Conventions the library relies on (they follow Direct3D):
// - Surfaces are addressed with row 0 at the top; readPixels returns rows top first.
// - Clear colours are packed as alpha, red, green, blue from the most significant byte; a
//   one-float surface stores red / 255.
// - The vertex stage maps host coordinates to clip space with the constant `shaderVector`
//   (sx, sy) as a scale: clip = (x * sx - 1, 1 - y * sy); the viewport maps clip space onto its
//   rectangle, whose edges are rounded to whole pixels. A host working in pixels with y pointing
//   down passes shaderVector = (2 / width, 2 / height).
// - The state block "blend" is a Direct3D 11 blend description (state_description); render-target
//   entry 0 is honoured: blend enable, factors 1 to 11, 14 and 15, operations 1 to 5 (minimum and
//   maximum ignore the factors), the write mask.
// - The four shader files the library names are programs built into the engine (ieffect2.h says
//   what each computes). Pixel rules the engines share: the ballpen shades mix(colorA, colorB,
//   pressure) with alpha times the coverage, the highlighter mixes white towards its colour by
//   the coverage and is blended by minimum; coverage is centred on the outline: with inside =
//   1 - |edge - 1| and the screen-space gradient g of edge, coverage = clamp(0.5 + inside /
//   max(edgeFactor, |g|), 0, 1), so that ink keeps its nominal width; ids write idPlusOne.
// The numeric codes of these operations have names in engine_codes.h.
//
// What the project's engines refuse, and how (in each case nothing changes):
// - An argument the engine cannot honour throws std::invalid_argument: an object made by another
//   engine (surface, vertex buffer, declaration, effect, or the engine given to createEffect,
//   createVertexBuffer, begin or end), a shader file other than the four, a constant block other
//   than one "constants" of 48 bytes, a state block other than one "blend", blend factor codes
//   12, 13 or 16 to 19 (a second pixel-shader output) or unknown codes in an enabled entry, a
//   write mask above 15, texture or sampler slots, a vertex stream other than 0, a stride of 0 or
//   above 2^31 - 1, element types above 3 or usages above 13, a declaration that does not feed
//   the vertex program's inputs (position: usage 0, two floats; pressure: usage 5 index 0, one
//   float; edge: usage 5 index 1, one float), surfaces of more than one level, a format other
//   than 5 or more than one sample, a side beyond the engine's limit (unless the other side is
//   0: a surface without pixels), a primitive kind other than 4, depth surfaces, an empty
//   destination, address or target.
// - A call out of order throws std::logic_error: a draw outside begin/end or without a bound
//   vertex buffer and declaration, a draw from a locked buffer, a clear or draw with no colour
//   target bound where the engine has no framebuffer of its own, end of an effect not begun, a
//   second lock, an unlock without lock, elements added to a declaration after create, a second
//   create. An effect's begin ends any effect still begun, so that a draw that threw inside a
//   bracket does not keep the engine from drawing with others.
// - A draw that would read beyond the bound vertex buffer (or a vertex index above 2^31 - 1)
//   throws std::out_of_range; exhausted memory std::bad_alloc.
// What the engines do with values that are not errors:
// - setRenderSurfaces makes the whole new target the drawing area; setViewport narrows it; clear
//   clears the drawing area only. A viewport with a position or size that is not finite, or a
//   negative width or height, is an empty drawing area (nothing is drawn or cleared); depths that
//   are not finite count as 0 and 1. Draws and clears on a surface without pixels do nothing.
// - draw of primitiveCount 0 draws nothing. A surface's new pixels are zeros. readPixels clips
//   the rectangle to the surface: cells of the destination whose pixels lie outside it (or any
//   cell for a level other than 0) are left as they are.
// - Render states A, B and C are the engine's to define; the engine documents them, and none may
//   keep ink from being drawn correctly on the engine's own targets.

class iengine : public ibase {
public:
    // A new surface of width x height pixels. The ink library asks for
    // (width, height, levels 1, usage 2 = render target, format 5 = one 32-bit float per pixel,
    // pool 0, sampleCount 1, sampleQuality 0). The surface must be usable as a colour target and
    // derive from itexture. A width or height of 0 yields a surface without pixels.
    virtual std::shared_ptr<isurface> createSurface(std::uint32_t width, std::uint32_t height,
                                                    std::uint32_t levels, std::uint32_t usage,
                                                    std::uint32_t format, std::uint32_t pool,
                                                    std::uint32_t sampleCount,
                                                    std::uint32_t sampleQuality) = 0;
    // A new vertex buffer of `byteSize` bytes. `usage` is engine-defined (the library passes 1,
    // meaning: rewritten often, written by the CPU only). `engine` is this engine.
    virtual std::shared_ptr<ivertex_buffer> createVertexBuffer(
        std::uint32_t byteSize, std::uint32_t usage, const std::shared_ptr<iengine>& engine) = 0;
    // A new declaration without elements.
    virtual std::shared_ptr<ivertex_declaration> createVertexDeclaration() = 0;
    // Makes `declaration` the layout of the vertices that later draws read.
    virtual void setVertexDeclaration(const std::shared_ptr<ivertex_declaration>& declaration,
                                      bool passThrough) = 0;
    // Three engine-defined render states; the ink library sets A = 0 and C = 0 before every
    // draw, and B = 1 when the host's configuration asks for it. An engine documents what they
    // mean and must keep ink drawing correct whatever they are set to.
    virtual void setRenderStateA(std::uint32_t value, bool passThrough) = 0;
    virtual void setRenderStateB(std::uint32_t value, bool passThrough) = 0;
    // Binds `buffer` to vertex stream `stream`; vertex i is read at byte offset + i * stride.
    virtual void setVertexBuffer(std::uint32_t stream,
                                 const std::shared_ptr<ivertex_buffer>& buffer,
                                 std::uint32_t offset, std::uint32_t stride, bool passThrough) = 0;
    // Makes target->viewport the drawing area.
    virtual void setViewport(const std::shared_ptr<render_target>& target, bool passThrough) = 0;
    virtual void setRenderStateC(std::uint32_t value, bool passThrough) = 0;
    // The engine's one resource cache; the same object on every call.
    virtual std::shared_ptr<iresource_cache> getResourceCache() = 0;
    // Clears the bound targets: flags bit 1 = colour, 2 = depth, 4 = stencil. `color` is packed
    // alpha, red, green, blue from the most significant byte; for a one-float surface the red
    // channel (0..255 mapped to 0..1) is stored.
    virtual void clear(std::uint32_t flags, std::uint32_t color, float depth,
                       std::uint32_t stencil) = 0;
    // Binds the colour surface and the depth surface (either may be empty: no surface) as the
    // targets of later draws and clears.
    virtual void setRenderSurfaces(const std::shared_ptr<isurface>& colorSurface,
                                   const std::shared_ptr<isurface>& depthSurface,
                                   bool passThrough) = 0;
    // Draws `primitiveCount` primitives of `kind` from vertex `firstVertex` of the buffer bound to
    // stream 0, read through the bound declaration, with the effect between begin and end.
    // Kind 4 = triangle strip: primitiveCount + 2 vertices; a count of 0 draws nothing. The
    // caller keeps every vertex read inside the bound buffer.
    virtual void draw(std::uint32_t kind, std::uint32_t firstVertex, std::uint32_t primitiveCount,
                      bool passThrough) = 0;
};

}  // namespace zarn::graphics
