#include "python/src/quickdraw_records.h"

#include <cmath>
#include <system_error>

#include "host/formats/json_tree.h"

namespace zarn::ink::python {

namespace {

// A record nests four deep (record, drawing, stroke, coordinates); a little more is tolerated.
constexpr std::uint32_t maxDepth = 8;

class record_reader {
public:
    record_reader(const std::string& file, std::uint64_t line) : _file(file), _line(line) {}

    [[noreturn]] void fail(const std::string& where, const std::string& message) const {
        throw host::ink_file_error(_file, std::to_string(_line),
                                   where.empty() ? message : where + ": " + message);
    }

    std::string text(const host::json_value& record, std::string_view key) const {
        auto value = record.find(key);
        if (!value || value->isNull()) {
            return {};
        }
        if (value->isString()) {
            return std::string(value->string());
        }
        // Some exports write the key as a number.
        if (key == "key_id" && value->isNumber() &&
            value->numberKind() == host::json_number_kind::unsigned_integer) {
            return std::to_string(value->unsignedInteger());
        }
        fail(std::string(key), std::string("expected a string, found ") + value->typeName());
    }

    std::optional<bool> flag(const host::json_value& record, std::string_view key) const {
        auto value = record.find(key);
        if (!value || value->isNull()) {
            return std::nullopt;
        }
        if (!value->isBoolean()) {
            fail(std::string(key),
                 std::string("expected true or false, found ") + value->typeName());
        }
        return value->boolean();
    }

    // The strokes of "drawing"; sets `hasTimes` when any stroke carries times.
    std::shared_ptr<host::ink_document> drawing(const host::json_value& record,
                                                bool& hasTimes) const {
        auto strokes = record.find("drawing");
        if (!strokes) {
            fail("", "no \"drawing\"");
        }
        if (!strokes->isArray()) {
            fail("drawing",
                 std::string("expected a list of strokes, found ") + strokes->typeName());
        }
        auto document = std::make_shared<host::ink_document>();
        document->strokes.reserve(strokes->size());
        for (std::size_t s = 0; s < strokes->size(); ++s) {
            document->strokes.push_back(
                stroke(strokes->element(s), static_cast<std::uint32_t>(s), hasTimes));
        }
        document->canvas = host::canvasAroundInk(document->strokes);
        return document;
    }

private:
    std::shared_ptr<host::ink_stroke> stroke(const host::json_value& value, std::uint32_t index,
                                             bool& hasTimes) const {
        const std::string where = "drawing/" + std::to_string(index);
        if (!value.isArray() || value.size() < 2 || value.size() > 3) {
            fail(where, "expected [xs, ys] or [xs, ys, ts]");
        }
        const host::json_value xs = value.element(0);
        const host::json_value ys = value.element(1);
        const bool timed = value.size() == 3;
        if (!xs.isArray() || !ys.isArray() || (timed && !value.element(2).isArray())) {
            fail(where, "expected lists of numbers");
        }
        if (xs.size() != ys.size() || (timed && value.element(2).size() != xs.size())) {
            fail(where, "xs, ys and ts differ in length");
        }
        auto stroke = std::make_shared<host::ink_stroke>(index);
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

    float coordinate(const host::json_value& value, const std::string& where,
                     std::size_t point) const {
        if (!value.isNumber()) {
            fail(where, "point " + std::to_string(point) + ": expected a number, found " +
                            value.typeName());
        }
        const double number = value.number();
        if (!(std::fabs(number) <= host::maxInkValue)) {
            fail(where, "point " + std::to_string(point) + ": a coordinate beyond " +
                            std::to_string(static_cast<long long>(host::maxInkValue)));
        }
        return static_cast<float>(number);
    }

    std::uint32_t time(const host::json_value& value, const std::string& where,
                       std::size_t point) const {
        if (!value.isNumber() || !(value.number() >= 0.0) || !(value.number() <= 4294967295.0)) {
            fail(where, "point " + std::to_string(point) +
                            ": a time is a number of milliseconds from 0 to 2^32 - 1");
        }
        return static_cast<std::uint32_t>(value.number());
    }

    const std::string& _file;
    std::uint64_t _line;
};

}  // namespace

quickdraw_record parseQuickDrawLine(std::string_view line, const std::string& file,
                                    std::uint64_t lineNumber) {
    host::json_tree tree = [&] {
        try {
            return host::json_tree::parse(line, maxDepth);
        } catch (const host::json_parse_error& error) {
            const std::string column = host::textPosition(line, error.offset());
            throw host::ink_file_error(file,
                                       std::to_string(lineNumber) + column.substr(column.find(':')),
                                       std::string("not a JSON record: ") + error.what());
        }
    }();
    record_reader reader(file, lineNumber);
    const host::json_value record = tree.root();
    if (!record.isObject()) {
        reader.fail("", std::string("expected a record (an object), found ") + record.typeName());
    }
    quickdraw_record result;
    result.word = reader.text(record, "word");
    result.countrycode = reader.text(record, "countrycode");
    result.keyId = reader.text(record, "key_id");
    result.timestamp = reader.text(record, "timestamp");
    result.recognized = reader.flag(record, "recognized");
    result.drawing = reader.drawing(record, result.hasTimes);
    return result;
}

quickdraw_file::quickdraw_file(const std::filesystem::path& path) : _name(path.string()) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        throw host::ink_file_error(
            _name, "",
            std::filesystem::exists(path, error) ? "not a regular file" : "no such file");
    }
    _in.open(path, std::ios::binary);
    if (!_in) {
        throw host::ink_file_error(_name, "", "cannot be opened");
    }
}

std::optional<quickdraw_record> quickdraw_file::next() {
    while (std::getline(_in, _text)) {
        ++_line;
        if (_text.size() > host::maxInkFileBytes) {
            throw host::ink_file_error(_name, std::to_string(_line),
                                       "a line too long for a record");
        }
        if (!_text.empty() && _text.back() == '\r') {
            _text.pop_back();
        }
        if (_text.find_first_not_of(" \t") == std::string::npos) {
            continue;
        }
        return parseQuickDrawLine(_text, _name, _line);
    }
    if (_in.bad()) {
        throw host::ink_file_error(_name, std::to_string(_line + 1), "reading failed");
    }
    return std::nullopt;
}

}  // namespace zarn::ink::python
