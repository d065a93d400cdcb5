#pragma once

// Strokes whose files give each point a width of its own (Xournal++'s pressure widths, widths a
// reader works out as the drawing application does), drawn at those widths.

#include <vector>

#include "host/ink_stroke.h"

namespace zarn::ink::host {

// The library draws a point at half width getWidth() x max(pressure, 0.8): pressures below the
// floor all draw the same width. This returns the stroke width (for setWidth) that puts the
// narrowest point on the floor, and sets every point's pressure so that it draws
// `halfWidths[i]` exactly (the widest at most 100 times the narrowest; narrower points draw at
// that bound). `halfWidths` holds one width per point, each finite and not negative; when all
// are 0 the width is 0 (a hairline) and the pressures are left as they are. Throws
// std::invalid_argument when the counts differ.
float applyPointHalfWidths(std::vector<ink_point>& points, const std::vector<float>& halfWidths);

// The pressure floor the library applies to widths above 0.089.
constexpr float pressureFloor = 0.8f;

}  // namespace zarn::ink::host
