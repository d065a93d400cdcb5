/*
 * Tells what a file is by running tests on its bytes in a fixed order, where the first match
 * decides. sniffBytes compares container and UTF-16 signatures, then asks looksLikeText about the
 * head, scans foreignMagics, and for text goes by the first character after skipTextStart. Text
 * starting with '{' passes through looksLikeNdjson, which draws lines from nextLine and parses
 * them in isObjectLine. xmlRootName stands apart and steps over an XML prolog to the root tag. No
 * state is kept, and the string views returned point into the caller's text.
 */
#include "host/formats/format_sniff.h"

#include <array>

#include "host/formats/json_tree.h"

namespace zarn::ink::host {

namespace {

// Bytes that begin a format holding no ink, with what it is called in a message.
struct magic {
    std::string_view bytes;
    std::size_t offset;
    const char* what;
};

// The first match wins, so the RIFF kinds told by the four bytes at offset 8 must stay ahead of
// plain "RIFF" at offset 0. Two literals are split because a hex escape takes in each hex digit
// that follows: the 7 of "7zXZ" and the E of "ELF" would otherwise join the escape.
constexpr std::array<magic, 19> foreignMagics{{
    {"\x89PNG\r\n\x1A\n", 0, "a PNG image"},
    {"\xFF\xD8\xFF", 0, "a JPEG image"},
    {"GIF87a", 0, "a GIF image"},
    {"GIF89a", 0, "a GIF image"},
    {"%PDF-", 0, "a PDF document"},
    {"WAVE", 8, "a RIFF file (WAVE audio)"},
    {"WEBP", 8, "a RIFF file (WebP image)"},
    {"AVI ", 8, "a RIFF file (AVI video)"},
    {"RIFF", 0, "a RIFF file"},
    {"BZh", 0, "a bzip2 file"},
    {"\xFD"
     "7zXZ",
     0, "an xz file"},
    {"7z\xBC\xAF\x27\x1C", 0, "a 7z archive"},
    {"\x28\xB5\x2F\xFD", 0, "a zstd file"},
    {"ustar", 257, "a tar archive"},
    {"\x7F"
     "ELF",
     0, "an ELF program"},
    {"SQLite format 3", 0, "an SQLite database"},
    {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 0, "an OLE compound file (an old Office document)"},
    {"OggS", 0, "an Ogg file"},
    {"ftyp", 4, "an ISO media file (MP4, MOV or HEIF)"},
}};

bool startsWith(std::string_view text, std::size_t offset, std::string_view prefix) {
    // The size is checked first because substr throws when the offset lies beyond the end.
    return text.size() >= offset + prefix.size() && text.substr(offset, prefix.size()) == prefix;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Text has no NUL and no control characters other than tab, line and form feed and carriage
// return in its first bytes.
bool looksLikeText(std::string_view bytes) {
    const std::string_view head = bytes.substr(0, 512);
    for (char c : head) {
        // Where char is signed, the bytes of a UTF-8 sequence are negative and would count as
        // control characters without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r' && byte != '\f') {
            return false;
        }
    }
    return true;
}

// A line that is a whole JSON object by itself.
bool isObjectLine(std::string_view line) {
    while (!line.empty() && isSpace(line.back())) {
        line.remove_suffix(1);
    }
    // Comparing the two ends first spares a parse for a line such as {"strokes": [ that cannot be
    // a whole object.
    if (line.empty() || line.front() != '{' || line.back() != '}') {
        return false;
    }
    try {
        return json_tree::parse(line, 64).root().isObject();
    } catch (const json_parse_error&) {
        return false;
    }
}

// The next line that is not blank, from `at`; `at` moves past it.
std::string_view nextLine(std::string_view text, std::size_t& at) {
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        end = end == std::string_view::npos ? text.size() : end;
        std::string_view line = text.substr(at, end - at);
        // After a last line without a line feed this is one past the size, which the loop
        // condition accepts as the end. White space after the line, such as '\r', stays in the
        // result.
        at = end + 1;
        std::size_t first = 0;
        while (first < line.size() && isSpace(line[first])) {
            ++first;
        }
        if (first < line.size()) {
            return line.substr(first);
        }
    }
    return {};
}

bool looksLikeNdjson(std::string_view text) {
    std::size_t at = 0;
    const std::string_view first = nextLine(text, at);
    const std::string_view second = nextLine(text, at);
    if (first.empty() || second.empty() || first.front() != '{' || second.front() != '{') {
        return false;
    }
    // The second line is not parsed here: {"a":1} followed by {"b": is still ndjson, so a damaged
    // second record does not change the format.
    if (isObjectLine(first)) {
        return true;
    }
    // A first record that is damaged but still one line, closed as a record is; a first line
    // that opens a container ("{\"strokes\": [") begins one JSON text over many lines.
    std::string_view trimmed = first;
    while (!trimmed.empty() && isSpace(trimmed.back())) {
        trimmed.remove_suffix(1);
    }
    // back() has a character to read, since the first line is known to start with '{'.
    return trimmed.back() == '}' && isObjectLine(second);
}

}  // namespace

std::string_view skipTextStart(std::string_view text) {
    if (startsWith(text, 0, "\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    std::size_t first = 0;
    while (first < text.size() && isSpace(text[first])) {
        ++first;
    }
    return text.substr(first);
}

sniffed sniffBytes(std::string_view bytes) {
    if (startsWith(bytes, 0, "\x1F\x8B")) {
        return {byte_kind::gzip, {}};
    }
    if (startsWith(bytes, 0, "PK\x03\x04") || startsWith(bytes, 0, "PK\x05\x06")) {
        return {byte_kind::zip, {}};
    }
    // UTF-16 has to be recognised before the text test, because the NUL in each ASCII character's
    // pair would make it binary. The literals holding a NUL are given their length, as a view
    // built from the pointer alone would end at the NUL.
    if (startsWith(bytes, 0, "\xFF\xFE") || startsWith(bytes, 0, std::string_view("<\0", 2)) ||
        startsWith(bytes, 0, std::string_view("{\0", 2))) {
        return {byte_kind::utf16le, {}};
    }
    if (startsWith(bytes, 0, "\xFE\xFF") || startsWith(bytes, 0, std::string_view("\0<", 2)) ||
        startsWith(bytes, 0, std::string_view("\0{", 2))) {
        return {byte_kind::utf16be, {}};
    }
    const bool text = looksLikeText(bytes);
    for (const magic& m : foreignMagics) {
        // A magic further in is only looked for in binary data: text may hold anything there.
        if ((m.offset == 0 || !text) && startsWith(bytes, m.offset, m.bytes)) {
            return {byte_kind::foreign, m.what};
        }
    }
    if (!text) {
        return {byte_kind::binary, {}};
    }
    const std::string_view start = skipTextStart(bytes);
    if (start.empty()) {
        return {byte_kind::empty, {}};
    }
    if (start.front() == '<') {
        return {byte_kind::xml, {}};
    }
    // Tested before plain JSON, whose check on '{' would match these files too.
    if (start.front() == '{' && looksLikeNdjson(start)) {
        return {byte_kind::ndjson, {}};
    }
    if (start.front() == '{' || start.front() == '[') {
        return {byte_kind::json, {}};
    }
    return {byte_kind::text, {}};
}

// Each turn of the loop steps over one construct ahead of the root: in <?xml version="1.0"?><!--
// <a> --><ink> it passes the declaration, then the comment with its <a>, and returns "ink".
std::string_view xmlRootName(std::string_view text) {
    std::size_t i = 0;
    for (;;) {
        i = text.find('<', i);
        if (i == std::string_view::npos || i + 1 >= text.size()) {
            return {};
        }
        std::string_view rest = text.substr(i);
        std::size_t end = std::string_view::npos;
        if (rest.substr(0, 4) == "<!--") {
            // The search starts after the four opening characters, so their own dashes cannot
            // serve as the end of the comment.
            end = text.find("-->", i + 4);
            end = end == std::string_view::npos ? end : end + 3;
        } else if (rest[1] == '?') {
            end = text.find("?>", i + 2);
            end = end == std::string_view::npos ? end : end + 2;
        } else if (rest[1] == '!') {
            // A DOCTYPE; an internal subset in brackets may hold '>'.
            std::size_t bracket = text.find('[', i);
            std::size_t close = text.find('>', i);
            // A bracket after the first '>' belongs to later content and is ignored. With no '>'
            // found, close is npos, the largest value, so a bracket found still counts as earlier.
            if (bracket != std::string_view::npos && bracket < close) {
                close = text.find("]", bracket);
                close = close == std::string_view::npos ? close : text.find('>', close);
            }
            end = close == std::string_view::npos ? close : close + 1;
        } else {
            // Starts past the '<' and stops at white space, '>' or '/', so <ink/> gives "ink". A
            // namespace prefix stays part of the name.
            std::size_t length = 1;
            while (length < rest.size() && rest[length] != ' ' && rest[length] != '>' &&
                   rest[length] != '/' && rest[length] != '\t' && rest[length] != '\r' &&
                   rest[length] != '\n') {
                ++length;
            }
            return rest.substr(1, length - 1);
        }
        if (end == std::string_view::npos) {
            return {};
        }
        i = end;
    }
}

}  // namespace zarn::ink::host
