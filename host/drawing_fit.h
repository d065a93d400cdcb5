#pragma once

// Fitting a drawing without a canvas into an image: the scale at which its tessellated strokes,
// margins aside, fill the room, found without tessellating at every scale tried. inkr render,
// hit and the Python module frame with it, so that they place a drawing alike.
//
//   1. drawing_bounds_model(measure, s0, halfWidthAt), where measure(s) places the strokes at
//      scale s (points times s, the top-left of their points at the origin) and measures each
//      stroke's tessellated extent there (strokeExtents): it tells the drawing's bounds at any
//      scale, measuring once for the scales a fit tries.
//   2. fitDrawing refits on the model and gives the scale and the bounds there.
//   3. centredPlacement gives the scale and offsets that centre the drawing in the image.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "host/ink_stroke.h"
#include "host/parallel_tessellation.h"

namespace zarn::ink::host {

// A rectangle in pixels, y down; `any` is false until a finite point is added.
struct drawing_box {
    double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
    bool any = false;
    double width() const { return right - left; }
    double height() const { return bottom - top; }
    void add(double x, double y);
};

// The box around the strokes' finite points.
drawing_box pointBounds(const std::vector<std::shared_ptr<ink_stroke>>& strokes);

// The scale that fits `extent` into `room` on both axes; an axis without extent sets nothing
// (1 when neither does).
double fitScale(double extentX, double extentY, double roomX, double roomY);

// The bounds of the strokes' geometry at any scale, from one measurement of every stroke at a
// first scale. Placed at scale s, a stroke's geometry is its curve scaled by s widened by its
// half width at s: the curve's part of its extent scales, the half width is whatever the host
// gives at s (a pen's pixels do not grow with the scale, a file's widths do, a minimum holds).
// Taking the half width off the measured extent and putting the new one on gives the bounds at
// a nearby scale without tessellating again.
class drawing_bounds_model {
public:
    // Each stroke's extent when placed at a scale (nothing for one without finite vertices).
    using measure_function = std::function<std::vector<std::optional<vertex_extent>>(double)>;
    // halfWidthAt(i, s): stroke i's half width in pixels when placed at scale s.
    using half_width_function = std::function<double(std::size_t, double)>;

    drawing_bounds_model(measure_function measure, double scale, half_width_function halfWidthAt);

    // The bounds when placed at `scale`; `any` is false when no stroke has an extent. Within a
    // tenth of a pixel of measuring there while the scale stays within a tenth of the one
    // measured (a stroke's extreme vertex may lie where its pressure makes it narrower than its
    // half width, and the curve is sampled elsewhere); further away the strokes are measured
    // again, and the model continues from there.
    drawing_box drawnAt(double scale);

    // How many times the strokes were measured.
    int measured() const { return _measured; }

private:
    // Measures the strokes at `scale` and gives their bounds there.
    drawing_box measure(double scale);

    struct core {
        std::size_t stroke;
        drawing_box less;  // the extent less the half width, at the measured scale
    };
    measure_function _measure;
    half_width_function _halfWidthAt;
    std::vector<core> _cores;
    double _scale = 1.0;
    int _measured = 0;
};

struct drawing_fit {
    double scale = 1.0;
    drawing_box drawn;  // the bounds placed at `scale`
};

// From `firstScale` (the one measured), refits up to twice on the model so that the drawing
// fills the room (`refit`; otherwise the first scale stays): the pen's pixels do not grow with
// the scale, so one fit on the points' box leaves the drawing a little larger or smaller. A
// drawing without an extent is taken as its points' box (`points`) at the scale.
drawing_fit fitDrawing(drawing_bounds_model& model, const drawing_box& points, double firstScale,
                       bool refit, double roomX, double roomY);

// Where a fitted drawing lands in an image of width x height pixels: its points scaled by
// fit.scale with their top-left at the origin, then moved so that fit.drawn is centred. One
// function for every host that frames, so that they place a drawing alike to the last bit.
struct drawing_placement {
    float scale = 1.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
};
drawing_placement centredPlacement(const drawing_box& points, const drawing_fit& fit, double width,
                                   double height);

}  // namespace zarn::ink::host
