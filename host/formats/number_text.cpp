#include "host/formats/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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
#if defined(_LIBCPP_VERSION)
    // libc++ (the WebAssembly build's) has no floating-point to_chars: the shortest of the
    // precisions that reads back as the same float.
    for (int precision = 1; precision <= 9; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, static_cast<double>(value));
        if (std::strtof(buffer, nullptr) == value) {
            break;
        }
    }
    text += buffer;
#else
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    text.append(buffer, result.ptr);
#endif
}

}  // namespace zarn::ink::host
