/*
 * Converts UTF-16 bytes to UTF-8 by reading two-byte units, joining surrogate pairs into one code
 * point and encoding each result with appendUtf8. Bad input ends in an ink_file_error, so a caller
 * gets the whole text or none of it.
 */
#include "host/formats/text_encoding.h"

#include <cstdint>

#include "host/ink_document.h"

namespace zarn::ink::host {

// The thresholds are the first values that no longer fit 7, 11 and 16 bits; code 0xE9 gives the
// bytes 0xC3 0xA9.
void appendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string describeByte(char c) {
    // Made unsigned first, since a negative char would fail the range test and then index digits
    // out of bounds.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
        return std::string("'") + c + "'";
    }
    static const char digits[] = "0123456789abcdef";
    return std::string("byte 0x") + digits[byte >> 4] + digits[byte & 0xF];
}

std::string utf16ToUtf8(std::string_view bytes, bool bigEndian, const std::string& name) {
    if (bytes.size() % 2 != 0) {
        throw ink_file_error(
            name, "",
            "UTF-16 text of an odd number of bytes (" + std::to_string(bytes.size()) + ")");
    }
    auto unit = [&](std::size_t at) {
        const auto first = static_cast<unsigned char>(bytes[at]);
        const auto second = static_cast<unsigned char>(bytes[at + 1]);
        return static_cast<std::uint32_t>(bigEndian ? first << 8 | second : second << 8 | first);
    };
    std::string out;
    out.reserve(bytes.size() / 2);
    std::size_t at = 0;
    if (bytes.size() >= 2 && unit(0) == 0xFEFF) {
        at = 2;
    }
    for (; at < bytes.size(); at += 2) {
        std::uint32_t code = unit(at);
        if (code >= 0xDC00 && code <= 0xDFFF) {
            throw ink_file_error(name, "byte " + std::to_string(at),
                                 "a UTF-16 low surrogate without a high one before it");
        }
        if (code >= 0xD800 && code <= 0xDBFF) {
            // Zero stands for a missing unit and fails the range test below, so a text ending in a
            // high surrogate takes the same error.
            const std::uint32_t low = at + 3 < bytes.size() ? unit(at + 2) : 0;
            if (low < 0xDC00 || low > 0xDFFF) {
                throw ink_file_error(name, "byte " + std::to_string(at),
                                     "a UTF-16 high surrogate without a low one after it");
            }
            // 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; the extra step of at skips
            // the low half.
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            at += 2;
        }
        appendUtf8(out, code);
    }
    return out;
}

}  // namespace zarn::ink::host
