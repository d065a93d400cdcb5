#pragma once

// Opens gzip containers (the Xournal++ and Xournal formats are gzip-compressed XML).

#include <cstddef>
#include <string>
#include <string_view>

namespace zarn::ink::host {

// The decompressed content of every gzip member in `bytes`, one after another. Throws
// ink_file_error naming `name` when the data is not gzip, is cut short or damaged, or would
// decompress to more than `limit` bytes (maxInkFileBytes for the registry: the input limit holds
// for what a file unpacks to as well, so a small file cannot expand without bound). Output is
// allocated as it is written, never beyond `limit` bytes.
std::string gunzip(std::string_view bytes, const std::string& name, std::size_t limit);

// Whether this build opens gzip (the WebAssembly build, without libdeflate, does not).
bool gzipAvailable();

}  // namespace zarn::ink::host
