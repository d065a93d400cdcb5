#pragma once

// Hit testing on the CPU against the geometry itself: which strokes' triangle strips reach into
// a rectangle, whether or not later strokes cover them. The ids pass of the library finds only
// the stroke drawn on top at each pixel; this finds every stroke there.

#include <cstdint>
#include <map>
#include <span>

#include "ink_renderer/ink_data/ink_data.h"
#include "ink_renderer/ink_renderer.h"

namespace zarn::ink::host {

// A closed rectangle in the geometry's coordinates: left <= x <= right, top <= y <= bottom.
struct hit_area {
    double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
};

// Enters the id (getId) of every stroke of `data` whose triangle strip shares a point with
// `area` into `ids`, with the value true, as iink_ids_map::findIds does. Exact at triangle
// level: each triangle of a strip (vertices i, i + 1, i + 2) is tested against the rectangle by
// separating axes in double precision, not by its bounding box. Triangles without area draw
// nothing and are skipped, and so are triangles with a vertex that is not finite, blocks whose
// stroke no longer exists and blocks that reach beyond the vertex store. An area with left >
// right or top > bottom holds nothing. `ids` is not cleared first.
void findStrokesInArea(const ink_data& data, const hit_area& area,
                       std::map<unsigned int, bool>& ids);

// The same for a host that holds ink data by its interface (getInkData, createInkData): the
// library makes every one as its ink_data record.
void findStrokesInArea(const iink_data& data, const hit_area& area,
                       std::map<unsigned int, bool>& ids);

// The same over only the blocks that `blocks` names, by their index among the data's blocks (in
// any order; an index past the last is skipped): a host that keeps each strip's box tests only
// the strips whose boxes meet the area (host/strip_geometry.h reads the blocks and their boxes).
void findStrokesInArea(const iink_data& data, std::span<const std::uint32_t> blocks,
                       const hit_area& area, std::map<unsigned int, bool>& ids);

}  // namespace zarn::ink::host
