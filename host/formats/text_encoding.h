#pragma once

// Text in UTF-16 (as some tools save XML, the IAM database's whiteboard sessions among them)
// turned into the UTF-8 the readers take.

#include <cstdint>
#include <string>
#include <string_view>

namespace zarn::ink::host {

// UTF-8 of UTF-16 text, little or big endian; a byte order mark at the start is dropped. Throws
// ink_file_error naming `name` and the byte for an odd number of bytes or a surrogate without
// its pair.
std::string utf16ToUtf8(std::string_view bytes, bool bigEndian, const std::string& name);

// A byte as a message shows it: 'x' when it is printable ASCII, else "byte 0x1f".
std::string describeByte(char c);

// Appends the UTF-8 of a code point (below 0x110000, no surrogate).
void appendUtf8(std::string& out, std::uint32_t code);

}  // namespace zarn::ink::host
