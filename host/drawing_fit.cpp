/*
 * Finds the scale at which a drawing fills an image, and its place there, with few measurements.
 * The model strips each stroke's half width from its measured extent and rebuilds the bounds at
 * nearby scales from what is left. fitDrawing corrects its scale by those bounds, and
 * centredPlacement turns the outcome into offsets.
 */
#include "host/drawing_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace zarn::ink::host {

namespace {

// Refits after the first drawing's bounds are known; two land within a hundredth of a pixel of
// filling the room in practice.
constexpr int maxFitPasses = 2;

}  // namespace

void drawing_box::add(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) {
        return;
    }
    if (!any) {
        // The first point sets all four sides; otherwise the initial zeros would pull the origin
        // into the box.
        left = right = x;
        top = bottom = y;
        any = true;
    }
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
}

drawing_box pointBounds(const std::vector<std::shared_ptr<ink_stroke>>& strokes) {
    drawing_box bounds;
    for (const auto& stroke : strokes) {
        for (const ink_point& p : stroke->points()->points()) {
            bounds.add(p.x, p.y);
        }
    }
    return bounds;
}

double fitScale(double extentX, double extentY, double roomX, double roomY) {
    // Infinity stands for no limit yet. An extent of 200 x 50 in a room of 100 x 100 gives the
    // smaller of 0.5 and 2.
    double fit = std::numeric_limits<double>::infinity();
    if (extentX > 0.0) {
        fit = std::min(fit, roomX / extentX);
    }
    if (extentY > 0.0) {
        fit = std::min(fit, roomY / extentY);
    }
    return std::isfinite(fit) ? fit : 1.0;
}

namespace {

// Within this share of the measured scale, the model stands in for measuring again.
constexpr double modelReach = 0.1;

}  // namespace

drawing_bounds_model::drawing_bounds_model(measure_function measure, double scale,
                                           half_width_function halfWidthAt)
    : _measure(std::move(measure)), _halfWidthAt(std::move(halfWidthAt)) {
    // The constructor's parameter hides the member function, hence this->. Measuring here gives
    // drawnAt its first cores and scale.
    this->measure(scale);
}

drawing_box drawing_bounds_model::measure(double scale) {
    const std::vector<std::optional<vertex_extent>> extents = _measure(scale);
    ++_measured;
    _scale = scale;
    _cores.clear();
    drawing_box bounds;
    for (std::size_t i = 0; i < extents.size(); ++i) {
        if (!extents[i]) {
            continue;
        }
        const double half = _halfWidthAt(i, scale);
        drawing_box less;
        // Set directly, not through add, because the sides may cross: an extent from 0 to 4 with
        // half width 3 leaves left 3 and right 1, and add would swap them.
        less.left = extents[i]->left + half;
        less.top = extents[i]->top + half;
        less.right = extents[i]->right - half;
        less.bottom = extents[i]->bottom - half;
        less.any = true;
        _cores.push_back({i, less});
        bounds.add(extents[i]->left, extents[i]->top);
        bounds.add(extents[i]->right, extents[i]->bottom);
    }
    return bounds;
}

drawing_box drawing_bounds_model::drawnAt(double scale) {
    // Written as a negation so that a NaN ratio measures again too.
    if (!(std::fabs(scale / _scale - 1.0) <= modelReach)) {
        return measure(scale);
    }
    // Measured at scale 2, an extent of 0 to 100 with half width 5 keeps 5 to 95; at 2.1 that
    // becomes 5.25 to 99.75, and 0.25 to 104.75 with the same half width.
    const double ratio = scale / _scale;
    drawing_box bounds;
    for (const core& c : _cores) {
        const double half = _halfWidthAt(c.stroke, scale);
        bounds.add(c.less.left * ratio - half, c.less.top * ratio - half);
        bounds.add(c.less.right * ratio + half, c.less.bottom * ratio + half);
    }
    return bounds;
}

drawing_fit fitDrawing(drawing_bounds_model& model, const drawing_box& points, double firstScale,
                       bool refit, double roomX, double roomY) {
    auto frame = [&](double s) {
        drawing_box drawn = model.drawnAt(s);
        if (!drawn.any) {
            drawn.add(0.0, 0.0);
            drawn.add(points.width() * s, points.height() * s);
        }
        return drawn;
    };
    drawing_fit fit;
    fit.scale = firstScale;
    fit.drawn = frame(firstScale);
    for (int pass = 0; refit && pass < maxFitPasses; ++pass) {
        const double ratio = fitScale(fit.drawn.width(), fit.drawn.height(), roomX, roomY);
        const double better = fit.scale * ratio;
        // Stops at a scale that is unusable or already fits to 1e-5.
        if (!std::isfinite(better) || !(better > 0.0) || std::fabs(ratio - 1.0) < 1e-5) {
            break;
        }
        fit.scale = better;
        fit.drawn = frame(better);
    }
    return fit;
}

drawing_placement centredPlacement(const drawing_box& points, const drawing_fit& fit, double width,
                                   double height) {
    drawing_placement placed;
    placed.scale = static_cast<float>(fit.scale);
    const auto originX = static_cast<float>(-points.left * fit.scale);
    const auto originY = static_cast<float>(-points.top * fit.scale);
    // The origin offset recreates the frame fit.drawn was measured in, and the shift centres it:
    // in a width of 100, bounds from 10 to 70 move by 10, to 20 and 80.
    const double shiftX = (width - fit.drawn.width()) / 2.0 - fit.drawn.left;
    const double shiftY = (height - fit.drawn.height()) / 2.0 - fit.drawn.top;
    placed.offsetX = static_cast<float>(originX + shiftX);
    placed.offsetY = static_cast<float>(originY + shiftY);
    return placed;
}

}  // namespace zarn::ink::host
