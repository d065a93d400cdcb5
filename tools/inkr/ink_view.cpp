/*
 * Works out how ink maps to an output image, as a size, a scale and an offset in pixels, and
 * places the strokes accordingly. Ink with a canvas is scaled by that canvas alone; ink without
 * one is measured with its stroke widths, fitted and centred within a margin. Placing and
 * measuring share one rule for a stroke's width, so the fit accounts for the widths that are
 * drawn. Options out of range and impossible sizes end in a usage_error, to which viewForFile adds
 * the file's name.
 */
#include "tools/inkr/ink_view.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "host/drawing_fit.h"
#include "tools/inkr/inkr_errors.h"
#include "tools/inkr/parallel_ink.h"

namespace zarn::ink::inkr {

namespace {

// The renderer draws a stroke no thinner than this share of its width, whatever the pressure
// (for widths above 0.089; the minimum width keeps every placed stroke above that).
constexpr float pressureFloor = 0.8f;

using box = host::drawing_box;

std::string whole(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

void checkSide(double w, double h, const view_request& request) {
    // Written as a negated range so that NaN is refused too. Callers check before converting to 32
    // bits, where a value out of range would be undefined.
    if (!(w >= 1.0 && w <= maxOutputSide && h >= 1.0 && h <= maxOutputSide)) {
        throw usage_error("an output of " + whole(w) + " x " + whole(h) + " pixels is beyond " +
                          std::to_string(maxOutputSide) + " on a side; give --size" +
                          (request.offersScale ? " or a smaller --scale" : ""));
    }
}

double checkedScale(const view_request& request) {
    checkScale(request);
    return request.scale ? static_cast<double>(*request.scale) : 1.0;
}

ink_view canvasView(const host::ink_canvas& canvas, const view_request& request) {
    ink_view view;
    view.pen = request.pen;
    const double width = canvas.width;
    const double height = canvas.height;
    if (!(width > 0.0) || !(height > 0.0)) {
        throw usage_error("the ink's canvas is empty");
    }
    double offsetX = 0.0, offsetY = 0.0;  // in canvas units
    if (request.size) {
        view.size = *request.size;
        // The smaller ratio lets the whole canvas fit, and the spare room is split between both
        // sides. A 200 x 100 canvas at 400 x 400 gets scale 2 and offsetY (400 / 2 - 100) / 2 = 50
        // canvas units, thus 100 pixels above and below.
        const double fit = std::min(request.size->width / width, request.size->height / height);
        view.scale = static_cast<float>(fit);
        offsetX = (request.size->width / fit - width) / 2.0;
        offsetY = (request.size->height / fit - height) / 2.0;
    } else {
        const double factor = checkedScale(request);
        // Rounded up so that a part of a pixel is not cut off: a width of 100.5 at scale 1 gives
        // 101 columns.
        const double w = std::ceil(width * factor);
        const double h = std::ceil(height * factor);
        checkSide(w, h, request);
        view.size = {static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
        view.scale = static_cast<float>(factor);
    }
    view.offsetX = static_cast<float>((offsetX - canvas.x) * view.scale);
    view.offsetY = static_cast<float>((offsetY - canvas.y) * view.scale);
    return view;
}

ink_view drawingView(const host::ink_document& document, const view_request& request,
                     const std::shared_ptr<iink_renderer_configuration>& configuration) {
    ink_view view;
    view.pen = request.pen;
    const box points = host::pointBounds(document.strokes);
    // Without points there is nothing to fit: the offsets stay as they are and the size is the one
    // asked for or a fixed square.
    if (!points.any) {
        view.size = request.size.value_or(image_size{emptyImageSide, emptyImageSide});
        view.scale = static_cast<float>(checkedScale(request));
        return view;
    }
    const double margin = autoMargin;
    // Can be negative for a small output, hence the floor of 1 where it is used. Without --size
    // this is a box to fit into, and the image is cut to the drawing afterwards.
    const double roomX = (request.size ? request.size->width : defaultLongerSide) - 2.0 * margin;
    const double roomY = (request.size ? request.size->height : defaultLongerSide) - 2.0 * margin;
    const bool fit = !request.scale;
    double scale = fit ? host::fitScale(points.width(), points.height(), std::max(roomX, 1.0),
                                        std::max(roomY, 1.0))
                       : checkedScale(request);
    // Brings the top left of the points to 0,0: with left 30 and scale 2 the offset is -60.
    auto placedAt = [&](double s) {
        ink_view trial = view;
        trial.scale = static_cast<float>(s);
        trial.offsetX = static_cast<float>(-points.left * s);
        trial.offsetY = static_cast<float>(-points.top * s);
        return trial;
    };
    // The strokes are measured once, at the first scale; the refits ask the model.
    host::drawing_bounds_model model(
        [&](double s) {
            return strokeExtentsOf(placeStrokes(document.strokes, placedAt(s)), configuration,
                                   request.threads);
        },
        placedAt(scale).scale,
        [&](std::size_t i, double s) {
            // Widths are asked for at each scale because they need not grow with it: the pen width
            // is in output pixels, and thin strokes are held at a minimum.
            ink_view at = view;
            at.scale = static_cast<float>(s);
            return static_cast<double>(placedHalfWidth(*document.strokes[i], at));
        });
    const host::drawing_fit fitted =
        host::fitDrawing(model, points, scale, fit, std::max(roomX, 1.0), std::max(roomY, 1.0));
    scale = fitted.scale;
    const box& drawn = fitted.drawn;
    // The view keeps its scale as a float, so a value beyond that range is refused along with zero
    // and NaN.
    if (!std::isfinite(scale) || !(scale > 0.0) || scale > std::numeric_limits<float>::max()) {
        throw usage_error("the ink cannot be scaled to an image");
    }
    double width = 0.0, height = 0.0;
    if (request.size) {
        view.size = *request.size;
        width = view.size.width;
        height = view.size.height;
    } else {
        // A hundredth of a pixel is not worth a column: the second fit lands that close.
        width = std::ceil(drawn.width() + 2.0 * margin - 0.01);
        // A height with margins of 300.004 rounds up from 299.994 to 300, while 300.02 still gets
        // 301.
        height = std::ceil(drawn.height() + 2.0 * margin - 0.01);
        checkSide(width, height, request);
        view.size = {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
    }
    const host::drawing_placement placed = host::centredPlacement(points, fitted, width, height);
    view.scale = placed.scale;
    view.offsetX = placed.offsetX;
    view.offsetY = placed.offsetY;
    return view;
}

}  // namespace

// The size of a pixel where the image spans two units each way: 800 x 400 gives 0.0025 and 0.005.
float2 ink_view::shaderVector() const {
    return {2.0f / static_cast<float>(size.width), 2.0f / static_cast<float>(size.height)};
}

image_size parseImageSize(const std::string& text, const std::string& option) {
    auto x = text.find_first_of("xX");
    image_size size;
    auto parse = [&](std::string_view part, std::uint32_t& value) {
        auto result = std::from_chars(part.data(), part.data() + part.size(), value);
        return result.ec == std::errc() && result.ptr == part.data() + part.size() && value >= 1 &&
               value <= maxOutputSide;
    };
    std::string_view view(text);
    // Without an x the test stops here, before x + 1 could wrap around. A second x, as in
    // 640x480x2, fails in the height, which must be digits to its end.
    if (x == std::string::npos || !parse(view.substr(0, x), size.width) ||
        !parse(view.substr(x + 1), size.height)) {
        throw usage_error(option + " " + text + ": expected WIDTHxHEIGHT, each from 1 to " +
                          std::to_string(maxOutputSide));
    }
    return size;
}

// A minimum of 0 is accepted and sets no floor, but a pen width of 0 is not.
void checkPenWidths(const pen_widths& pen) {
    if (!std::isfinite(pen.pen) || !(pen.pen > 0.0f) || pen.pen > maxOutputSide) {
        throw usage_error("--pen-width must be greater than 0 and at most " +
                          std::to_string(maxOutputSide) + " pixels");
    }
    if (!std::isfinite(pen.minimum) || !(pen.minimum >= 0.0f) || pen.minimum > maxOutputSide) {
        throw usage_error("--min-width must be from 0 to " + std::to_string(maxOutputSide) +
                          " pixels");
    }
}

void checkScale(const view_request& request) {
    if (request.scale && (!std::isfinite(*request.scale) || !(*request.scale > 0.0f))) {
        throw usage_error("--scale must be a finite number greater than 0");
    }
}

// The pen widths are checked here because both kinds of view carry them on to placedHalfWidth. The
// canvas way does not look at the strokes, so ink beyond the canvas can fall outside the image.
ink_view viewFor(const host::ink_document& document, const view_request& request,
                 const std::shared_ptr<iink_renderer_configuration>& configuration) {
    checkPenWidths(request.pen);
    if (document.canvas.given) {
        return canvasView(document.canvas, request);
    }
    return drawingView(document, request, configuration);
}

ink_view viewForFile(const std::string& file, const host::ink_document& document,
                     const view_request& request,
                     const std::shared_ptr<iink_renderer_configuration>& configuration) {
    try {
        return viewFor(document, request, configuration);
    } catch (const usage_error& error) {
        throw usage_error(file + ": " + error.what());
    }
}

// A stroke's width() serves as a half width and scales with the view; the pen width is a full
// width in pixels, so it is halved and not scaled. A minimum of 2 gives at least 2 / 1.6 = 1.25,
// so that at 0.8 of its full 2.5 the stroke is still 2 pixels wide.
float placedHalfWidth(const host::ink_stroke& stroke, const ink_view& view) {
    const float half = stroke.hasWidth() ? stroke.width() * view.scale : view.pen.pen / 2.0f;
    const float thinnest = view.pen.minimum / (2.0f * pressureFloor);
    const float placed = std::max(half, thinnest);
    // An overflow or NaN falls back to the thinnest half width.
    return std::isfinite(placed) ? placed : thinnest;
}

std::vector<std::shared_ptr<host::ink_stroke>> placeStrokes(
    const std::vector<std::shared_ptr<host::ink_stroke>>& strokes, const ink_view& view) {
    const bool moves = view.scale != 1.0f || view.offsetX != 0.0f || view.offsetY != 0.0f;
    bool changes = moves;
    for (std::size_t i = 0; i < strokes.size() && !changes; ++i) {
        // One stroke that changes is enough for all to be placed anew; otherwise the given strokes
        // themselves are returned, shared and not copied. A tap counts as a change even in a view
        // that moves nothing.
        changes = placedHalfWidth(*strokes[i], view) != strokes[i]->width() ||
                  host::isTap(strokes[i]->points()->points());
    }
    if (!changes) {
        return strokes;
    }
    std::vector<std::shared_ptr<host::ink_stroke>> placed;
    placed.reserve(strokes.size());
    for (const auto& stroke : strokes) {
        placed.push_back(
            stroke->placed(view.scale, view.offsetX, view.offsetY, placedHalfWidth(*stroke, view)));
    }
    return placed;
}

}  // namespace zarn::ink::inkr
