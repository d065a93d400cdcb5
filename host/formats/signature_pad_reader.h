#pragma once

// Reads what the signature_pad library's toData() gives (version 4 and later): a JSON array of
// groups, one a stroke,
//   [{"penColor": "rgb(0, 0, 0)", "dotSize": 0, "minWidth": 0.5, "maxWidth": 2.5,
//     "velocityFilterWeight": 0.7, "compositeOperation": "source-over",
//     "points": [{"x": 10, "y": 20, "time": 1700000000000, "pressure": 0.5}, ...]}, ...]
// The library draws a stroke wide where the pen moves slowly and thin where it moves fast,
// within the group's minWidth and maxWidth, and never from the pressure (a mouse writes 0), so
// each point's width is worked out as it does: the pen's speed from the points' x, y and time,
// smoothed by velocityFilterWeight, gives the half width max(maxWidth / (speed + 1), minWidth)
// (the first point takes the middle of the range); a group of one point is a dot of half width
// dotSize, or the middle of the range where that is 0. penColor (a CSS colour: a name, #rgb,
// #rrggbb, rgb() or rgba()) becomes a colour code (inkLook, host/color_codes.h); groups drawn
// with compositeOperation "destination-out" erase and are left out, with a note. Defaults are
// the library's: minWidth 0.5, maxWidth 2.5, velocityFilterWeight 0.7, penColor black. A fault
// names the file and the JSON pointer.

#include <string>

#include "host/formats/format_registry.h"
#include "host/formats/json_tree.h"

namespace zarn::ink::host {

// Whether a parsed JSON root is signature_pad data: an array whose first element is an object
// with "points" and one of the library's pen settings.
bool isSignaturePadJson(const json_value& root);

ink_file readSignaturePad(const json_value& root, const std::string& name,
                          const read_options& options);

}  // namespace zarn::ink::host
