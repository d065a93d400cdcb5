#pragma once

// An engine that draws nothing and hands each triangle strip the renderer draws to a sink, with
// the vertices as they were uploaded. It is how a host sees the tessellated geometry through the
// library's interfaces: drawInk uploads each bundle into the vertex buffer and draws one strip
// per block or piece of a block.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "graphics/graphics.h"
#include "ink_renderer/ink_renderer.h"

namespace zarn::ink::python {

// A vertex as the renderer uploads it (the engine's vertex layout: position, pressure, edge).
struct strip_vertex {
    float x, y, pressure, edge;
};
static_assert(sizeof(strip_vertex) == 16);

// One strip: its vertices, in order (the strip's triangles are i, i + 1, i + 2).
using strip_sink = std::function<void(std::span<const strip_vertex>)>;

class geometry_capture {
public:
    geometry_capture();

    // The engine a renderer is made on and drawn through.
    const std::shared_ptr<graphics::iengine>& engine() const { return _engine; }

    // Draws `renderer` (made on engine()) through the engine, handing every strip to `sink`.
    void capture(iink_renderer& renderer, const strip_sink& sink);

private:
    std::shared_ptr<graphics::iengine> _engine;
};

}  // namespace zarn::ink::python
