// The JSON ink reader and the configuration reader on fuzzed bytes: each either returns a sound
// result or throws ink_file_error; nothing else may come out, and nothing may crash or hang.

#include <cstdint>
#include <string_view>

#include "fuzz/support/document_checks.h"
#include "host/configuration_json.h"
#include "host/formats/json_reader.h"
#include "host/ink_configuration.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zarn::ink;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        zarn::ink::fuzz::checkDocument(host::parseJsonInk(text, "fuzzed.json"));
    } catch (const host::ink_file_error&) {
    }
    host::ink_configuration configuration;
    try {
        host::applyConfigurationJson(text, "fuzzed.json", configuration);
    } catch (const host::ink_file_error&) {
    }
    return 0;
}
