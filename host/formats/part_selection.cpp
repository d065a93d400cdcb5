/*
 * Checks a requested part range against the file's part count, so partCount must be final and kind
 * set before the call.
 */
#include "host/formats/part_selection.h"

namespace zarn::ink::host {

void checkPartRange(const read_options& options, const ink_file& file, const std::string& name) {
    // Without a range nothing is refused; with 4 parts, a range of 3 to 5 throws although 3 and 4
    // exist.
    if (!options.parts || options.parts->last <= file.partCount) {
        return;
    }
    const std::string noun = partNoun(file.kind);
    const part_range& range = *options.parts;
    const std::string asked =
        range.first == range.last
            ? noun + " " + std::to_string(range.first)
            : noun + "s " + std::to_string(range.first) + " to " + std::to_string(range.last);
    throw ink_file_error(name, "",
                         asked + " asked for, but the file has " + std::to_string(file.partCount) +
                             " " + noun + (file.partCount == 1 ? "" : "s"));
}

}  // namespace zarn::ink::host
