// The XML readers on fuzzed bytes, InkML and IAM whiteboard sessions, chosen by the root element
// as for a file: each either returns a sound document (warnings allowed) or throws
// ink_file_error; nothing else may come out, and nothing may crash or hang.

#include <cstdint>
#include <string_view>

#include "fuzz/support/document_checks.h"
#include "host/formats/format_registry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zarn::ink;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        zarn::ink::fuzz::checkDocument(host::readInk(text, "fuzzed.inkml"));
    } catch (const host::ink_file_error&) {
    }
    return 0;
}
