/*
 * Reads drawing records from a file one at a time, whether it holds one JSON record per line or a
 * single JSON array. The constructor picks the layout from the first character that is not white
 * space; an array is parsed whole at once, while lines are read and parsed as next asks for them.
 * next returns nullopt at the end.
 */
#include "python/src/quickdraw_records.h"

#include <system_error>

namespace zarn::ink::python {

namespace {

// A record of an array nests four deep below the array; a little more is tolerated.
constexpr std::uint32_t maxArrayDepth = 9;

// Moves the fields over and puts the drawing behind a shared pointer to const, so that copies of
// the record share one document.
quickdraw_record shared(host::quickdraw_record&& record) {
    quickdraw_record result;
    result.word = std::move(record.word);
    result.countrycode = std::move(record.countrycode);
    result.keyId = std::move(record.keyId);
    result.timestamp = std::move(record.timestamp);
    result.recognized = record.recognized;
    result.hasTimes = record.hasTimes;
    result.drawing = std::make_shared<const host::ink_document>(std::move(record.drawing));
    return result;
}

bool blank(const std::string& line) {
    return line.find_first_not_of(" \t\r") == std::string::npos;
}

}  // namespace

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
    // ndjson starts with a record ('{'); a JSON array of records with '['.
    char first = 0;
    while (_in.get(first) && (first == ' ' || first == '\t' || first == '\r' || first == '\n')) {
    }
    if (_in && first == '[') {
        _in.close();
        _text = host::readInkFileText(path);
        try {
            _array.emplace(host::json_tree::parse(_text, maxArrayDepth));
        } catch (const host::json_parse_error& fault) {
            throw host::ink_file_error(_name, host::textPosition(_text, fault.offset()),
                                       std::string("not JSON: ") + fault.what());
        }
        if (!_array->root().isArray()) {
            throw host::ink_file_error(_name, "", "not a JSON array of records");
        }
        return;
    }
    // Reading to the end of an empty or all-blank file leaves the stream failed, and seekg would
    // then do nothing; clear has to come first.
    _in.clear();
    _in.seekg(0);
}

std::optional<quickdraw_record> quickdraw_file::next() {
    if (_array) {
        const host::json_value records = _array->root();
        if (_element >= records.size()) {
            return std::nullopt;
        }
        // Advanced before the record is read, so after a fault the next call goes on with the
        // following element. The first element has place "/0" but _line 1.
        const std::size_t at = _element++;
        _line = _element;
        std::string place = "/";  // appended: a literal + std::string trips GCC 12's -Wrestrict
        place += std::to_string(at);
        return shared(host::readQuickDrawRecord(records.element(at), _name, place));
    }
    while (std::getline(_in, _text)) {
        // Blank lines count too, so that messages give the file's real line numbers.
        ++_line;
        if (_text.size() > host::maxInkFileBytes) {
            throw host::ink_file_error(_name, std::to_string(_line),
                                       "a line too long for a record");
        }
        if (blank(_text)) {
            continue;
        }
        return shared(host::parseQuickDrawLine(_text, _name, _line));
    }
    // getline stops alike at the end and on a read error; only bad() tells them apart. The failed
    // line was not counted, hence + 1.
    if (_in.bad()) {
        throw host::ink_file_error(_name, std::to_string(_line + 1), "reading failed");
    }
    return std::nullopt;
}

}  // namespace zarn::ink::python
