#pragma once

// Reads ink from JSON:
//   {"canvas": {"width": W, "height": H},
//    "strokes": [{"id": N, "width": W, "color": C, "highlighter": B,
//                 "points": [[x, y, pressure], ...]}]}
// Only "strokes" and each stroke's "points" are required. Defaults: id the stroke's index, width
// 1 (the half width at pressure 1), color 1, highlighter false, a point's pressure 1 when it has
// two numbers, and the canvas the ink's bounds plus a margin (canvasAroundInk). Keys it does not
// know are ignored with a warning. Coordinates, pressures and widths must be finite numbers of at
// most maxInkValue in magnitude, widths not negative, ids and colours integers from 0 to 2^32 - 1,
// canvas sides greater than 0 and at most maxCanvasSide. Nesting deeper than 32 levels is refused.

#include <filesystem>
#include <string>
#include <string_view>

#include "host/ink_document.h"

namespace zarn::ink::host {

// Throws ink_file_error naming `name`, and the line and column of a syntax error or the JSON
// pointer of a value of the wrong type or range.
ink_document parseJsonInk(std::string_view text, const std::string& name);

// readInkFileText, then parseJsonInk.
ink_document readJsonInk(const std::filesystem::path& path);

}  // namespace zarn::ink::host
