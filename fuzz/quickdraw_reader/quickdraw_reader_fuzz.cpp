// The Quick, Draw! reader on fuzzed bytes, as ndjson (line by line) and through the registry (a
// JSON array of records, or whatever the bytes are): each part is a sound document, each fault
// an ink_file_error naming the file; nothing else may come out, and nothing may crash or hang.

#include <cstdint>
#include <string_view>

#include "fuzz/support/document_checks.h"
#include "host/formats/format_registry.h"
#include "host/formats/quickdraw_reader.h"

namespace {

void check(const zarn::ink::host::ink_file& file) {
    FUZZ_CHECK(file.parts.size() <= file.partCount);
    for (const auto& part : file.parts) {
        FUZZ_CHECK(part.number >= 1 && part.number <= file.partCount);
        zarn::ink::fuzz::checkDocument(part.document);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zarn::ink;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        check(host::readQuickDrawNdjson(text, "fuzzed.ndjson", {}));
    } catch (const host::ink_file_error&) {
    }
    try {
        check(host::readInkParts(text, "fuzzed.json", {host::part_range{2, 3}}));
    } catch (const host::ink_file_error&) {
    }
    return 0;
}
