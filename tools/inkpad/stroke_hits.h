#pragma once

// Which strokes the eraser, the selection rectangle and the lasso touch, found from the strokes'
// points in page coordinates. (The library's ids pass draws from its target's corner whatever
// the viewport's position, so for a panned page its target would have to span from the page's
// origin to the window's far edge, up to 1 GiB of floats, redrawn after every change; geometry
// needs no GPU memory and one pass over the points of the strokes near the query.)
//
// A stroke's ink is taken as the band of its drawn half width (drawnHalfWidth) around the
// straight segments between its points: what the eraser and the selection reach is what shows.

#include <cstdint>
#include <set>
#include <vector>

#include "tools/inkpad/pad_document.h"
#include "tools/inkpad/page_geometry.h"

namespace zarn::ink::inkpad {

// The strokes to search and the area each covers (pad_document::bounds(), the same order);
// strokes whose area the query cannot reach are skipped without reading their points.
struct page_strokes {
    const std::vector<stroke_ptr>& strokes;
    const std::vector<page_rect>& bounds;
};
inline page_strokes strokesOf(const pad_document& document) {
    return {document.strokes(), document.bounds()};
}

// Ids of the strokes whose ink comes within `radius` of the segment from (x1, y1) to (x2, y2).
std::set<std::uint32_t> strokesNearSegment(page_strokes page, float x1, float y1, float x2,
                                           float y2, float radius);

// Ids of the strokes whose ink reaches into `area` (corners in any order).
std::set<std::uint32_t> strokesInRect(page_strokes page, page_rect area);

// Ids of the strokes of which at least half the points lie inside the closed polygon `lasso`
// (even-odd rule; a lasso of fewer than three points holds nothing).
std::set<std::uint32_t> strokesInLasso(page_strokes page, const std::vector<page_point>& lasso);
bool insidePolygon(const std::vector<page_point>& polygon, float x, float y);

// The smallest distance between the segments a-b and c-d (0 where they cross).
float segmentDistance(float ax, float ay, float bx, float by, float cx, float cy, float dx,
                      float dy);
float pointSegmentDistance(float px, float py, float ax, float ay, float bx, float by);

}  // namespace zarn::ink::inkpad
