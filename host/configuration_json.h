#pragma once

// The configuration as JSON, keyed by the operation names:
//   {"getInitialVertexCount": 65536, "getVertexGrowthPercent": 50,
//    "getMaxVerticesPerBundle": 65536, "getDotSegmentCount": 16, "getSampleSpacing": 1,
//    "getSamplingFlag": false, "useSmoothing": true, "enableRenderStateB": false}
// Any subset may be given; the others keep their values.

#include <filesystem>
#include <string>
#include <string_view>

#include "host/ink_configuration.h"

namespace zarn::ink::host {

// Sets the values `text` gives. Throws ink_file_error naming `name` and the key for text that is
// not a JSON object, an unknown key (a misspelt name would otherwise pass unnoticed), a value of
// the wrong type or one its setter refuses; `configuration` is unchanged then.
void applyConfigurationJson(std::string_view text, const std::string& name,
                            ink_configuration& configuration);

// readInkFileText, then applyConfigurationJson.
void readConfigurationFile(const std::filesystem::path& path, ink_configuration& configuration);

// All eight values, one key a line, in the order of the operations; numbers read back exactly.
std::string configurationJson(ink_configuration& configuration);

}  // namespace zarn::ink::host
