/*
 * Chooses the reader for an XML text by its first element name, found with a forward scan for
 * delimiters that steps over what may precede the root. The chosen reader then gets the whole
 * text, not just the part from the root on.
 */
#include "host/xml_ink.h"

#include "host/iam_reader.h"
#include "host/inkml_reader.h"

namespace zarn::ink::host {

std::string_view xmlRootName(std::string_view text) {
    std::size_t i = 0;
    for (;;) {
        i = text.find('<', i);
        // The second test keeps rest[1] below in range when '<' is the last character.
        if (i == std::string_view::npos || i + 1 >= text.size()) {
            return {};
        }
        std::string_view rest = text.substr(i);
        std::size_t end = std::string_view::npos;
        if (rest.substr(0, 4) == "<!--") {
            end = text.find("-->", i + 4);
            end = end == std::string_view::npos ? end : end + 3;
        } else if (rest[1] == '?') {
            end = text.find("?>", i + 2);
            end = end == std::string_view::npos ? end : end + 2;
        } else if (rest[1] == '!') {
            // A DOCTYPE; an internal subset in brackets may hold '>'.
            std::size_t bracket = text.find('[', i);
            std::size_t close = text.find('>', i);
            // A bracket past the first '>' belongs to later content and is ignored. One before it
            // means that this '>' may lie inside the subset, so the search restarts from ']'.
            if (bracket != std::string_view::npos && bracket < close) {
                close = text.find("]", bracket);
                close = close == std::string_view::npos ? close : text.find('>', close);
            }
            end = close == std::string_view::npos ? close : close + 1;
        } else {
            std::size_t length = 1;
            while (length < rest.size() && rest[length] != ' ' && rest[length] != '>' &&
                   rest[length] != '/' && rest[length] != '\t' && rest[length] != '\r' &&
                   rest[length] != '\n') {
                ++length;
            }
            // The view points into `text` and is valid only as long as those characters are.
            return rest.substr(1, length - 1);
        }
        if (end == std::string_view::npos) {
            return {};
        }
        i = end;
    }
}

ink_document parseXmlInk(std::string_view text, const std::string& name) {
    // An empty name, as from text without an element, goes to the InkML reader too.
    if (xmlRootName(text) == "WhiteboardCaptureSession") {
        return parseIamInk(text, name);
    }
    return parseInkml(text, name);
}

}  // namespace zarn::ink::host
