#pragma once

// Drawings given from Python, turned into the host kit's documents.
//
// A drawing is one of:
// - a Document (read from a file, or made with Document(strokes)) or a Quick, Draw! record;
// - a mapping with "drawing" (a Quick, Draw! record parsed by json.loads): its strokes are
//   [xs, ys] or [xs, ys, ts] columns;
// - a sequence of strokes. A stroke is an N x 2 (x, y) or N x 3 (x, y, pressure) array-like of
//   numbers (NumPy arrays of any integer or float type, lists of pairs or triples), or Quick,
//   Draw!'s columns [xs, ys] (2 x N, or 3 x N with times, which are ignored); or a mapping with
//   "points" and optionally "width" (full width, in the drawing's units), "color" (a code 1 to 7,
//   #RRGGBB or a name) and "highlighter".
// Columns or points: `columns` true or false decides; left open (nullopt), a stroke of 2 or 3
// rows whose length is not 2 or 3 settles it for the whole drawing, and a drawing whose strokes
// all have 2 or 3 rows of 2 or 3 numbers is read as points.
//
// Faults raise TypeError (not numbers, an unknown kind of object) or ValueError (a shape that is
// no stroke, a coordinate that is not finite or beyond 1e7, a pressure below 0, a drawing
// without points), their message starting with `where` (such as "drawing 3: ").

#include <memory>
#include <optional>
#include <string>

#include <pybind11/pybind11.h>

#include "host/ink_document.h"

namespace zarn::ink::python {

std::shared_ptr<const host::ink_document> toDocument(pybind11::handle drawing,
                                                     std::optional<bool> columns,
                                                     const std::string& where);

// Raises ValueError starting with `where` when `document` has no point at all.
void requirePoints(const host::ink_document& document, const std::string& where);

}  // namespace zarn::ink::python
