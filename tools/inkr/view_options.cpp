/*
 * Binds the options for image size, scale and pen widths to a command, and turns the parsed values
 * into a checked view_request. The parser writes into the given view_options by reference, so it
 * must outlive parsing, and viewRequest is of use only afterwards.
 */
#include "tools/inkr/view_options.h"

namespace zarn::ink::inkr {

void addViewOptions(CLI::App& command, view_options& options) {
    auto* size = command.add_option(
        "--size", options.size,
        "image size WxH; the canvas, or without one the drawing, is scaled to fit and centred");
    command
        .add_option("--scale", options.request.scale,
                    "output pixels per unit of the file's coordinates: the image is the canvas's "
                    "size times this, or without a canvas the drawing's size plus a margin "
                    "(default: 1 with a canvas, else the drawing fits " +
                        std::to_string(defaultLongerSide) + " pixels)")
        ->excludes(size);
    command.add_option("--pen-width", options.request.pen.pen,
                       "width in output pixels of strokes whose file gives no width (default 2)");
    command.add_option("--min-width", options.request.pen.minimum,
                       "no stroke is drawn thinner than this many output pixels, at any pressure "
                       "(default 1; 0 for none)");
}

view_request viewRequest(const view_options& options) {
    // Works on a copy, so the parsed options stay as they are and the call can be repeated.
    view_request request = options.request;
    // An empty text means --size was not given; request.size then keeps its default.
    if (!options.size.empty()) {
        request.size = parseImageSize(options.size, "--size");
    }
    checkPenWidths(request.pen);
    checkScale(request);
    return request;
}

}  // namespace zarn::ink::inkr
