#pragma once

// Writes ink as the JSON that parseJsonInk (host/json_reader.h) reads:
//   {"canvas": {"width": W, "height": H},
//    "strokes": [{"id": N, "width": W, "color": C, "highlighter": B,
//                 "points": [[x, y, pressure], ...]}, ...]}
// Every stroke gets all its fields; numbers are written in their shortest form that reads back as
// the same float, so reading the text gives the same strokes bit for bit. The canvas is written
// when it was given and starts at the origin (the format has no corner); otherwise the reader
// puts one around the ink again. The points' aux1 and aux2 are not written (the format has no
// place for them; they read back as 0).

#include <filesystem>
#include <string>

#include "host/ink_document.h"

namespace zarn::ink::host {

// Throws std::invalid_argument, naming the stroke and point, for a coordinate, pressure or width
// the reader would refuse (not finite, or beyond maxInkValue in magnitude), so that nothing is
// written that cannot be read back.
std::string jsonInkText(const ink_document& document);

// jsonInkText, written with writeFileAtomically (host/atomic_write.h): throws write_error when
// the file cannot be written, and std::invalid_argument as jsonInkText (no file is touched then).
void writeJsonInk(const std::filesystem::path& path, const ink_document& document);

}  // namespace zarn::ink::host
