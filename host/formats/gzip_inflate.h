#pragma once

// Opens the compressed containers ink comes in: gzip (the Xournal++ and Xournal formats are
// gzip-compressed XML) and zip (Xournal++ 1.3 packages its XML in a zip).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zarn::ink::host {

// The decompressed content of every gzip member in `bytes`, one after another. Throws
// ink_file_error naming `name` when the data is not gzip, is cut short or damaged, or would
// decompress to more than `limit` bytes (maxInkFileBytes for the registry: the input limit holds
// for what a file unpacks to as well, so a small file cannot expand without bound). Output is
// allocated as it is written, never beyond `limit` bytes.
std::string gunzip(std::string_view bytes, const std::string& name, std::size_t limit);

// The content of the entry `entry` of a zip archive (stored or deflated), or nothing when the
// archive has no such entry. Throws ink_file_error naming `name` when the archive is damaged,
// the entry is encrypted or compressed otherwise, its checksum fails, or it would be larger than
// `limit` bytes.
std::optional<std::string> unzipEntry(std::string_view bytes, std::string_view entry,
                                      const std::string& name, std::size_t limit);

// Whether this build opens gzip and zip (the WebAssembly build, without libdeflate, does not).
bool gzipAvailable();

}  // namespace zarn::ink::host
