/*
 * Narrows a stroke's tail in place: taperEnd walks back from the last point, summing arc length,
 * and taperedFactor scales each pressure by it.
 */
#include "host/input/taper.h"

#include <algorithm>
#include <cmath>

#include "host/input/pressure_mapping.h"
#include "host/input/saturate.h"

namespace zarn::ink::input {

float taperedFactor(float factor, float distance, float length) {
    // The negated comparisons also catch NaN; a factor below the narrowest would otherwise be
    // raised by the ramp.
    if (!(length > 0.0f) || !std::isfinite(length) || !(factor > narrowestFactor)) {
        return factor;
    }
    const float share = std::clamp(distance / length, 0.0f, 1.0f);
    // With narrowestFactor 0.8, factor 1.2 at 3 of 12 gives 0.9.
    return narrowestFactor + (factor - narrowestFactor) * share;
}

void taperEnd(std::vector<ink_point>& points, float length) {
    if (!(length > 0.0f) || !std::isfinite(length) || points.empty()) {
        return;
    }
    double distance = 0.0;
    for (std::size_t i = points.size(); i-- > 0;) {
        if (i + 1 < points.size()) {
            distance += std::hypot(double{points[i + 1].x} - points[i].x,
                                   double{points[i + 1].y} - points[i].y);
        }
        // Distance only grows, so all earlier points keep their pressure too.
        if (distance >= length) {
            break;
        }
        points[i].pressure = taperedFactor(points[i].pressure, saturatedFloat(distance), length);
    }
}

}  // namespace zarn::ink::input
