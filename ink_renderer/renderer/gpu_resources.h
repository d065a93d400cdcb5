#pragma once

// The renderer's GPU resources: the vertex declaration and the vertex buffer of one bundle (made
// once, with the renderer), and the off-screen target of the last ids pass with its size in
// pixels. Only these operations change them; resources.cpp holds them all. The engine itself is
// never kept: every operation receives it.

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/graphics_fwd.h"
#include "ink_renderer/ink_data/ink_data.h"
#include "ink_renderer/ink_renderer.h"

namespace zarn::ink {

class gpu_resources {
public:
    using ink_vertex = ink_data::ink_vertex;

    // Finds or creates the three ink effects and the vertex declaration in the engine's resource
    // cache, and makes the vertex buffer for the bundle capacity (asked once). Refuses an engine
    // that hands back nothing where it must hand back an object.
    void create(const std::shared_ptr<graphics::iengine>& engine,
                iink_renderer_configuration& configuration);

    // Copies the vertices of `bundle` from `vertices` (the store; none when it is gone) into the
    // vertex buffer: never more than the buffer holds, nor beyond the store's end. Returns how
    // many were copied (0: nothing uploaded, the buffer untouched).
    std::uint32_t upload(const ink_data::vertex_vector* vertices,
                         const ink_data::ink_bundle& bundle, bool passThrough);
    // Makes the vertex buffer and the declaration the engine's input for the next draw.
    void bind(graphics::iengine& engine, bool passThrough) const;
    // Replaces the id target by a new one of the viewport's size (truncated; no pixels for sizes
    // that are negative, not a number or 2^32 and more), makes it the engine's target and clears
    // it.
    void beginIds(graphics::iengine& engine, const graphics::viewport& viewport, bool passThrough);

    const std::shared_ptr<graphics::ivertex_declaration>& vertexDeclaration() const {
        return _vertexDeclaration;
    }
    const std::shared_ptr<graphics::ivertex_buffer>& vertexBuffer() const { return _vertexBuffer; }
    // Vertices the vertex buffer holds, fixed at creation; the upload never copies more, even if
    // the configuration's bundle capacity changed since.
    std::uint32_t vertexBufferCapacity() const { return _vertexBufferCapacity; }
    // The target of the last ids pass (none before the first), and its colour surface's pixels:
    // the ids map never reads beyond them.
    const std::shared_ptr<graphics::render_target>& idTarget() const { return _idTarget; }
    std::uint32_t idTargetWidth() const { return _idTargetWidth; }
    std::uint32_t idTargetHeight() const { return _idTargetHeight; }

    // Lets go of the vertex buffer, the declaration and the id target, in that order.
    void release();

private:
    std::shared_ptr<graphics::render_target> _idTarget;
    std::shared_ptr<graphics::ivertex_declaration> _vertexDeclaration;
    std::shared_ptr<graphics::ivertex_buffer> _vertexBuffer;
    std::uint32_t _vertexBufferCapacity = 0;
    std::uint32_t _idTargetWidth = 0;
    std::uint32_t _idTargetHeight = 0;
};

}  // namespace zarn::ink
