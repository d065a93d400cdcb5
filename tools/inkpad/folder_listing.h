#pragma once

// What the pad's file dialog lists: a folder's subfolders, then the files a dialog can take
// (ink files to open or save, pictures to export), each group sorted by name without regard to
// case. Hidden entries (names starting with '.') are left out.

#include <filesystem>
#include <string>
#include <vector>

namespace zarn::ink::inkpad {

struct folder_entry {
    std::string name;
    bool folder = false;
};

enum class listing_filter { ink, picture };

// An unreadable folder lists nothing.
std::vector<folder_entry> listFolder(const std::filesystem::path& folder, listing_filter filter);

}  // namespace zarn::ink::inkpad
