#pragma once

// Reads ink from InkML. What it uses:
// - trace (one stroke each, ids numbered in document order from 0), traceGroup (nested groups
//   pass their brush and context on), context, definitions, and brush, traceFormat and context
//   elements referred to by "#id" (brushRef, contextRef, traceFormatRef; a brush may refer to a
//   brush it refines);
// - the trace format's channels X and Y in whatever order the format lists them (X Y when no
//   format is given), and F (pen force) as the pressure: (F - min) / (max - min) with the
//   channel's min and max, else F itself when no force in the file exceeds 1, else F divided by
//   the largest force in the file; clamped to 0..1. Without F the pressure is 1;
// - point values written explicitly, as first differences (') or second differences ("), and *
//   (the value continued unchanged); intermittent channels may be left out at the end of a point;
// - brush properties width (the full tip width; the stroke's half width is half of it), color
//   (see parseColor, mapped to a colour code by nearestColorCode, host/color_codes.h) and
//   transparency (above 0 draws with the highlighter). A brush may stand in definitions, in a
//   context or at the top level, where it holds for what follows. A stroke whose brush gives no
//   width has none set (ink_stroke::hasWidth), so that a tool can draw it with its own pen;
// - width units: a width without units, or in the X channel's units, is in the coordinates'
//   units; a width in a length unit (mm, cm, m, in, pt, pc, px, himetric) is converted into them
//   when the X channel states a length unit or the context's inkSource a resolution of X
//   (channelProperty "resolution", e.g. value="1000" units="1/cm"); otherwise it is taken in the
//   coordinates' units, with a warning;
// - canvasTransform (in a context, or referred to by its canvasTransformRef): its first mapping,
//   of type identity or affine (an <affine> or <matrix> element or the mapping's own text: rows
//   of x' and y' separated by commas, 2 x 2, 2 x 3, or 3 x 3 ending in 0 0 1), or one referred
//   to by mappingRef, is applied to every trace drawn in that context, and scales the brush width
//   by the square root of its determinant. Other mappings are taken as the identity, with a
//   warning; a point mapped beyond maxInkValue is a fault.
// Warnings are for what it cannot use that may change the picture (unknown elements, brush
// properties and mappings, the W channel, trace types other than penDown and penUp, references
// to other files or to ids it cannot find, "?" values, widths in units it cannot convert). What
// a static picture cannot use (timestamps, traceView, canvas, other channels such as T, pen-up
// traces, continuations, which are drawn as strokes of their own) goes to the document's notes.
// A fault that makes the file unreadable (not XML, no ink element at the top, naming the element
// found, a trace whose points do not have the format's number of values, a value that is not a
// number or beyond maxInkValue) throws ink_file_error naming the file and the line.

#include <filesystem>
#include <string>
#include <string_view>

#include "host/ink_document.h"

namespace zarn::ink::host {

ink_document parseInkml(std::string_view text, const std::string& name);

// readInkFileText, then parseInkml.
ink_document readInkml(const std::filesystem::path& path);

}  // namespace zarn::ink::host
