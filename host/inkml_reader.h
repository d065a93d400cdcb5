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
// - brush properties width (the full tip width in the channels' units; the stroke's half width is
//   half of it), color (see parseColor, mapped to a colour code by nearestColorCode,
//   host/color_codes.h) and transparency (above 0 draws with the highlighter). A brush may
//   stand in definitions, in a context or at the top level, where it holds for what follows.
// What it cannot use (other channels, brush properties or elements, pen-up traces, references to
// other files or to ids it cannot find, "?" values) it ignores, adding a warning.
// A fault that makes the file unreadable (not XML, no ink element, a trace whose points do not
// have the format's number of values, a value that is not a number or beyond maxInkValue) throws
// ink_file_error naming the file and the line.

#include <filesystem>
#include <string>
#include <string_view>

#include "host/ink_document.h"

namespace zarn::ink::host {

ink_document parseInkml(std::string_view text, const std::string& name);

// readInkFileText, then parseInkml.
ink_document readInkml(const std::filesystem::path& path);

}  // namespace zarn::ink::host
