#pragma once

// Files that appear complete or not at all.

#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace zarn::ink::host {

class write_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes `contents` to a temporary file beside `path` and renames it over `path`, so that a
// crash or a full disk leaves either the old file or the new one, never a partial one. Throws
// write_error naming the file and the reason when it cannot be written; the temporary is removed
// then and `path` is as it was.
void writeFileAtomically(const std::filesystem::path& path, std::string_view contents);

}  // namespace zarn::ink::host
