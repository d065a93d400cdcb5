#pragma once

// Reads the drawings of Google's Quick, Draw! data set: ndjson, one record a line, or a JSON array
// of the same records. A record:
//   {"word": "cat", "countrycode": "US", "timestamp": "2017-03-01 20:41:36.70725 UTC",
//    "recognized": true, "key_id": "5891796615823360", "drawing": [stroke, ...]}
// where a stroke is [xs, ys] in the simplified form (coordinates 0 to 255, y down) or
// [xs, ys, ts] in the raw form (screen pixels and milliseconds from the drawing's start).
// Each record is a part of its own (its key_id names its picture), a stroke of it a stroke of
// pressure 1 without a width (the tool's pen draws it), ids numbered from 0; the raw form's
// times are kept in each point's aux1, in milliseconds (host/input/point_time.h), and a drawing
// all of whose strokes have them is timed (ink_document::timed). Only "drawing" is required; the other
// fields are kept in the record (quickdraw_record) and are not ink. A record that cannot be read
// (a line that is not JSON, a stroke whose arrays differ in length) is a fault of its own,
// naming the file and its line (ndjson) or its place (/3/drawing/1 in an array); the other
// records are read all the same. Blank lines are passed over and count as no record.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/formats/format_registry.h"
#include "host/formats/json_tree.h"

namespace zarn::ink::host {

struct quickdraw_record {
    std::string word;
    std::string countrycode;
    std::string keyId;  // as written: a string of digits, or a whole number turned into its digits
    std::string timestamp;
    std::optional<bool> recognized;
    bool hasTimes = false;  // the raw form: each point's aux1 holds its time in milliseconds
    ink_document drawing;
};

// One record. `place` is where it stands for messages: "LINE" for a line of ndjson, or the JSON
// pointer of the record in an array ("/3"). Throws ink_file_error naming `file` and that place.
quickdraw_record readQuickDrawRecord(const json_value& record, const std::string& file,
                                     const std::string& place);

// One line of ndjson, numbered from 1. Throws ink_file_error naming `file` and "LINE" or
// "LINE:COLUMN".
quickdraw_record parseQuickDrawLine(std::string_view line, const std::string& file,
                                    std::uint64_t lineNumber);

// Whether a parsed JSON root is Quick, Draw! data: a record (an object with "drawing"), or an
// array whose first element is one.
bool isQuickDrawJson(const json_value& root);

// The registry's readers: ndjson text, and a parsed JSON array or single record. The parts are
// the records, selected by `options.parts`.
ink_file readQuickDrawNdjson(std::string_view text, const std::string& name,
                             const read_options& options);
ink_file readQuickDrawJson(const json_value& root, const std::string& name,
                           const read_options& options);

}  // namespace zarn::ink::host
