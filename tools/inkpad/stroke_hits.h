#pragma once

// Which strokes the eraser and the selection rectangle touch, found from the strokes' points in
// page coordinates. (The library's ids pass draws from its target's corner whatever the
// viewport's position, so for a panned page its target would have to span from the page's
// origin to the window's far edge, up to 1 GiB of floats, redrawn after every change; geometry
// needs no GPU memory and one pass over the points.)
//
// A stroke's ink is taken as the band of half width getWidth() x pressure (at least 0.1 x the
// width, as thin ends still show) around the straight segments between its points.

#include <cstdint>
#include <set>
#include <vector>

#include "tools/inkpad/canvas_view.h"
#include "tools/inkpad/pad_document.h"

namespace zarn::ink::inkpad {

// Ids of the strokes whose ink comes within `radius` of the segment from (x1, y1) to (x2, y2).
std::set<std::uint32_t> strokesNearSegment(const std::vector<stroke_ptr>& strokes, float x1,
                                           float y1, float x2, float y2, float radius);

// Ids of the strokes whose ink reaches into `area` (corners in any order).
std::set<std::uint32_t> strokesInRect(const std::vector<stroke_ptr>& strokes, page_rect area);

// The smallest distance between the segments a-b and c-d (0 where they cross).
float segmentDistance(float ax, float ay, float bx, float by, float cx, float cy, float dx,
                      float dy);

}  // namespace zarn::ink::inkpad
