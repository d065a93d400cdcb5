#pragma once

// Tapers: the ends of a stroke narrowed by a pressure ramp over a length of the stroke. A point
// at arc length d from a tapered end, over a taper of length L, keeps the share d / L of its
// factor above the narrowest (pressure_mapping's 0.8, the width of device pressure 0):
//
//   factor' = 0.8 + (factor - 0.8) x min(1, d / L)
//
// so the tip itself is drawn at the pen's narrowest width (0.8 x the stroke's width; with the
// mapping's defaults half the nominal width), and the ink widens linearly to its own pressure L
// along. Where the two tapers of a short stroke overlap, their ramps multiply. The library cannot
// draw narrower than its floor, so a finer tip is had by a wider range in the mapping, not by a
// longer taper.

#include <vector>

#include "ink_renderer/ink_renderer.h"

namespace zarn::ink::input {

struct taper_settings {
    float startLength = 6.0f;  // pixels; 0: no taper
    float endLength = 12.0f;   // pixels; applied when the stroke ends
};

// The factor of a point `distance` from a tapered end, over a taper `length` long (0 or less,
// or not finite: no taper).
float taperedFactor(float factor, float distance, float length);

// Narrows the points' pressures towards the end over `length`, by their arc length from the
// last point.
void taperEnd(std::vector<ink_point>& points, float length);

}  // namespace zarn::ink::input
