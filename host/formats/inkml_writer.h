#pragma once

// Writes ink as InkML that parseInkml (host/inkml_reader.h) reads back to the same strokes:
// one trace format with the channels X, Y and F (force from 0 to 1, the pressure), one brush per
// distinct pen in the definitions (width: the full tip width, twice the stroke's half width;
// color; transparency 128 for the highlighter) and one trace per stroke, in order, referring to
// its brush. Coordinates and pressures are written in their shortest form that reads back as
// the same float. What InkML cannot carry as the reader understands it:
// - stroke ids: the reader numbers traces from 0 in document order, so ids other than 0, 1, 2 ...
//   come back as their position;
// - pressures outside 0 to 1, which a force range cannot hold: they are written clamped;
// - colour code 4 (blue shading to red by pressure) has no solid colour: written as blue, with a
//   brush property colorCode 4 that our reader takes back as code 4 (other readers draw blue);
//   codes other than 1 to 7 are black, as they draw;
// - the canvas and the points' aux1 and aux2.

#include <filesystem>
#include <string>

#include "host/ink_document.h"

namespace zarn::ink::host {

// Throws std::invalid_argument, naming the stroke and point, for a coordinate or width the
// reader would refuse (not finite, or beyond maxInkValue in magnitude).
std::string inkmlText(const ink_document& document);

// inkmlText, written with writeFileAtomically (host/atomic_write.h): throws write_error when the
// file cannot be written, and std::invalid_argument as inkmlText (no file is touched then).
void writeInkml(const std::filesystem::path& path, const ink_document& document);

}  // namespace zarn::ink::host
