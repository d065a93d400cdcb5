#pragma once

// Reads tldraw files (.tldr): {"tldrawFileFormatVersion": 1, "schema": {...}, "records": [...]}.
// Each page record is a part (pages in their "index" order, their names labels); on it, each
// shape of type "draw" or "highlight" is a stroke per segment:
// - a segment's points are {x, y, z} objects (draw shapes of versions 0 to 2) or, later, text
//   in one of the encodings tldraw has used, as the shape's schema version says
//   (host/formats/tldraw_paths.h); they lie in the shape's space, scaled by its scaleX and
//   scaleY, then turned by its rotation (radians) and moved to its x and y, and so through
//   every group or frame it sits in up to the page;
// - the width is the tip's: s 2, m 3.5, l 5, xl 10 (a highlight's five times that), times the
//   shape's scale. Where the file says the pen pressed (isPen), z is that pressure and the
//   stroke widens with it as tldraw draws it (half width size x (0.5 - 0.65 (0.5 - z)));
//   otherwise the width is constant, whatever z says;
// - the colour is tldraw's (black, grey, light-violet, violet, blue, light-blue, yellow, orange,
//   green, light-green, light-red, red, white) as its light theme draws it, mapped by inkLook
//   with the shape's opacity (host/color_codes.h); highlight shapes use the highlighter.
// Other shapes (geo, text, arrows, notes, images) are not ink: skipped with one warning naming
// their types. A file of a format version other than 1, or whose schema says its draw or
// highlight shapes are of a version this reader does not know, is refused naming the versions it
// reads, since their points would be read wrongly. Faults name the file and the JSON pointer.

#include <string>

#include "host/formats/format_registry.h"
#include "host/formats/json_tree.h"

namespace zarn::ink::host {

// Whether a parsed JSON root is a tldraw file.
bool isTldrawJson(const json_value& root);

ink_file readTldraw(const json_value& root, const std::string& name, const read_options& options);

}  // namespace zarn::ink::host
