#pragma once

// Areas of the screen to draw again, in pixels with row 0 at the top.

#include <vector>

namespace zarn::ink::inkpad {

struct pixel_rect {
    int x1, y1, x2, y2;  // x1 <= x < x2, y1 <= y < y2
    bool empty() const { return x1 >= x2 || y1 >= y2; }
};

double areaOf(const pixel_rect& r);
// The smallest rectangle holding both.
pixel_rect around(const pixel_rect& a, const pixel_rect& b);

// Areas to redraw, fewer: two become the rectangle around them where it covers at most 48 x 48
// pixels more than the two together (an overlap counting twice), or while there are more than eight
// (then the two that waste the least first). Each pass has a cost of its own (the strokes found and
// drawn again, the copy), so a few larger passes beat many small ones. Empty areas go.
std::vector<pixel_rect> mergeAreas(std::vector<pixel_rect> areas);

}  // namespace zarn::ink::inkpad
