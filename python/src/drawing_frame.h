#pragma once

// Where a drawing lands in an image of a given size: the scale and offset that take its
// coordinates to pixels, and the widths its strokes are drawn with there. The rule is inkr
// render's with --size (tools/inkr/ink_view.h), with the margin as a parameter, so that an array
// and inkr's picture of the same file at the same size hold the same pixels:
// - a canvas given with the request, or else one the document states, is drawn as that canvas,
//   fitted into the image and centred;
// - otherwise the drawing is framed by its tessellated strokes (a smoothed curve that overshoots
//   its points, or a wide pen, is never cut), fitted inside `margin` pixels on each side and
//   centred;
// - framed by the points instead (`byPoints`), the drawing's extent is taken as its points' bounds
//   widened by each stroke's half width at its highest pressure: no tessellation, so about
//   twice as fast for small drawings, and as close as a smoothed curve's overshoot beyond its
//   points (a fraction of a pixel for most ink; the margin takes it);
// - unfitted, the coordinates are pixels (scale 1, no offset).
// Widths: a stroke whose source gives a width keeps it in the drawing's units (it scales with the
// drawing); one without is drawn `penWidth` pixels wide; none is thinner than `minWidth` pixels.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "host/ink_document.h"
#include "host/parallel_tessellation.h"
#include "ink_renderer/ink_renderer.h"

namespace zarn::ink::python {

struct frame_request {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool fit = true;
    bool byPoints = false;  // framed by the points and pens, not by the tessellated strokes
    bool asInkr = false;    // framed by the tessellated strokes exactly as inkr frames them
    // A canvas that every drawing is drawn as (fitted into the image and centred), in place of
    // the document's own or of framing: drawings keep their places and sizes relative to it.
    std::optional<host::ink_canvas> canvas;
    float margin = 2.0f;
    float penWidth = 2.0f;  // full width, pixels
    float minWidth = 1.0f;  // full width, pixels
};

struct placement {
    float scale = 1.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
};

class frame_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whether `request` frames `document` by its strokes in one tessellation (fit by the strokes, no
// canvas, not inkr's framing): the scale is the one framing by the points and pens gives, and
// the drawing is then centred by the extent of the vertices drawn, moved without tessellating
// again. inkr's framing measures the strokes at a first scale and tessellates them again at the
// scale that makes that extent fill the room: the same fit within the curve's overshoot beyond
// its points, at twice the tessellation.
bool framesOnce(const host::ink_document& document, const frame_request& request);

// Tessellates placed strokes and tells each one's extent, as host::strokeExtents does.
using extent_function = std::function<std::vector<std::optional<host::vertex_extent>>(
    const std::vector<std::shared_ptr<host::ink_stroke>>&)>;

// The placement of `document` for `request`, fitted as host::fitDrawing fits (the drawing is
// measured with `extentOf`, once in practice) and placed by host::centredPlacement. Throws
// frame_error when the drawing cannot be scaled to the image (a canvas without area, a scale
// that is not a finite float), and what `extentOf` throws.
placement frameDrawing(const host::ink_document& document, const frame_request& request,
                       const extent_function& extentOf);

// Strokes placed at `where` and measured there (their extents, as extentOf gives them).
struct measured_strokes {
    placement where;
    std::vector<std::optional<host::vertex_extent>> extents;
};

// frameDrawing's fit by the tessellated strokes for a drawing without a canvas, from strokes
// already measured at a scale near the one that fits (`first`, placed with the points' box
// anywhere): that measurement stands in for the first one, so that the strokes are measured
// again only where the fit moves the scale by more than the model reaches. Not inkr's framing
// to the last bit, which first measures at the scale that fits the points alone.
placement refitDrawing(const host::ink_document& document, const frame_request& request,
                       const measured_strokes& first, const extent_function& extentOf);

// The dot segment count that means "chosen by the width drawn" (dotSegmentsFor).
inline constexpr std::uint32_t dotSegmentsAuto = 0;

// Segments of a round dot (caps and joins) for strokes placed in pixels: as few as keep the
// widest one's dots, at its highest pressure, within a tenth of a pixel of a circle, from 6 to 64
// and even. A pen 2 pixels wide gets 8 (the library's default of 16 suits any width up to some 8
// pixels); fewer segments are fewer triangles to draw.
std::uint32_t dotSegmentsFor(const std::vector<std::shared_ptr<host::ink_stroke>>& placed);

// dotSegmentsFor the strokes of `document` as they are placed before fitting takes their drawn
// extent into account (the canvas, or the points' bounds fitted inside the margin).
std::uint32_t dotSegmentsFor(const host::ink_document& document, const frame_request& request);

// Each placed stroke's extent as framing by the points takes it: each point widened by its
// stroke's half width at the stroke's highest pressure (never below the renderer's floor).
std::vector<std::optional<host::vertex_extent>> pointExtents(
    const std::vector<std::shared_ptr<host::ink_stroke>>& placed);

// The strokes in pixels: points scaled and offset, half widths as described at the top. A stroke
// whose points all lie on one spot (a tap, often recorded as two or more equal points) is
// placed as its first point alone, at the largest of their pressures: the renderer draws a lone
// point as a round dot, but repeated ones as a dot of no size, which would leave the tap out.
std::vector<std::shared_ptr<host::ink_stroke>> placeStrokes(
    const std::vector<std::shared_ptr<host::ink_stroke>>& strokes, const placement& where,
    const frame_request& request);

}  // namespace zarn::ink::python
