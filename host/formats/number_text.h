#pragma once

// Numbers as text for the ink writers.

#include <string>

namespace zarn::ink::host {

// Appends the shortest decimal text that reads back as the same float. Throws
// std::invalid_argument naming `what` for a value that is not finite or beyond maxInkValue in
// magnitude (host/ink_document.h), which the readers refuse.
void appendInkNumber(std::string& text, float value, const std::string& what);

}  // namespace zarn::ink::host
