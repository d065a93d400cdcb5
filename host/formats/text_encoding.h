#pragma once

// Text in UTF-16 (as some tools save XML, the IAM database's whiteboard sessions among them)
// turned into the UTF-8 the readers take.

#include <string>
#include <string_view>

namespace zarn::ink::host {

// UTF-8 of UTF-16 text, little or big endian; a byte order mark at the start is dropped. Throws
// ink_file_error naming `name` and the byte for an odd number of bytes or a surrogate without
// its pair.
std::string utf16ToUtf8(std::string_view bytes, bool bigEndian, const std::string& name);

}  // namespace zarn::ink::host
