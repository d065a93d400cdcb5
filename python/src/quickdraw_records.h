#pragma once

// Quick, Draw! records from ndjson files: one JSON object a line with "word", "countrycode",
// "recognized", "key_id", "timestamp" and "drawing", a list of strokes. A stroke is [xs, ys] in
// the simplified form (0 to 255) or [xs, ys, ts] in the raw form (screen pixels, and
// milliseconds kept in each point's aux1). Lines are parsed with the host kit's JSON reader.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/ink_document.h"

namespace zarn::ink::python {

struct quickdraw_record {
    std::string word;
    std::string countrycode;
    std::string keyId;  // as written: a string of digits, or a number turned into its digits
    std::string timestamp;
    std::optional<bool> recognized;
    bool hasTimes = false;  // the raw form: every point's aux1 holds its time in milliseconds
    std::shared_ptr<host::ink_document> drawing;  // pressure 1, no widths: the pen draws them
};

// One line's record. Throws host::ink_file_error naming `file` and "LINE" or "LINE:COLUMN".
quickdraw_record parseQuickDrawLine(std::string_view line, const std::string& file,
                                    std::uint64_t lineNumber);

// The records of a file, one line after another; blank lines are skipped. Lines longer than
// host::maxInkFileBytes are refused.
class quickdraw_file {
public:
    // Throws host::ink_file_error when the file cannot be opened or is not a regular file.
    explicit quickdraw_file(const std::filesystem::path& path);
    // The next record, or nothing at the end. Throws host::ink_file_error for a line that is not
    // a record, or when reading fails; the next call goes on with the line after it.
    std::optional<quickdraw_record> next();
    std::uint64_t lineNumber() const { return _line; }

private:
    std::string _name;
    std::ifstream _in;
    std::string _text;
    std::uint64_t _line = 0;
};

}  // namespace zarn::ink::python
