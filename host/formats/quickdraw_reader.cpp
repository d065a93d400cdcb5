/*
 * Turns drawing records into file parts, from text with one JSON record a line or from JSON
 * already parsed. Both readers number the records from 1 and send them through record_reader,
 * whose result partOf reshapes into a part. Errors travel as ink_file_error: the per-record loops
 * catch them and store them in the file's faults, so reading goes on with the next record. The
 * range is checked last, because the line reader knows its record count only at the end of the
 * text.
 */
#include "host/formats/quickdraw_reader.h"

#include <cmath>
#include <limits>

#include "host/formats/part_selection.h"
#include "host/input/point_time.h"

namespace zarn::ink::host {

namespace {

// A record nests four deep (record, drawing, stroke, coordinates); a little more is tolerated.
constexpr std::uint32_t maxRecordDepth = 8;

// Keeps references to the file name and place, so a reader must not outlive the strings it was
// given; it is used as a temporary within one expression.
class record_reader {
public:
    record_reader(const std::string& file, const std::string& place) : _file(file), _place(place) {}

    // The first fault throws, so a caller gets either a complete record or none.
    quickdraw_record read(const json_value& record) const {
        if (!record.isObject()) {
            fail("", std::string("expected a record (an object), found ") + record.typeName());
        }
        quickdraw_record result;
        result.word = text(record, "word");
        result.countrycode = text(record, "countrycode");
        result.keyId = text(record, "key_id");
        result.timestamp = text(record, "timestamp");
        result.recognized = flag(record, "recognized");
        const auto strokes = record.find("drawing");
        if (!strokes) {
            fail("", "no \"drawing\" in the record");
        }
        if (!strokes->isArray()) {
            fail("drawing",
                 std::string("expected a list of strokes, found ") + strokes->typeName());
        }
        result.drawing.strokes.reserve(strokes->size());
        // A drawing without strokes counts as untimed. The two flags differ for mixed input: with
        // one stroke [xs, ys, ts] and another [xs, ys], hasTimes becomes true while allTimed ends
        // false.
        bool allTimed = strokes->size() > 0;
        for (std::size_t s = 0; s < strokes->size(); ++s) {
            const json_value one = strokes->element(s);
            allTimed = allTimed && one.isArray() && one.size() == 3;
            result.drawing.strokes.push_back(
                stroke(one, static_cast<std::uint32_t>(s), result.hasTimes));
        }
        // The raw form's times, kept as host/input/point_time.h says, make the drawing timed.
        result.drawing.timed = allTimed;
        // Needs the finished stroke list, so it comes after the loop.
        result.drawing.canvas = canvasAroundInk(result.drawing.strokes);
        return result;
    }

private:
    // `where` is the path inside the record and goes into the message, while _place stays the
    // error's position: "drawing/2: expected lists of numbers".
    [[noreturn]] void fail(const std::string& where, const std::string& message) const {
        throw ink_file_error(_file, _place, where.empty() ? message : where + ": " + message);
    }

    // A missing or null field gives an empty string; a value of another type is a fault, even
    // though the field is optional.
    std::string text(const json_value& record, std::string_view key) const {
        const auto value = record.find(key);
        if (!value || value->isNull()) {
            return {};
        }
        if (value->isString()) {
            return std::string(value->string());
        }
        // Some exports write the key as a number.
        if (key == "key_id" && value->isNumber() &&
            value->numberKind() == json_number_kind::unsigned_integer) {
            // Converting from the integer keeps every digit, which going through a double could
            // lose above 2^53.
            return std::to_string(value->unsignedInteger());
        }
        fail(std::string(key), std::string("expected a string, found ") + value->typeName());
    }

    // Three outcomes: true, false, and nullopt for a missing or null field, so "not stated" stays
    // distinct from "not recognized".
    std::optional<bool> flag(const json_value& record, std::string_view key) const {
        const auto value = record.find(key);
        if (!value || value->isNull()) {
            return std::nullopt;
        }
        if (!value->isBoolean()) {
            fail(std::string(key),
                 std::string("expected true or false, found ") + value->typeName());
        }
        return value->boolean();
    }

    // Sets hasTimes when this stroke has times and never clears it, so the flag gathers over all
    // strokes of the record.
    std::shared_ptr<ink_stroke> stroke(const json_value& value, std::uint32_t index,
                                       bool& hasTimes) const {
        const std::string where = "drawing/" + std::to_string(index);
        if (!value.isArray() || value.size() < 2 || value.size() > 3) {
            fail(where, "expected [xs, ys] or [xs, ys, ts]");
        }
        const json_value xs = value.element(0);
        const json_value ys = value.element(1);
        const bool timed = value.size() == 3;
        if (!xs.isArray() || !ys.isArray() || (timed && !value.element(2).isArray())) {
            fail(where, "expected lists of numbers");
        }
        // Equal lengths are settled before the loop, which uses one index for all the lists. Empty
        // lists pass and give a stroke without points.
        if (xs.size() != ys.size() || (timed && value.element(2).size() != xs.size())) {
            fail(where, "xs, ys" + std::string(timed ? " and ts" : "") + " differ in length (" +
                            std::to_string(xs.size()) + ", " + std::to_string(ys.size()) +
                            (timed ? ", " + std::to_string(value.element(2).size()) : "") + ")");
        }
        auto stroke = std::make_shared<ink_stroke>(index);
        stroke->points()->reserve(xs.size());
        for (std::size_t i = 0; i < xs.size(); ++i) {
            ink_point point{coordinate(xs.element(i), where, i),
                            coordinate(ys.element(i), where, i), 1.0f, 0, 0};
            if (timed) {
                point.aux1 = time(value.element(2).element(i), where, i);
            }
            stroke->append(point);
        }
        hasTimes = hasTimes || timed;
        return stroke;
    }

    float coordinate(const json_value& value, const std::string& where, std::size_t point) const {
        if (!value.isNumber()) {
            fail(where, "point " + std::to_string(point) + ": expected a number, found " +
                            value.typeName());
        }
        const double number = value.number();
        // Written as a negated <= so that NaN, which fails every comparison, is refused too. The
        // check precedes the narrowing to float.
        if (!(std::fabs(number) <= maxInkValue)) {
            fail(where,
                 "point " + std::to_string(point) + ": a coordinate beyond 1e7 in magnitude");
        }
        return static_cast<float>(number);
    }

    std::uint32_t time(const json_value& value, const std::string& where, std::size_t point) const {
        // The negated comparisons refuse NaN as well, and the upper bound keeps the time within
        // the 32 bits of aux1.
        if (!value.isNumber() || !(value.number() >= 0.0) || !(value.number() <= 4294967295.0)) {
            fail(where, "point " + std::to_string(point) +
                            ": a time is a number of milliseconds from 0 to 2^32 - 1");
        }
        return input::pointTimeFromMs(value.number());
    }

    const std::string& _file;
    const std::string& _place;
};

// The part of a record: its key names it, or its number where it has none.
ink_part partOf(quickdraw_record record, std::uint32_t number) {
    // Takes the record by value so that its drawing can be moved out rather than copied; hasTimes
    // is a separate field and is still valid after the move.
    ink_part part;
    part.number = number;
    part.label = record.keyId.empty() ? std::to_string(number) : record.keyId;
    part.document = std::move(record.drawing);
    if (record.hasTimes) {
        part.document.notes.push_back("record " + std::to_string(number) +
                                      ": point times kept in aux1, not used for a picture");
    }
    return part;
}

// An empty line is blank too, and '\r' is in the set so that an empty line ending in CRLF is
// passed over.
bool isBlank(std::string_view line) {
    return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

}  // namespace

quickdraw_record readQuickDrawRecord(const json_value& record, const std::string& file,
                                     const std::string& place) {
    return record_reader(file, place).read(record);
}

quickdraw_record parseQuickDrawLine(std::string_view line, const std::string& file,
                                    std::uint64_t lineNumber) {
    const std::string place = std::to_string(lineNumber);
    // The lambda lets the tree be const while only the parsing sits inside the try; faults of the
    // record's content are thrown later, with the line number alone as their place.
    const json_tree tree = [&] {
        try {
            return json_tree::parse(line, maxRecordDepth);
        } catch (const json_parse_error& error) {
            const std::string position = textPosition(line, error.offset());
            throw ink_file_error(file, place + position.substr(position.find(':')),
                                 std::string("not a JSON record: ") + error.what());
        }
    }();
    return readQuickDrawRecord(tree.root(), file, place);
}

bool isQuickDrawJson(const json_value& root) {
    auto isRecord = [](const json_value& value) {
        return value.isObject() && value.find("drawing").has_value();
    };
    // The size is tested before element(0) is asked for, so an empty array is simply not a match.
    return isRecord(root) || (root.isArray() && root.size() > 0 && isRecord(root.element(0)));
}

ink_file readQuickDrawNdjson(std::string_view text, const std::string& name,
                             const read_options& options) {
    ink_file file;
    file.format = "quickdraw";
    file.kind = part_kind::record;
    std::uint32_t records = 0;
    std::uint64_t lineNumber = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        end = end == std::string_view::npos ? text.size() : end;
        const std::string_view line = text.substr(at, end - at);
        // Steps over the newline. For a last line without one, `at` ends beyond the text and the
        // loop stops; a final newline adds no extra line.
        at = end + 1;
        ++lineNumber;
        if (isBlank(line)) {
            continue;
        }
        // Tested before the increment, so the counter cannot wrap to 0. This error is thrown
        // outside the try below and ends the whole read.
        if (records == std::numeric_limits<std::uint32_t>::max()) {
            throw ink_file_error(name, std::to_string(lineNumber), "more records than 2^32 - 1");
        }
        // Counted before selection and parsing, so numbers follow the position in the file: if
        // record 2 is faulty, the parts are 1 and 3. Records outside the range are counted but not
        // parsed, so their faults go unreported.
        ++records;
        if (!partWanted(options, records)) {
            continue;
        }
        try {
            file.parts.push_back(partOf(parseQuickDrawLine(line, name, lineNumber), records));
        } catch (const ink_file_error& fault) {
            file.faults.push_back(fault);
        }
    }
    file.partCount = records;
    checkPartRange(options, file, name);
    return file;
}

ink_file readQuickDrawJson(const json_value& root, const std::string& name,
                           const read_options& options) {
    ink_file file;
    file.format = "quickdraw";
    file.kind = part_kind::record;
    if (root.isObject()) {
        // A lone record is read outside any try, so its fault goes to the caller instead of into
        // file.faults.
        file.parts.push_back(partOf(readQuickDrawRecord(root, name, "/"), 1));
        checkPartRange(options, file, name);
        return file;
    }
    // The cap keeps i + 1 below within 32 bits.
    const auto count = static_cast<std::uint32_t>(
        std::min<std::size_t>(root.size(), std::numeric_limits<std::uint32_t>::max()));
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!partWanted(options, i + 1)) {
            continue;
        }
        try {
            // The place counts from 0 as JSON pointers do, the part number from 1: the element at
            // "/3" is part 4.
            file.parts.push_back(
                partOf(readQuickDrawRecord(root.element(i), name,
                                           std::string("/").append(std::to_string(i))),
                       i + 1));
        } catch (const ink_file_error& fault) {
            file.faults.push_back(fault);
        }
    }
    file.partCount = count;
    checkPartRange(options, file, name);
    return file;
}

}  // namespace zarn::ink::host
