#pragma once

// The finished ink of the page: the kept renderer, which holds the geometry of every stroke on
// the page, and the dry layer it is drawn into.
//
// - A stroke added at pen-up goes to the renderer with addStroke and only its block is drawn
//   into the layer (drawInk from the bundle and block where it landed).
// - Any other change replaces the renderer's geometry: with a frozen snapshot of the history
//   when there is one (setInkData, constant time), otherwise rebuilt from the strokes (the ink
//   data cannot drop blocks). A rebuild appends each stroke's own geometry, tessellated once
//   when the stroke first reached the kept ink (createInkData + append copies vertices, which
//   costs far less than tessellating again), so a stroke also keeps the geometry it was drawn
//   with when smoothing has been switched since. The geometry left behind is handed to the history
//   as a snapshot: after setInkData no renderer shares its vectors any more, so it stays as it is.
// - The layer is drawn whole only when the geometry was replaced or the view changed.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engines/gl/gl_engine.h"
#include "host/ink_configuration.h"
#include "tools/inkpad/canvas_view.h"
#include "tools/inkpad/dry_layer.h"
#include "tools/inkpad/pad_document.h"

namespace zarn::ink::inkpad {

class kept_ink {
public:
    kept_ink(std::shared_ptr<host::ink_configuration> configuration,
             std::shared_ptr<graphics::gl::igl_engine> engine);

    // Brings the geometry up to the document after `change`.
    void apply(const document_change& change, pad_document& document);
    // Makes the geometry that of `strokes`, drawn in order (and asks for a full redraw).
    void rebuild(const std::vector<stroke_ptr>& strokes);
    // The view or the layer's size changed: the layer must be drawn whole.
    void invalidate() { _fullRedraw = true; }
    bool fullRedrawPending() const { return _fullRedraw; }

    // Draws what is pending into `layer` under `view`: everything, or only the strokes added
    // since the last call. Returns whether anything was drawn.
    bool updateLayer(dry_layer& layer, const canvas_view& view);

    // Vertices in use by the kept geometry.
    std::uint64_t vertexCount();
    // The time the last rebuild and the last full redraw took, in milliseconds.
    double lastRebuildMs() const { return _rebuildMs; }
    double lastFullRedrawMs() const { return _fullRedrawMs; }

    const std::shared_ptr<iink_renderer>& renderer() const { return _renderer; }

private:
    struct piece {
        std::weak_ptr<host::ink_stroke> stroke;  // the key's stroke, while it lives
        std::shared_ptr<iink_data> ink;
    };
    // The stroke's geometry on its own, from the cache or tessellated now.
    std::shared_ptr<iink_data> pieceOf(const stroke_ptr& stroke);

    std::shared_ptr<host::ink_configuration> _configuration;
    // Small stores for the pieces: a stroke needs a few thousand vertices, not the default store.
    std::shared_ptr<host::ink_configuration> _pieceConfiguration;
    std::shared_ptr<iink_renderer> _pieceRenderer;
    std::unordered_map<const host::ink_stroke*, piece> _pieces;
    std::shared_ptr<graphics::gl::igl_engine> _engine;
    std::shared_ptr<iink_renderer> _renderer;
    bool _fullRedraw = true;
    bool _pending = false;  // strokes added since the last draw, from the position below
    std::uint32_t _pendingBundle = 0;
    std::uint32_t _pendingBlock = 0;
    double _rebuildMs = 0.0;
    double _fullRedrawMs = 0.0;
};

// Sets the engine to draw into `framebuffer` of width x height through `view`'s viewport and
// returns the target whose viewport covers it, for clearing.
std::shared_ptr<graphics::render_target> bindHostFramebuffer(graphics::gl::igl_engine& engine,
                                                             std::uint32_t framebuffer,
                                                             std::uint32_t width,
                                                             std::uint32_t height);

}  // namespace zarn::ink::inkpad
