#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "host/drawing_fit.h"
#include "host/ink_configuration.h"
#include "tests/support/recording_engine.h"

namespace zarn::ink::host {
namespace {

// Smooth walks that turn sharply now and then (the smoothed curve overshoots there), some with a
// width of their own, some drawn with the pen; dots among them.
std::vector<std::shared_ptr<ink_stroke>> makeStrokes(unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> turn(-0.5f, 0.5f), pressure(0.2f, 1.0f);
    std::vector<std::shared_ptr<ink_stroke>> strokes;
    for (std::uint32_t i = 0; i < 60; ++i) {
        auto stroke = std::make_shared<ink_stroke>(i);
        if (i % 3 != 0) {
            stroke->setWidth(0.5f + static_cast<float>(i % 4));
        }
        float x = static_cast<float>(random() % 400), y = static_cast<float>(random() % 300);
        float heading = 0.0f;
        const int points = i % 10 == 0 ? 1 : 20 + static_cast<int>(i % 40);
        for (int p = 0; p < points; ++p) {
            heading += p % 7 == 3 ? 2.5f : turn(random);
            x += 6.0f * std::cos(heading);
            y += 6.0f * std::sin(heading);
            stroke->append(x, y, pressure(random));
        }
        strokes.push_back(stroke);
    }
    return strokes;
}

// The half width a host draws stroke `s` with at `scale`: its own width scaled, or a pen of 3
// pixels; never below 0.7.
float halfWidth(const ink_stroke& s, double scale) {
    const float half = s.hasWidth() ? s.width() * static_cast<float>(scale) : 1.5f;
    return std::max(half, 0.7f);
}

std::vector<std::shared_ptr<ink_stroke>> placedAt(
    const std::vector<std::shared_ptr<ink_stroke>>& strokes, double scale) {
    std::vector<std::shared_ptr<ink_stroke>> placed;
    for (const auto& stroke : strokes) {
        auto moved = stroke->withoutPoints();
        moved->setWidth(halfWidth(*stroke, scale));
        for (ink_point p : stroke->points()->points()) {
            p.x *= static_cast<float>(scale);
            p.y *= static_cast<float>(scale);
            moved->append(p);
        }
        placed.push_back(moved);
    }
    return placed;
}

tessellation_options options() {
    tessellation_options o;
    o.threads = 3;
    o.minPointsPerWorker = 1;
    o.minThreadsToSplit = 1;
    o.makeEngine = [] { return std::make_shared<test::recording_engine>(); };
    return o;
}

drawing_box boundsOf(const std::vector<std::optional<vertex_extent>>& extents) {
    drawing_box bounds;
    for (const auto& extent : extents) {
        if (extent) {
            bounds.add(extent->left, extent->top);
            bounds.add(extent->right, extent->bottom);
        }
    }
    return bounds;
}

// The model, measured at scale 1, against tessellating again at each scale: within a tenth
// of a pixel near the measured scale, on both paths, and measured anew far from it.
TEST(drawing_bounds_model, givesTheBoundsOfTessellatingAtAnotherScale) {
    const auto strokes = makeStrokes(11);
    for (const bool smoothed : {true, false}) {
        SCOPED_TRACE(smoothed ? "smoothed" : "simple");
        auto configuration = std::make_shared<ink_configuration>();
        configuration->setSmoothing(smoothed);
        const auto measure = [&](double s) {
            return strokeExtents(placedAt(strokes, s), configuration, options());
        };
        drawing_bounds_model model(measure, 1.0, [&](std::size_t i, double s) {
            return double{halfWidth(*strokes[i], s)};
        });
        const struct {
            double scale;
            int measured;  // times measured after drawnAt(scale)
        } rows[] = {{1.0, 1}, {0.93, 1}, {1.08, 1}, {0.3, 2}, {2.5, 3}};
        for (const auto& row : rows) {
            SCOPED_TRACE("scale " + std::to_string(row.scale));
            const drawing_box real = boundsOf(measure(row.scale));
            const drawing_box modelled = model.drawnAt(row.scale);
            EXPECT_EQ(model.measured(), row.measured);
            ASSERT_TRUE(modelled.any);
            EXPECT_NEAR(modelled.left, real.left, 0.1);
            EXPECT_NEAR(modelled.top, real.top, 0.1);
            EXPECT_NEAR(modelled.right, real.right, 0.1);
            EXPECT_NEAR(modelled.bottom, real.bottom, 0.1);
        }
    }
}

// Fitting on the model fills the room on the axis that binds, margins aside, and the placement
// centres the drawing.
TEST(drawing_bounds_model, fittingFillsTheRoomAndCentres) {
    const auto strokes = makeStrokes(4);
    auto configuration = std::make_shared<ink_configuration>();
    const drawing_box points = pointBounds(strokes);
    std::vector<std::shared_ptr<ink_stroke>> origin;  // the points' top-left at (0, 0)
    for (const auto& stroke : strokes) {
        auto moved = stroke->withoutPoints();
        if (stroke->hasWidth()) {
            moved->setWidth(stroke->width());
        }
        for (ink_point p : stroke->points()->points()) {
            p.x -= static_cast<float>(points.left);
            p.y -= static_cast<float>(points.top);
            moved->append(p);
        }
        origin.push_back(moved);
    }
    const double first = fitScale(points.width(), points.height(), 600.0, 500.0);
    drawing_bounds_model model(
        [&](double s) { return strokeExtents(placedAt(origin, s), configuration, options()); },
        first, [&](std::size_t i, double s) { return double{halfWidth(*origin[i], s)}; });
    const drawing_fit fit = fitDrawing(model, points, first, true, 600.0, 500.0);
    EXPECT_NEAR(std::max(fit.drawn.width() / 600.0, fit.drawn.height() / 500.0), 1.0, 1e-4);
    EXPECT_NE(fit.scale, first);  // the pen's pixels made the first fit too large or too small
    EXPECT_EQ(model.measured(), 1);

    const drawing_placement placed = centredPlacement(points, fit, 640.0, 540.0);
    EXPECT_EQ(placed.scale, static_cast<float>(fit.scale));
    // The drawn box, moved by the placement's offsets from the points' origin, is centred.
    const double shiftX = placed.offsetX + points.left * fit.scale;
    const double shiftY = placed.offsetY + points.top * fit.scale;
    EXPECT_NEAR(fit.drawn.left + shiftX, 640.0 - (fit.drawn.right + shiftX), 1e-3);
    EXPECT_NEAR(fit.drawn.top + shiftY, 540.0 - (fit.drawn.bottom + shiftY), 1e-3);
}

}  // namespace
}  // namespace zarn::ink::host
