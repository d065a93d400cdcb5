#pragma once

// Where ink lands in an output image: the image's size, the scale and offset that take the ink's
// coordinates onto it, and how wide strokes are drawn there. render and hit use the same view,
// so hit's pixel coordinates are those of the PNG that render writes.
//
// The picture:
// - A file that states a canvas is drawn as that canvas: its size times --scale (1 by default),
//   or fitted into --size and centred.
// - A file without one is framed by its drawing: the tessellated strokes (not only their points,
//   so that a smoothed curve that overshoots its points or a wide pen is never cut) get a margin
//   of autoMargin output pixels on each side. Without options the scale makes the longer side of
//   the drawing, margins included, defaultLongerSide pixels; --scale sets the scale instead (the
//   image is then as large as the drawing needs), and --size fits the drawing into that size and
//   centres it.
// Stroke widths, in output pixels, are decided apart from the scale:
// - a stroke whose file gives a width (a JSON "width", an InkML brush width) has that width in the
//   ink's units, so it grows and shrinks with the ink; an InkML width in physical units is first
//   turned into the ink's units by the reader where the channels state theirs;
// - a stroke without one is drawn with the pen: pen.pen output pixels wide (--pen-width);
// - no stroke is drawn thinner than pen.minimum output pixels (--min-width), even at the lowest
//   pressure, however far the ink is scaled down.
// The strokes are placed in output pixels (placeStrokes), so the renderer's sample spacing and its
// thin-stroke rules apply to pixels whatever the file's units are.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/ink_document.h"
#include "ink_renderer/ink_renderer.h"

namespace zarn::ink::inkr {

// Largest output side accepted.
constexpr std::uint32_t maxOutputSide = 16384;
// The longer side of a picture of ink without a canvas, when neither --size nor --scale is given.
constexpr std::uint32_t defaultLongerSide = 1024;
// Output pixels between a drawing without a canvas and the image's edge.
constexpr float autoMargin = 16.0f;
// The side of the image of a file without points and without a canvas.
constexpr std::uint32_t emptyImageSide = 256;

struct image_size {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Full stroke widths in output pixels.
struct pen_widths {
    float pen = 2.0f;      // a stroke whose file gives no width
    float minimum = 1.0f;  // the thinnest a stroke is drawn, at any pressure
};

struct view_request {
    std::optional<image_size> size;
    std::optional<float> scale;
    pen_widths pen;
    // Whether the command has --scale, for the advice of the message about an image too large.
    bool offersScale = true;
    // The threads framing may tessellate on (the command's --threads).
    unsigned threads = 1;
};

struct ink_view {
    image_size size;
    float scale = 1.0f;    // output pixels per unit of the ink's coordinates
    float offsetX = 0.0f;  // output pixels added after scaling
    float offsetY = 0.0f;
    pen_widths pen;
    // The renderer's shaderVector for strokes placed by placeStrokes: (2 / width, 2 / height).
    float2 shaderVector() const;
};

// "WxH" with both from 1 to maxOutputSide. Throws usage_error naming `option`.
image_size parseImageSize(const std::string& text, const std::string& option);

// Checks the pen widths of a request: the pen greater than 0, the minimum not negative, both
// finite and at most maxOutputSide. Throws usage_error naming the option.
void checkPenWidths(const pen_widths& pen);

// Checks a request's scale, when it has one: a finite number greater than 0. Throws usage_error
// naming --scale.
void checkScale(const view_request& request);

// The view of `document` as described at the top. Framing a drawing tessellates its strokes with
// `configuration` (on an engine that draws nothing) to learn their bounds. Throws usage_error when
// the scale is not a finite number greater than 0, or the image would be empty or larger than
// maxOutputSide on a side.
ink_view viewFor(const host::ink_document& document, const view_request& request,
                 const std::shared_ptr<iink_renderer_configuration>& configuration);

// viewFor, with a fault's message prefixed by `file`, the ink file the document was read from.
ink_view viewForFile(const std::string& file, const host::ink_document& document,
                     const view_request& request,
                     const std::shared_ptr<iink_renderer_configuration>& configuration);

// The half width (getWidth) at which `stroke` is drawn in `view`, in output pixels.
float placedHalfWidth(const host::ink_stroke& stroke, const ink_view& view);

// The strokes in output pixels: points scaled and offset by the view, widths by placedHalfWidth.
// Ids, pressures, colours, kinds and the host's aux values are kept. When nothing changes the
// strokes themselves are returned.
std::vector<std::shared_ptr<host::ink_stroke>> placeStrokes(
    const std::vector<std::shared_ptr<host::ink_stroke>>& strokes, const ink_view& view);

}  // namespace zarn::ink::inkr
