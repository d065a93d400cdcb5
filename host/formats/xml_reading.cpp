/*
 * Turns a parser fault's byte offset into the place and wording that readers report, and answers
 * line queries from checkpoints built on the first query.
 */
#include "host/formats/xml_reading.h"

#include <algorithm>

#include "host/ink_document.h"

namespace zarn::ink::host {

xml_tree parseInkXml(std::string_view text, const std::string& name) {
    try {
        return xml_tree::parse(text, maxXmlDepth);
    } catch (const xml_parse_error& error) {
        throw ink_file_error(name, textPosition(text, error.offset()),
                             std::string("not valid XML: ") + error.what());
    }
}

std::size_t text_lines::lineOf(std::size_t offset) {
    offset = std::min(offset, _text.size());
    if (_linesBefore.empty()) {
        std::size_t lines = 0;
        // The bound is inclusive, so a text of exactly 1024 bytes gets checkpoints 0 and 1, and an
        // offset equal to the text's size still finds its entry.
        for (std::size_t start = 0; start <= _text.size(); start += checkpointBytes) {
            _linesBefore.push_back(lines);
            const std::size_t end = std::min(start + checkpointBytes, _text.size());
            lines += static_cast<std::size_t>(
                std::count(_text.begin() + static_cast<std::ptrdiff_t>(start),
                           _text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
        }
    }
    // Offset 2500 falls to checkpoint 2, which starts at byte 2048, so only the line breaks in
    // bytes 2048 to 2499 are counted below.
    const std::size_t checkpoint = offset / checkpointBytes;
    const std::size_t start = checkpoint * checkpointBytes;
    return 1 + _linesBefore[checkpoint] +
           static_cast<std::size_t>(std::count(_text.begin() + static_cast<std::ptrdiff_t>(start),
                                               _text.begin() + static_cast<std::ptrdiff_t>(offset),
                                               '\n'));
}

}  // namespace zarn::ink::host
