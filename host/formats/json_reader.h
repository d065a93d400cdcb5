#pragma once

// Reads ink from JSON, in our own form and in the forms drawing applications write:
// - our form:
//     {"canvas": {"width": W, "height": H},
//      "strokes": [{"id": N, "width": W, "color": C, "highlighter": B,
//                   "points": [[x, y, pressure], ...]}]}
//   Only "strokes" and each stroke's "points" are required. "width" is the half width at
//   pressure 1 (getWidth); a stroke without one has none set (ink_stroke::hasWidth, width 1),
//   so that a tool can draw it with its own pen. "color" is a colour code (1 black, 2 red,
//   3 yellow, 4 blue to red by pressure, 5 blue, 6 green, 7 magenta) or a colour as text
//   ("#rrggbb", "#rgb" or a name, see parseColor), mapped to the nearest code by
//   nearestColorCode. Defaults: id the stroke's index, color 1, highlighter false, and the canvas
//   the ink's bounds plus a margin (canvasAroundInk). Keys it does not know are ignored with a
//   warning;
// - a point, wherever one is read: [x, y], [x, y, pressure] or a longer array whose fourth
//   value is the point's time in milliseconds and further values are ignored; or
//   {"x": x, "y": y} with an optional "pressure" or "p" and an optional time "time" or "t"
//   (other keys ignored). The pressure is 1 where none is given. When every point of every
//   stroke has a time, the times are kept (ink_document::timed);
// - a bare array at the top: of points, one stroke ([[x, y, p, t], ...]); of arrays of points,
//   a stroke each; or of stroke objects as in "strokes". The first element tells which;
// - a whiteboard scene export ({"type": "excalidraw", "elements": [...]}): each "freedraw"
//   element not deleted is a stroke, its "points" relative to its "x" and "y" and turned by its
//   "angle", its "pressures" zipped in (0.5 where there are none or "simulatePressure" is true),
//   half its "strokeWidth" as the width, "strokeColor" with its "opacity" (0 to 100) on the
//   scene's background (appState.viewBackgroundColor, white by default) giving its look
//   (inkLook, host/color_codes.h): a colour code, the highlighter under 60 % opacity unless
//   black, and nothing, with a note, for ink the background hides (white on white). Other
//   elements (shapes, text, arrows) are skipped with one warning naming how many.
// Coordinates, pressures and widths must be finite numbers of at most maxInkValue in magnitude,
// widths not negative, ids and colour codes integers from 0 to 2^32 - 1, canvas sides greater
// than 0 and at most maxCanvasSide. Nesting deeper than 32 levels is refused.

#include <filesystem>
#include <string>
#include <string_view>

#include "host/formats/json_tree.h"
#include "host/ink_document.h"

namespace zarn::ink::host {

// The JSON text as a tree (strict JSON, nesting at most 32 levels deep). Throws ink_file_error
// naming `name` and the line and column of a syntax error. The tree refers to `text`, which must
// outlive it.
json_tree parseInkJsonText(std::string_view text, const std::string& name);

// The ink of a parsed JSON text, in any of the forms above. Throws ink_file_error naming `name`
// and the JSON pointer of a value of the wrong type or range.
ink_document readJsonInkTree(const json_value& root, const std::string& name);

// Throws ink_file_error naming `name`, and the line and column of a syntax error or the JSON
// pointer of a value of the wrong type or range.
ink_document parseJsonInk(std::string_view text, const std::string& name);

// readInkFileText, then parseJsonInk.
ink_document readJsonInk(const std::filesystem::path& path);

}  // namespace zarn::ink::host
