/*
 * Appends a float as text that parses back to the same float, checking it before the text is
 * touched.
 */
#include "host/ink_number_text.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "host/ink_document.h"

namespace zarn::ink::host {

void appendInkNumber(std::string& text, float value, const std::string& what) {
    if (!std::isfinite(value) || std::fabs(static_cast<double>(value)) > maxInkValue) {
        throw std::invalid_argument(what + " is not a finite number of at most 1e7 in magnitude");
    }
    if (value == 0.0f) {
        // The readers keep no sign of zero; "0" avoids writing "-0".
        text += '0';
        return;
    }
    char buffer[32];
    // Without a precision to_chars writes the shortest exact form, which fits 32 characters for
    // any float.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    text.append(buffer, result.ptr);
}

}  // namespace zarn::ink::host
