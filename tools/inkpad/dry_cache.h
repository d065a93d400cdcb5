#pragma once

// The finished ink, drawn into the dry layer and kept there: each frame draws only what changed.
//
// - Each stroke's geometry is made once, on its own (a piece), relative to the view's frame
//   (canvas_view.h), and kept while the stroke is on the page or in reach of the history.
// - Strokes put on top of everything (a pen-up, a paste, a redo of either) are drawn over the
//   layer as it is.
// - Any other change (an erase, an undo, a move, a selection lifted off the page to be dragged)
//   marks the area its strokes covered; the area is cleared in the scratch buffer, the strokes
//   whose ink meets it are drawn there in page order, and it is copied into the layer. A marked
//   area covering most of the window is drawn whole instead.
// - A pan moves the layer's pixels and draws the strip that came into view the same way.
// - An undo or a redo in the same view copies back the pixels kept before the change it takes
//   back (pixel_history.h).
// - A zoom, a new frame or a new window size draws everything.
//
// Usage: update() once a frame with the document's changes, then the window copies the layer
// and draws the floating selection and the live stroke over it.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "engines/gl/gl_engine.h"
#include "host/ink_configuration.h"
#include "tools/inkpad/canvas_view.h"
#include "tools/inkpad/dry_layer.h"
#include "tools/inkpad/pad_document.h"
#include "tools/inkpad/pad_session.h"
#include "tools/inkpad/pixel_history.h"

namespace zarn::ink::inkpad {

class dry_cache {
public:
    dry_cache(std::shared_ptr<host::ink_configuration> configuration,
              std::shared_ptr<graphics::gl::igl_engine> engine);

    // Brings the layer up to the page: `changes` from pad_document::takeChanges(), `hidden` the
    // strokes not to draw (a selection being dragged), under `view` on `paper`. `selected`: the
    // selection, which a frame with nothing else to do lifts ahead of its drag (the layer
    // without it drawn apart), so that the drag starts with a copy.
    void update(dry_layer& layer, const pad_document& document,
                const std::vector<document_change>& changes, const std::set<std::uint32_t>& hidden,
                const canvas_view& view, background paper, const std::set<std::uint32_t>& selected);
    // The layer must be drawn whole at the next update (its size changed).
    void invalidate() { _whole = true; }

    // The hidden strokes as they were when they were hidden, drawn on white into the layer's
    // picture buffer at the corner (texture rows from the bottom, as GL keeps them): the window
    // shows them moving by multiplying the picture into the frame, which leaves the page as it is
    // where the picture is white and darkens it as ink over it would. Parts that lay outside the
    // window when they were hidden are not in it.
    struct picture {
        GLuint texture;
        pixel_rect area;  // where the strokes were on the screen, and the picture's size
        std::uint32_t width, height;  // the texture's
    };
    std::optional<picture> hiddenPicture() const;
    // While a drop is being drawn over several frames, the picture of what was dropped, which
    // the window goes on showing where it was dropped.
    std::optional<picture> droppingPicture() const;
    // Whether work is left for the next frames (an area drawn over several frames): the window
    // then draws frames without waiting for events.
    bool busy() const { return _spread.has_value(); }
    // Draws what is left of that work now (before a screenshot).
    void settle(dry_layer& layer, const canvas_view& view) { settleSpread(layer, view); }
    // A frame's share of strokes to draw, in points (about 10 ms of llvmpipe's drawing).
    static constexpr std::size_t pointsPerFrame = 8000;

    // The geometry of the page as one ink data relative to (originX, originY), for export: each
    // stroke tessellated as the layer draws it (smoothed or not as when it was drawn).
    std::shared_ptr<iink_data> pageInk(const pad_document& document, double originX,
                                       double originY);

    // Whether smoothing is used for strokes whose geometry is made from now on.
    void setSmoothing(bool on) { _smoothing = on; }
    // What the last update did and how long it took, for the statistics.
    enum class work { none, added, partial, restored, pan, whole, lifting, dropping };
    work lastWork() const { return _lastWork; }
    double lastMs() const { return _lastMs; }

private:
    struct piece {
        std::weak_ptr<host::ink_stroke> stroke;  // the key's stroke, while it lives
        stroke_ptr framed;  // the stroke relative to the frame (the stroke itself at frame 0)
        std::shared_ptr<iink_data> ink;
        bool smoothed = true;
    };
    const piece& pieceOf(const stroke_ptr& stroke);
    piece makePiece(const stroke_ptr& stroke, double originX, double originY);
    void forget(const std::vector<stroke_ptr>& strokes);
    // Draws `strokes` into the bound framebuffer through `view`, clipped right and below at
    // `clip`'s far edges.
    void draw(const std::vector<const piece*>& pieces, const canvas_view& view,
              const pixel_rect& clip);
    // Draws `area` again into `target` (0: the layer) from the strokes not `hidden`.
    void redrawArea(dry_layer& layer, const pad_document& document,
                    const std::set<std::uint32_t>& hidden, const canvas_view& view,
                    background paper, const pixel_rect& area, GLuint target = 0);
    void drawPaper(GLuint framebuffer, std::uint32_t height, const canvas_view& view,
                   background paper, const pixel_rect& area);
    pixel_rect onScreen(const page_rect& area, const canvas_view& view,
                        const dry_layer& layer) const;

    std::shared_ptr<host::ink_configuration> _configuration;
    std::shared_ptr<host::ink_configuration> _pieceConfiguration;
    std::shared_ptr<graphics::gl::igl_engine> _engine;
    std::shared_ptr<iink_renderer> _pieceRenderer;  // makes pieces
    std::shared_ptr<iink_renderer> _drawer;         // draws pieces and batches of them
    std::unordered_map<const host::ink_stroke*, piece> _pieces;
    // Whether each stroke was first drawn smoothed: its geometry keeps that through new frames.
    // Keyed by owner, so that a stroke that is gone never lends its flag to a new one.
    std::map<std::weak_ptr<host::ink_stroke>, bool, std::owner_less<>> _smoothedAs;
    std::size_t _smoothedPruneAt = 1024;
    bool _smoothing = true;
    std::shared_ptr<iink_data> _idle;  // what the drawer holds between draws
    double _frameX = 0.0;
    double _frameY = 0.0;

    bool _whole = true;
    float _zoom = 0.0f;
    std::uint64_t _frame = ~std::uint64_t{0};
    float _panX = 0.0f;
    float _panY = 0.0f;
    background _paper = background::plain;
    std::set<std::uint32_t> _hidden;
    pixel_history _pixels;
    std::uint64_t _state = ~std::uint64_t{0};  // the page's state the layer shows
    // States of the layer with a selection lifted off, which no state of the page can be.
    std::uint64_t _nextLift = std::uint64_t{1} << 63;
    std::optional<picture> _picture;
    // The strokes `ids` drawn on white into the layer's picture buffer.
    std::optional<picture> drawPicture(dry_layer& layer, const pad_document& document,
                                       const canvas_view& view, const std::set<std::uint32_t>& ids);
    struct lift {
        bool ready = false;
        std::set<std::uint32_t> ids;
        std::optional<dry_cache::picture> image;
    } _lift;
    void prepareLift(dry_layer& layer, const pad_document& document, const canvas_view& view,
                     background paper, const std::set<std::uint32_t>& ids);

    struct spread {
        pixel_rect area;
        std::vector<stroke_ptr> strokes;  // those meeting the area, in page order
        std::size_t next = 0;
        GLuint target = 0;  // where the area goes once drawn: the layer or the lifted buffer
        bool lift = false;  // the lift made ahead, ready once it is drawn
    };
    std::optional<spread> _spread;
    // Starts drawing `area` over several frames when its strokes are more than a frame's share;
    // false when one frame can draw it (then nothing was done).
    bool startSpread(dry_layer& layer, const pad_document& document, const canvas_view& view,
                     background paper, const pixel_rect& area,
                     const std::set<std::uint32_t>& hidden, GLuint target, bool lift);
    void continueSpread(dry_layer& layer, const canvas_view& view, std::size_t budget);
    // Before anything else changes the layer: a drop is drawn to its end, a lift dropped.
    void settleSpread(dry_layer& layer, const canvas_view& view);
    work _lastWork = work::none;
    double _lastMs = 0.0;
};

// Sets the engine to draw into `framebuffer` of width x height and returns the target whose
// viewport covers it.
std::shared_ptr<graphics::render_target> bindHostFramebuffer(graphics::gl::igl_engine& engine,
                                                             std::uint32_t framebuffer,
                                                             std::uint32_t width,
                                                             std::uint32_t height);

}  // namespace zarn::ink::inkpad
