/*
 * Copies text byte by byte and escapes control bytes on the way, so a newline comes out as \x0a.
 */
#include "tools/inkr/message_text.h"

#include <cstdio>

namespace zarn::ink::inkr {

std::string printable(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass the test
        // below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            result += escaped;
        } else {
            result += c;
        }
    }
    return result;
}

}  // namespace zarn::ink::inkr
