// The Python module's Quick, Draw! line parser on fuzzed bytes: each line either gives a record
// whose points are usable (finite, within the readers' largest value) or throws ink_file_error
// naming the line; nothing else may come out, and nothing may crash or hang.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/ink_document.h"
#include "python/src/quickdraw_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zarn::ink;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const python::quickdraw_record record = python::parseQuickDrawLine(text, "fuzzed", 7);
        for (const auto& stroke : record.drawing->strokes) {
            for (const ink_point& p : stroke->points()->points()) {
                if (!(std::fabs(p.x) <= host::maxInkValue) ||
                    !(std::fabs(p.y) <= host::maxInkValue) || p.pressure != 1.0f) {
                    std::abort();
                }
                if (!record.hasTimes && p.aux1 != 0) {
                    std::abort();
                }
            }
        }
    } catch (const host::ink_file_error& error) {
        if (error.file() != "fuzzed" || error.place().rfind("7", 0) != 0) {
            std::abort();
        }
    }
    return 0;
}
