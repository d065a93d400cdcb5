#pragma once

// Messages and warnings quote what files contain (keys, channel names) and name files as given;
// printed as they are, a line break or a terminal control sequence in them would break the
// one line each message gets, or act on the terminal.

#include <string>
#include <string_view>

namespace zarn::ink::inkr {

// `text` with every control character (below 0x20, and 0x7f) written as \xNN.
std::string printable(std::string_view text);

}  // namespace zarn::ink::inkr
