#pragma once

// What a file's first bytes say it is, before any reader sees it: a container to open (gzip), an
// encoding to undo (UTF-16), text for the XML or JSON readers, or a format that holds no ink,
// named so that a message can say what the file is ("a PNG image, not ink").

#include <string>
#include <string_view>

namespace zarn::ink::host {

enum class byte_kind {
    empty,    // nothing but white space
    xml,      // text whose first character is '<'
    json,     // text whose first character is '{' or '['
    ndjson,   // JSON objects one a line (two lines or more, see sniffBytes)
    text,     // other text: neither JSON nor XML, unless it parses as JSON (a lone number)
    gzip,     // gzip magic (1F 8B)
    zip,      // a zip archive (PK 03 04, or PK 05 06 when empty)
    utf16le,  // UTF-16 text, little endian (a byte order mark, or '<' or '{' as 2 bytes)
    utf16be,  // likewise, big endian
    foreign,  // a known format that holds no ink; `what` names it
    binary,   // bytes that are no text and no format known here
};

struct sniffed {
    byte_kind kind = byte_kind::binary;
    std::string what;  // foreign: "a PNG image"; otherwise empty
};

// Looks at the start of `bytes` (and, for ndjson, at its first two lines). A UTF-8 byte order mark
// and leading white space are passed over. Text is told from binary data by its first 512 bytes:
// no NUL and no control characters other than tab, line feed, form feed and carriage return.
// ndjson: at least two lines that are not blank, both starting with '{', and the first a whole
// JSON object on its own, or a damaged one (ending in '}' but not JSON) followed by a whole one;
// JSON over many lines (pretty-printed, or a line per stroke) is not ndjson.
sniffed sniffBytes(std::string_view bytes);

// The name of the root element of XML text, found without parsing it (after the XML
// declaration, comments, processing instructions and a DOCTYPE); empty when there is none.
std::string_view xmlRootName(std::string_view text);

// The text without a UTF-8 byte order mark and white space at its start.
std::string_view skipTextStart(std::string_view text);

}  // namespace zarn::ink::host
