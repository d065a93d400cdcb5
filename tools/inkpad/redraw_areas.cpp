/*
 * Reduces a list of redraw rectangles by greedy merging. Each round measures every pair, joins the
 * cheapest one and starts over, because the joined rectangle changes the costs of the others.
 */
#include "tools/inkpad/redraw_areas.h"

#include <algorithm>
#include <cstddef>

namespace zarn::ink::inkpad {

double areaOf(const pixel_rect& r) {
    return r.empty() ? 0.0 : double(r.x2 - r.x1) * double(r.y2 - r.y1);
}

pixel_rect around(const pixel_rect& a, const pixel_rect& b) {
    return {std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2), std::max(a.y2, b.y2)};
}

std::vector<pixel_rect> mergeAreas(std::vector<pixel_rect> areas) {
    constexpr double slack = 48.0 * 48.0;  // pixels a merge may add for nothing
    constexpr std::size_t most = 8;
    // An empty rectangle has no area but would still stretch the one around it and a neighbour.
    std::erase_if(areas, [](const pixel_rect& r) { return r.empty(); });
    for (bool merged = true; merged;) {
        merged = false;
        double bestWaste = 0.0;
        std::size_t bi = 0, bj = 0;
        for (std::size_t i = 0; i < areas.size(); ++i) {
            for (std::size_t j = i + 1; j < areas.size(); ++j) {
                // Two 100 x 100 areas 10 pixels apart side by side: 21000 - 20000 = 1000, under
                // the slack of 2304, so they merge.
                const double waste =
                    areaOf(around(areas[i], areas[j])) - areaOf(areas[i]) - areaOf(areas[j]);
                if (!merged || waste < bestWaste) {
                    bestWaste = waste;
                    bi = i;
                    bj = j;
                    merged = true;
                }
            }
        }
        // With fewer than two areas no pair sets the flag, and the loop ends.
        if (merged && (bestWaste <= slack || areas.size() > most)) {
            areas[bi] = around(areas[bi], areas[bj]);
            areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(bj));
        } else {
            merged = false;
        }
    }
    return areas;
}

}  // namespace zarn::ink::inkpad
