#pragma once

// Page areas and the extent of a stroke's ink on the page, shared by the hit tests, the history
// (which keeps each stroke's bounds) and the dry layer (which redraws the areas that changed).

#include <cmath>

#include "host/ink_stroke.h"

namespace zarn::ink::inkpad {

// Corners in page units; an area with x1 > x2 or y1 > y2 holds nothing.
struct page_rect {
    float x1, y1, x2, y2;
};
constexpr page_rect nothing{INFINITY, INFINITY, -INFINITY, -INFINITY};

struct page_point {
    float x, y;
};

bool meets(const page_rect& a, const page_rect& b);
page_rect unite(const page_rect& a, const page_rect& b);
bool isEmpty(const page_rect& area);

// The half width the renderer draws at a point: the stroke's width times the pressure, but no
// less than its floor (0.8 of the width; 0.1 for strokes 0.089 wide or thinner). A pressure that
// is not finite counts as 1.
float drawnHalfWidth(float width, float pressure);

// The page area a stroke's ink covers: its points' bounds widened by the largest drawn half
// width. An empty stroke covers nothing.
page_rect inkBounds(const host::ink_stroke& stroke);

}  // namespace zarn::ink::inkpad
