#pragma once

#include <cstdint>
#include <memory>

#include "graphics/graphics_fwd.h"
#include "zarn/ibase.h"

namespace zarn::graphics {

// The graphics engine a host hands to the ink library. The library calls it on the host's thread
// only, never from two threads at once, and relies on every result: an operation that cannot do
// what it promises must throw. (Renderer creation refuses an empty pointer where an object is
// promised with std::runtime_error rather than use it.) `passThrough` is a flag the host gives the
// library for each drawing call; the library hands it on unchanged and attaches no meaning to it.
//
// Conventions the library relies on (they follow Direct3D):
// - Surfaces are addressed with row 0 at the top; readPixels returns rows top first.
// - Clear colours are packed as alpha, red, green, blue from the most significant byte.
// - The vertex stage maps host coordinates to clip space with the constant `shaderVector`
//   (sx, sy) as a scale: clip = (x * sx - 1, 1 - y * sy).
// - The state block "blend" is a Direct3D 11 blend description (see state_description).
// The numeric codes of these operations have names in engine_codes.h.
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
