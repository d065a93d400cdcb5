#pragma once

// The one place that picks the reader of an ink file. Every host reads through it: inkr, the
// pad, the web package (compiled to WebAssembly) and the Python module.
//
// 1. Give it the file's bytes and its name (for messages): readInk(bytes, name) for one document,
//    or readInkParts(bytes, name) for a file of several drawings (the records of a Quick, Draw!
//    file, the pages of a Xournal++ file), each a document of its own. readInkFile and
//    readInkFileParts read the file first (at most maxInkFileBytes).
// 2. The format is told by the bytes, never by the name alone: a gzip container is opened (its
//    decompressed size is held to maxInkFileBytes too, so a small file cannot unpack into an
//    unbounded one), UTF-16 text is turned into UTF-8, XML goes to the reader its root element
//    names, JSON to the reader whose keys it has, JSON objects one a line to the Quick, Draw!
//    reader. A file of a format that holds no ink is refused with a message naming that format
//    ("a PNG image, not ink").
// 3. Each document holds the strokes, the canvas and the reader's warnings and notes
//    (host/ink_document.h).
//
// Errors: every fault of the file is an ink_file_error whose what() is "FILE:PLACE: MESSAGE"
// (the line, or a JSON pointer, where known). A file of several parts whose parts fail one by
// one (a line of an ndjson file that is not JSON) is read all the same: readInkParts lists those
// faults in ink_file::faults and reads the rest; it throws only when nothing could be read.
// Nothing here keeps state between calls; calls on different threads are independent.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/ink_document.h"

namespace zarn::ink::host {

// How a file's drawings are divided: not at all, into records (Quick, Draw!) or into pages
// (Xournal++, Xournal).
enum class part_kind { whole, record, page };

// Parts numbered from 1, as a user counts them; `last` at least `first`.
struct part_range {
    std::uint32_t first = 1;
    std::uint32_t last = 1;
};

struct read_options {
    // Which records or pages to read; none: all. A range beyond the file's parts is a fault
    // naming how many there are. Ignored for a file that is not divided.
    std::optional<part_range> parts;
};

// One of the file's drawings.
struct ink_part {
    std::uint32_t number = 1;  // its place in the file, from 1
    // What names it: a Quick, Draw! record's key_id, or "page N"; empty for an undivided file.
    std::string label;
    ink_document document;
};

struct ink_file {
    std::string format;  // the reader's name in the registry (ink_format::name)
    part_kind kind = part_kind::whole;
    std::uint32_t partCount = 1;  // parts in the file, read or not
    std::vector<ink_part> parts;  // those read, in file order
    // Parts that could not be read, each naming the file and the part's line.
    std::vector<ink_file_error> faults;
};

// A reader of the registry, as the tools list it.
struct ink_format {
    std::string_view name;                     // "inkml", "quickdraw", ...
    std::string_view title;                    // "InkML", "Quick, Draw! drawings", ...
    std::vector<std::string_view> extensions;  // lower case, with the dot
    part_kind kind = part_kind::whole;
};

// "record", "page" ("part" for whole): how a message names a part of this kind.
const char* partNoun(part_kind kind);

// Every format read, in the order their sniffs are tried.
const std::vector<ink_format>& inkFormats();

// The titles of inkFormats(), joined by "; ", for a tool's help ("InkML; ink JSON; ...").
std::string inkFormatTitles();

// The file's drawings as described at the top. Throws ink_file_error naming `name`.
ink_file readInkParts(std::string_view bytes, const std::string& name,
                      const read_options& options = {});

// One document: the file's only drawing, or the first part read of a divided file (a warning in
// the document then names how many parts there are). A part's fault is thrown when no part could
// be read, and is a warning otherwise.
ink_document readInk(std::string_view bytes, const std::string& name,
                     const read_options& options = {});

// How the file whose first bytes these are is likely divided: records for Quick, Draw! data
// (ndjson, or JSON naming a "drawing"), pages for what may be a Xournal++ document (gzip, zip,
// XML whose root is <xournal>) or a tldraw file, whole for the rest. A hint for a tool that reads
// divided files ahead of the others; the reader decides (ink_file::kind).
part_kind likelyPartKind(std::string_view firstBytes);

// readInkFileText (host/ink_document.h), then readInkParts or readInk with the path as the name.
ink_file readInkFileParts(const std::filesystem::path& path, const read_options& options = {});
ink_document readInkFile(const std::filesystem::path& path, const read_options& options = {});

}  // namespace zarn::ink::host
