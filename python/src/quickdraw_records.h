#pragma once

// Quick, Draw! records of a file, one at a time, read by the host kit's reader
// (host/formats/quickdraw_reader.h): ndjson line after line, so that a file of any size streams,
// or a JSON array of records (read whole, within the host kit's file size limit).

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "host/formats/json_tree.h"
#include "host/formats/quickdraw_reader.h"

namespace zarn::ink::python {

// A record with its drawing shared, so that Python objects and batches can hold it.
struct quickdraw_record {
    std::string word;
    std::string countrycode;
    std::string keyId;
    std::string timestamp;
    std::optional<bool> recognized;
    bool hasTimes = false;  // the raw form: every point's aux1 holds its time in milliseconds
    std::shared_ptr<const host::ink_document> drawing;
};

class quickdraw_file {
public:
    // Throws host::ink_file_error when the file cannot be opened or is not a regular file, and
    // for an array, when it is too large or not JSON.
    explicit quickdraw_file(const std::filesystem::path& path);
    // The next record, or nothing at the end. Throws host::ink_file_error for a record that
    // cannot be read (naming its line, or its place in an array) or when reading fails; the
    // next call goes on with the record after it.
    std::optional<quickdraw_record> next();
    // The last line read (ndjson), or the number of records taken (an array).
    std::uint64_t lineNumber() const { return _line; }

private:
    std::string _name;
    std::ifstream _in;
    std::string _text;
    std::uint64_t _line = 0;
    // An array file: its text (kept in _text) parsed, and the next element.
    std::optional<host::json_tree> _array;
    std::size_t _element = 0;
};

}  // namespace zarn::ink::python
