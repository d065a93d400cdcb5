/*
 * Picks one scale and offset that take a whole drawing to image pixels, and makes the moved
 * strokes with their half widths. The placement is the identity, a canvas fit, or a fit to the
 * strokes themselves; framing and refitting share that last path and differ only in whether a
 * measurement is already at hand. Measuring is left to the caller's callback, which is handed
 * strokes already placed at the scale being tried. One width rule serves the fit, the dot segments
 * and the placed strokes, so the three agree. Nothing is kept between calls.
 */
#include "python/src/drawing_frame.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "host/drawing_fit.h"

namespace zarn::ink::python {

namespace {

// The renderer draws a stroke no thinner than this share of its width, whatever the pressure.
constexpr float pressureFloor = 0.8f;

// The points' box and the fit are the host kit's, so that inkr and the module frame alike.
using box = host::drawing_box;
using host::fitScale;
using host::pointBounds;

// Scales by the tighter side and splits the spare room evenly. A 200 by 100 canvas at the origin
// in a 100 by 100 image gets scale 0.5; offsetY is (100 / 0.5 - 100) / 2 = 50 canvas units, which
// is 25 pixels above and below.
placement canvasPlacement(const host::ink_canvas& canvas, const frame_request& request) {
    const double width = canvas.width;
    const double height = canvas.height;
    // Written as negated comparisons so that a NaN size is refused along with zero and negative
    // ones, before the divisions below.
    if (!(width > 0.0) || !(height > 0.0)) {
        throw frame_error("the drawing's canvas is empty");
    }
    const double fit = std::min(request.width / width, request.height / height);
    placement where;
    where.scale = static_cast<float>(fit);
    const double offsetX = (request.width / fit - width) / 2.0;  // in canvas units
    const double offsetY = (request.height / fit - height) / 2.0;
    where.offsetX = static_cast<float>((offsetX - canvas.x) * where.scale);
    where.offsetY = static_cast<float>((offsetY - canvas.y) * where.scale);
    return where;
}

// The fit on the points alone, before their drawn extent is known.
placement pointPlacement(const box& points, const frame_request& request) {
    // At least one pixel of room is kept: an image 3 pixels wide with a margin of 2 would
    // otherwise give -1.
    const double roomX = std::max(request.width - 2.0 * request.margin, 1.0);
    const double roomY = std::max(request.height - 2.0 * request.margin, 1.0);
    const double scale = fitScale(points.width(), points.height(), roomX, roomY);
    // Puts the points' top left at the origin, without margin or centring. That is enough here,
    // since the half widths worked out from this placement read only its scale.
    placement where;
    where.scale = static_cast<float>(scale);
    where.offsetX = static_cast<float>(-points.left * scale);
    where.offsetY = static_cast<float>(-points.top * scale);
    return where;
}

float placedHalfWidth(const host::ink_stroke& stroke, const placement& where,
                      const frame_request& request);

// The half width of the widest stroke at its highest pressure (the renderer's floor below 1).
// A stroke's highest pressure, never below the renderer's floor.
float heaviestPressure(const host::ink_stroke& stroke) {
    // Starting at the floor covers a stroke without points, and a NaN pressure never replaces the
    // value held. There is no upper limit, so a pressure above 1 widens the stroke.
    float pressure = pressureFloor;
    for (const ink_point& p : stroke.points()->points()) {
        pressure = std::max(pressure, p.pressure);
    }
    return pressure;
}

double widestHalfWidth(const std::vector<std::shared_ptr<host::ink_stroke>>& strokes,
                       const std::function<float(const host::ink_stroke&)>& halfWidth) {
    // Without strokes this stays 0, for which segmentsFor gives its fewest segments.
    double widest = 0.0;
    for (const auto& stroke : strokes) {
        widest =
            std::max(widest, static_cast<double>(halfWidth(*stroke)) * heaviestPressure(*stroke));
    }
    return widest;
}

// A polygon of n segments falls short of its circle by r(1 - cos(pi / n)), solved here for n. A
// half width of 1 gives pi / acos(0.9), about 6.97, rounded up to the even number 8.
std::uint32_t segmentsFor(double halfWidth) {
    constexpr double tolerance = 0.1;  // pixels between a dot's polygon and its circle
    constexpr std::uint32_t fewest = 6;
    constexpr std::uint32_t most = 64;
    // Keeps zero, NaN and tiny half widths away from the division and from acos, whose argument
    // would drop below -1 for half widths under half the tolerance.
    if (!(halfWidth > tolerance)) {
        return fewest;
    }
    const double needed = 3.1415927 / std::acos(1.0 - tolerance / halfWidth);
    // Tested before the conversion to an integer: a huge half width makes acos return 0 and the
    // quotient infinite, which cannot be converted.
    if (!(needed < most)) {
        return most;
    }
    const auto even = static_cast<std::uint32_t>(std::ceil(needed / 2.0)) * 2;
    return std::clamp(even, fewest, most);
}

// `first`: strokes already measured, which stand in for the first measurement at their scale.
placement fittedPlacement(const host::ink_document& document, const frame_request& request,
                          const extent_function& extentOf, const measured_strokes* first) {
    // A drawing without points has nothing to fit and gets the identity placement rather than an
    // error.
    const box points = pointBounds(document.strokes);
    if (!points.any) {
        return {};
    }
    const double roomX = std::max(request.width - 2.0 * request.margin, 1.0);
    const double roomY = std::max(request.height - 2.0 * request.margin, 1.0);
    // Starts from the scale of the given measurement because its extents are later only shifted,
    // never rescaled, and so hold at that scale alone.
    const double scale = first != nullptr ? first->where.scale
                                          : fitScale(points.width(), points.height(), roomX, roomY);
    auto placedAt = [&](double s) {
        placement trial;
        trial.scale = static_cast<float>(s);
        trial.offsetX = static_cast<float>(-points.left * s);
        trial.offsetY = static_cast<float>(-points.top * s);
        return trial;
    };
    bool firstTaken = first == nullptr;
    host::drawing_bounds_model model(
        [&](double s) {
            if (!firstTaken) {
                // Moved from where they were measured to where the model places them: the
                // points' top left at the origin.
                firstTaken = true;
                const placement model = placedAt(s);
                // With points starting at x = 10, scale 2 and a measured offset of 5, the model's
                // offset is -20 and dx is 25: a vertex measured at 25 moves to 0.
                const float dx = first->where.offsetX - model.offsetX;
                const float dy = first->where.offsetY - model.offsetY;
                // A copy, as the caller's measurement must stay unchanged; strokes without an
                // extent stay empty and keep their index.
                std::vector<std::optional<host::vertex_extent>> extents = first->extents;
                for (auto& extent : extents) {
                    if (extent) {
                        *extent = host::vertex_extent{extent->left - dx, extent->top - dy,
                                                      extent->right - dx, extent->bottom - dy};
                    }
                }
                return extents;
            }
            // Strokes are placed afresh for each scale since extents don't simply grow with it:
            // pen widths given in pixels and the minimum width stay fixed.
            return extentOf(placeStrokes(document.strokes, placedAt(s), request));
        },
        placedAt(scale).scale,
        [&](std::size_t i, double s) {
            // Framed by the points, a stroke reaches its half width at its highest pressure.
            const host::ink_stroke& stroke = *document.strokes[i];
            // The same product of half width and pressure as in pointExtents, so the model and
            // extents taken from the points agree on a stroke's reach.
            const double half = placedHalfWidth(stroke, placedAt(s), request);
            return request.byPoints ? half * heaviestPressure(stroke) : half;
        });
    const host::drawing_fit fitted = host::fitDrawing(model, points, scale, true, roomX, roomY);
    // The fit is computed in double but placed in float, so a finite scale beyond float's range is
    // refused as well.
    if (!std::isfinite(fitted.scale) || !(fitted.scale > 0.0) ||
        fitted.scale > std::numeric_limits<float>::max()) {
        throw frame_error("the drawing cannot be scaled to the image");
    }
    const host::drawing_placement placed =
        host::centredPlacement(points, fitted, request.width, request.height);
    placement where;
    where.scale = placed.scale;
    where.offsetX = placed.offsetX;
    where.offsetY = placed.offsetY;
    return where;
}

float placedHalfWidth(const host::ink_stroke& stroke, const placement& where,
                      const frame_request& request) {
    // A stroke's width() is a half width, hence the halving of penWidth, which is a full width in
    // pixels and isn't scaled.
    const float half = stroke.hasWidth() ? stroke.width() * where.scale : request.penWidth / 2.0f;
    // Divided by the floor so that even the lightest pressure keeps the minimum: minWidth 1 gives
    // 0.625, and 0.625 * 0.8 is half a pixel on each side.
    const float thinnest = request.minWidth / (2.0f * pressureFloor);
    const float placed = std::max(half, thinnest);
    // std::max returns its first argument when that is NaN, so the check comes after it; infinite
    // widths also fall back to the thinnest.
    return std::isfinite(placed) ? placed : thinnest;
}

}  // namespace

bool framesOnce(const host::ink_document& document, const frame_request& request) {
    return request.fit && !request.byPoints && !request.asInkr && !request.canvas &&
           !document.canvas.given;
}

placement frameDrawing(const host::ink_document& document, const frame_request& request,
                       const extent_function& extentOf) {
    if (!request.fit) {
        return {};
    }
    // The request's canvas is tried before the document's own. Neither case calls extentOf, so no
    // stroke is measured.
    if (request.canvas) {
        return canvasPlacement(*request.canvas, request);
    }
    if (document.canvas.given) {
        return canvasPlacement(document.canvas, request);
    }
    return fittedPlacement(document, request, extentOf, nullptr);
}

// Doesn't look at request.fit or at canvases, so it's meant only for drawings that are framed by
// their strokes.
placement refitDrawing(const host::ink_document& document, const frame_request& request,
                       const measured_strokes& first, const extent_function& extentOf) {
    return fittedPlacement(document, request, extentOf, &first);
}

std::vector<std::optional<host::vertex_extent>> pointExtents(
    const std::vector<std::shared_ptr<host::ink_stroke>>& placed) {
    std::vector<std::optional<host::vertex_extent>> extents(placed.size());
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const host::ink_stroke& stroke = *placed[i];
        // The strokes are already placed, so width() is in pixels with the minimum applied.
        const double reach = static_cast<double>(stroke.width()) * heaviestPressure(stroke);
        box bounds;
        for (const ink_point& p : stroke.points()->points()) {
            bounds.add(p.x - reach, p.y - reach);
            bounds.add(p.x + reach, p.y + reach);
        }
        // A stroke without points keeps an empty entry, so that extents[i] still belongs to
        // placed[i].
        if (bounds.any) {
            extents[i] = host::vertex_extent{
                static_cast<float>(bounds.left), static_cast<float>(bounds.top),
                static_cast<float>(bounds.right), static_cast<float>(bounds.bottom)};
        }
    }
    return extents;
}

std::uint32_t dotSegmentsFor(const std::vector<std::shared_ptr<host::ink_stroke>>& placed) {
    return segmentsFor(
        widestHalfWidth(placed, [](const host::ink_stroke& s) { return s.width(); }));
}

std::uint32_t dotSegmentsFor(const host::ink_document& document, const frame_request& request) {
    // Follows frameDrawing's order of choice so that the scale matches; unfitted drawings and
    // those without points keep scale 1. An empty canvas throws frame_error here too.
    placement where;
    if (request.fit && request.canvas) {
        where = canvasPlacement(*request.canvas, request);
    } else if (request.fit && document.canvas.given) {
        where = canvasPlacement(document.canvas, request);
    } else if (request.fit) {
        const box points = pointBounds(document.strokes);
        if (points.any) {
            where = pointPlacement(points, request);
        }
    }
    return segmentsFor(widestHalfWidth(document.strokes, [&](const host::ink_stroke& s) {
        return placedHalfWidth(s, where, request);
    }));
}

// The result keeps the order and count of the input, which lets extents be matched to strokes by
// index. The pointers must not be null.
std::vector<std::shared_ptr<host::ink_stroke>> placeStrokes(
    const std::vector<std::shared_ptr<host::ink_stroke>>& strokes, const placement& where,
    const frame_request& request) {
    std::vector<std::shared_ptr<host::ink_stroke>> placed;
    placed.reserve(strokes.size());
    for (const auto& stroke : strokes) {
        placed.push_back(stroke->placed(where.scale, where.offsetX, where.offsetY,
                                        placedHalfWidth(*stroke, where, request)));
    }
    return placed;
}

}  // namespace zarn::ink::python
