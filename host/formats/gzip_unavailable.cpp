// gunzip for a build without libdeflate (the WebAssembly module): the registry still names a
// gzip file for what it is, and the host may open it itself (a browser's DecompressionStream)
// and hand over the content.

#include "host/formats/gzip_inflate.h"

#include "host/ink_document.h"

namespace zarn::ink::host {

bool gzipAvailable() {
    return false;
}

std::string gunzip(std::string_view, const std::string& name, std::size_t) {
    throw ink_file_error(name, "",
                         "a gzip file (a Xournal++ document?), which this build does not open: "
                         "decompress it first");
}

std::optional<std::string> unzipEntry(std::string_view, std::string_view, const std::string& name,
                                      std::size_t) {
    throw ink_file_error(name, "",
                         "a zip archive (a Xournal++ package?), which this build does not open");
}

}  // namespace zarn::ink::host
