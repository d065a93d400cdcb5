// Xournal++ and Xournal documents on fuzzed bytes, through the registry so that the gzip and zip
// containers are opened as for a file: each page is a sound document, each fault an
// ink_file_error naming the file; nothing else may come out, and nothing may crash or hang.

#include <cstdint>
#include <string_view>

#include "fuzz/support/document_checks.h"
#include "host/formats/format_registry.h"
#include "host/formats/xournal_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zarn::ink;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto check = [](const host::ink_file& file) {
        FUZZ_CHECK(file.parts.size() <= file.partCount);
        for (const auto& part : file.parts) {
            zarn::ink::fuzz::checkDocument(part.document);
        }
    };
    try {
        check(host::readInkParts(bytes, "fuzzed.xopp"));
    } catch (const host::ink_file_error&) {
    }
    try {
        check(host::readXournal(bytes, "fuzzed.xoj", {host::part_range{1, 1}}));
    } catch (const host::ink_file_error&) {
    }
    return 0;
}
