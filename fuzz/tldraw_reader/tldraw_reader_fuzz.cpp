// The tldraw reader on fuzzed bytes, through the registry as for a file: each part is a sound
// document, each fault an ink_file_error naming the file; nothing else may come out, and
// nothing may crash or hang.

#include <cstdint>
#include <string_view>

#include "fuzz/support/document_checks.h"
#include "host/formats/format_registry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zarn::ink;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const host::ink_file file = host::readInkParts(text, "fuzzed.json");
        FUZZ_CHECK(file.parts.size() <= file.partCount);
        for (const auto& part : file.parts) {
            zarn::ink::fuzz::checkDocument(part.document);
        }
    } catch (const host::ink_file_error&) {
    }
    return 0;
}
