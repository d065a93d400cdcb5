#pragma once

// What the XML readers share: the parse with its fault named as the readers name theirs, and
// line numbers of nodes for messages.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "host/formats/xml_tree.h"

namespace zarn::ink::host {

// Elements nested deeper than this are refused; the readers walk without recursion, and no ink
// format nests anywhere near it.
constexpr std::uint32_t maxXmlDepth = 1024;

// The text as an XML tree. Throws ink_file_error naming `name` and "LINE:COLUMN" with "not valid
// XML: ..." when it is not well formed.
xml_tree parseInkXml(std::string_view text, const std::string& name);

// Line numbers of byte offsets in a text, counted from the nearest of checkpoints a kilobyte
// apart, so that a file with many messages is not counted through once for each.
class text_lines {
public:
    explicit text_lines(std::string_view text) : _text(text) {}
    // The line (from 1) of the byte at `offset` (clamped to the text).
    std::size_t lineOf(std::size_t offset);
    std::string lineOf(const xml_node& node) { return std::to_string(lineOf(node.offset())); }

private:
    static constexpr std::size_t checkpointBytes = 1024;
    std::string_view _text;
    std::vector<std::size_t> _linesBefore;  // line breaks before byte k * checkpointBytes
};

}  // namespace zarn::ink::host
