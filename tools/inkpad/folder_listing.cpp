/*
 * Reads one level of a folder, keeps the entries the filter wants and sorts them, with file system
 * errors taken as codes instead of exceptions.
 */
#include "tools/inkpad/folder_listing.h"

#include <algorithm>
#include <cctype>

#include "tools/inkpad/pad_files.h"

namespace zarn::ink::inkpad {

std::vector<folder_entry> listFolder(const std::filesystem::path& folder, listing_filter filter) {
    std::vector<folder_entry> entries;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error), end;
    // An error while stepping ends the loop, and the entries found so far are still listed.
    for (; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') {
            continue;
        }
        // Kept apart from the loop's error, so an entry that cannot be examined does not end the
        // listing; it counts as a file.
        std::error_code ignored;
        const bool isFolder = it->is_directory(ignored);
        const bool wanted =
            isFolder || (filter == listing_filter::ink ? isInkName(it->path())
                                                       : it->path().extension() == ".png");
        if (wanted) {
            entries.push_back({name, isFolder});
        }
    }
    auto key = [](const std::string& s) {
        std::string k = s;
        std::transform(k.begin(), k.end(), k.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return k;
    };
    std::sort(entries.begin(), entries.end(), [&](const folder_entry& a, const folder_entry& b) {
        if (a.folder != b.folder) {
            return a.folder;
        }
        // "Notes" and "notes" share a key, so the plain names settle the order and "Notes" comes
        // first.
        const std::string ka = key(a.name), kb = key(b.name);
        return ka != kb ? ka < kb : a.name < b.name;
    });
    return entries;
}

}  // namespace zarn::ink::inkpad
