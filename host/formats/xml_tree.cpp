/*
 * Builds the node table of an XML text in one forward scan and answers questions about it through
 * small handles. xml_tree::parse checks the size and gives an empty tree to xml_parser, whose
 * run() picks a method by the characters at _p; each method leaves _p just past what it consumed.
 * startTag pushes an element that stays open on _open, endTag pops it, and the loop ends once that
 * stack is empty. Nodes refer to one another by 32-bit index and to text by start and length, so
 * the tables can grow while they are filled. xml_node resolves those indices.
 */
#include "host/formats/xml_tree.h"

#include <limits>
#include <optional>

#include "host/formats/text_encoding.h"

namespace zarn::ink::host {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Characters that end a name: XML's name characters are many, and a reader only compares names,
// so whatever is not markup or white space is taken.
bool endsName(char c) {
    return isSpace(c) || c == '/' || c == '>' || c == '=' || c == '<' || c == '"' || c == '\'';
}

// The character a reference names ("lt", "#60", "#x3C"), or nothing for one it does not know.
std::optional<std::uint32_t> referenced(std::string_view name) {
    if (name == "lt") {
        return '<';
    }
    if (name == "gt") {
        return '>';
    }
    if (name == "amp") {
        return '&';
    }
    if (name == "apos") {
        return '\'';
    }
    if (name == "quot") {
        return '"';
    }
    if (name.size() < 2 || name[0] != '#') {
        return std::nullopt;
    }
    // Only a lower-case x marks a hexadecimal reference; "#X41" is read as decimal and refused at
    // its 'X'.
    const bool hex = name[1] == 'x';
    std::string_view digits = name.substr(hex ? 2 : 1);
    // Eight digits cannot wrap 32 bits in either base: the largest values are FFFFFFFF in
    // hexadecimal and 99999999 in decimal.
    if (digits.empty() || digits.size() > 8) {
        return std::nullopt;
    }
    std::uint32_t code = 0;
    for (char c : digits) {
        std::uint32_t digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<std::uint32_t>(c - '0');
        } else if (hex && c >= 'a' && c <= 'f') {
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        } else if (hex && c >= 'A' && c <= 'F') {
            digit = static_cast<std::uint32_t>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        // For "#x3C" the code goes from 3 to 3 * 16 + 12 = 60, which is '<'.
        code = code * (hex ? 16 : 10) + digit;
    }
    // Zero, values past Unicode's last code point and surrogate halves are not characters XML
    // allows, so decode() keeps such references as written.
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return std::nullopt;
    }
    return code;
}

}  // namespace

// One pass with an explicit stack of open elements; nodes are appended in document order and
// linked to their parent's last child.
class xml_parser {
public:
    xml_parser(std::string_view text, std::uint32_t maxDepth, xml_tree& tree)
        : _text(text), _maxDepth(maxDepth), _tree(tree) {}

    void run() {
        // The byte order mark is stepped over, not cut off, so offsets still count from the start
        // of the text as it was given.
        if (_text.substr(0, 3) == "\xEF\xBB\xBF") {
            _p = 3;
        }
        // One node per 32 bytes is only a guess that saves reallocations; the table grows beyond
        // it when needed.
        _tree._nodes.reserve(_text.size() / 32);
        skipMisc(true);
        if (_p == _text.size() || _text[_p] != '<') {
            fail(_p, _p == _text.size() ? "no element in the text"
                                        : "expected an element, found " + describeByte(_text[_p]));
        }
        _tree._root = static_cast<std::uint32_t>(_tree._nodes.size());
        // A root written as <a/> leaves _open empty, so the loop below does not run at all.
        startTag();
        while (!_open.empty()) {
            // The innermost open element is the one named, at the offset where its tag starts,
            // since the end of the text says little about the place of the fault.
            if (_p == _text.size()) {
                const xml_tree::node_data& open = _tree._nodes[_open.back()];
                fail(open.offset,
                     std::string("<").append(_tree.view(open.name)).append("> is not closed"));
            }
            // The order of the tests matters: "<!--" and "<![CDATA[" also begin with "<!", so they
            // must be tried before it, and a start tag is what remains when no longer prefix fits.
            if (_text[_p] != '<') {
                textRun();
            } else if (startsWith("</")) {
                endTag();
            } else if (startsWith("<!--")) {
                comment();
            } else if (startsWith("<![CDATA[")) {
                cdata();
            } else if (startsWith("<?")) {
                instruction();
            } else if (startsWith("<!")) {
                fail(_p, "a declaration inside an element");
            } else {
                startTag();
            }
        }
        // With false, a DOCTYPE after the root is not skipped and so fails the test below.
        skipMisc(false);
        if (_p != _text.size()) {
            fail(_p, "expected the end of the text after the root element, found " +
                         describeByte(_text[_p]));
        }
    }

private:
    [[noreturn]] void fail(std::size_t at, const std::string& message) const {
        throw xml_parse_error(at, message);
    }

    bool startsWith(std::string_view prefix) const {
        // compare() cuts the range at the end of the text, so a prefix that runs past the end is
        // simply unequal. It needs _p to be at most the text's size.
        return _text.compare(_p, prefix.size(), prefix) == 0;
    }

    void skipSpace() {
        while (_p < _text.size() && isSpace(_text[_p])) {
            ++_p;
        }
    }

    std::size_t find(std::string_view what, std::size_t from, const char* construct) const {
        const std::size_t at = _text.find(what, from);
        if (at == std::string_view::npos) {
            // Callers move _p only after the search succeeds, so the fault points at the start of
            // the unclosed construct.
            fail(_p, std::string(construct) + " is not closed");
        }
        return at;
    }

    // White space, comments and processing instructions around the root; before it also the
    // XML declaration and a DOCTYPE.
    void skipMisc(bool prolog) {
        for (;;) {
            skipSpace();
            if (startsWith("<!--")) {
                comment();
            } else if (startsWith("<?")) {
                instruction();
            } else if (prolog && startsWith("<!DOCTYPE")) {
                doctype();
            } else {
                return;
            }
        }
    }

    // The search starts after the four opening characters, so the dashes of "<!-->" cannot serve
    // as both the opening and the closing.
    void comment() { _p = find("-->", _p + 4, "a comment") + 3; }
    void instruction() { _p = find("?>", _p + 2, "a processing instruction") + 2; }

    void doctype() {
        // An internal subset in brackets may hold '>' in its declarations.
        std::size_t at = _p + 9;
        while (at < _text.size() && _text[at] != '>' && _text[at] != '[') {
            ++at;
        }
        if (at < _text.size() && _text[at] == '[') {
            at = find("]", at, "a DOCTYPE's internal subset");
            while (at < _text.size() && _text[at] != '>') {
                ++at;
            }
        }
        if (at >= _text.size()) {
            fail(_p, "a DOCTYPE is not closed");
        }
        _p = at + 1;
    }

    std::uint32_t addNode(bool element, std::size_t offset) {
        // The largest 32-bit value is xml_tree::none, the mark of an absent link, so no node may
        // get it as its index; xml_node::key() also adds 1 to the index and must not wrap.
        if (_tree._nodes.size() >= std::numeric_limits<std::uint32_t>::max() - 1) {
            fail(offset, "more nodes than 2^32 - 2");
        }
        const auto index = static_cast<std::uint32_t>(_tree._nodes.size());
        xml_tree::node_data node;
        node.element = element;
        node.offset = static_cast<std::uint32_t>(offset);
        if (!_open.empty()) {
            // This reference holds only until the push_back below, which may move the nodes, so
            // the parent's links are completed first.
            xml_tree::node_data& parent = _tree._nodes[_open.back()];
            node.parent = _open.back();
            if (parent.lastChild == xml_tree::none) {
                parent.firstChild = index;
            } else {
                // Keeping lastChild makes each append constant in time, without a walk along the
                // siblings.
                _tree._nodes[parent.lastChild].nextSibling = index;
            }
            parent.lastChild = index;
        }
        _tree._nodes.push_back(node);
        return index;
    }

    xml_tree::piece sourcePiece(std::size_t start, std::size_t end) const {
        // The casts lose nothing, because parse() refuses texts whose offsets would not fit in 32
        // bits.
        return {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end - start), false};
    }

    // Returns where the name starts and leaves _p at its end, so callers take the range between
    // the two. An empty name is a fault, worded with `what`.
    std::size_t readName(const char* what) {
        const std::size_t start = _p;
        while (_p < _text.size() && !endsName(_text[_p])) {
            ++_p;
        }
        if (_p == start) {
            if (_p == _text.size()) {
                fail(_p, std::string("the text ends where ") + what + " was expected");
            }
            fail(_p, std::string("expected ") + what + ", found " + describeByte(_text[_p]));
        }
        return start;
    }

    // Text with references replaced, and in attributes white space made spaces; a view into the
    // source when nothing changes.
    xml_tree::piece decode(std::size_t start, std::size_t end, bool attribute) {
        bool plain = true;
        for (std::size_t i = start; i < end && plain; ++i) {
            const char c = _text[i];
            plain = c != '&' && !(attribute && (c == '\t' || c == '\n' || c == '\r'));
        }
        if (plain) {
            return sourcePiece(start, end);
        }
        // Decoded pieces share one buffer and are kept as offsets, so they stay right when the
        // buffer reallocates.
        std::string& out = _tree._decoded;
        const std::size_t first = out.size();
        for (std::size_t i = start; i < end; ++i) {
            const char c = _text[i];
            if (c == '&') {
                const std::size_t semicolon = _text.find(';', i);
                // The longest reference accepted, "#x" with eight digits, has its semicolon 11
                // bytes after the '&', so a limit of 12 covers every known one and leaves a
                // distant semicolon alone.
                if (semicolon != std::string_view::npos && semicolon < end && semicolon - i <= 12) {
                    if (auto code = referenced(_text.substr(i + 1, semicolon - i - 1))) {
                        // A referenced character skips the white-space replacement below: "&#10;"
                        // in an attribute stays a line feed, while a raw line feed becomes a
                        // space.
                        appendUtf8(out, *code);
                        // The loop's own increment then steps past the semicolon.
                        i = semicolon;
                        continue;
                    }
                }
                out += c;  // an entity of a DTD, or a stray '&': kept as written
            } else if (attribute && (c == '\t' || c == '\n' || c == '\r')) {
                out += ' ';
            } else {
                out += c;
            }
        }
        if (out.size() >= std::numeric_limits<std::uint32_t>::max()) {
            fail(start, "more decoded text than 2^32 - 1 bytes");
        }
        return {static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(out.size() - first),
                true};
    }

    void startTag() {
        const std::size_t start = _p;
        ++_p;  // '<'
        const std::size_t nameStart = readName("an element's name");
        // _open holds the elements around this one, so with a limit of 2 the third level is
        // refused, even when it is written as <c/>.
        if (_open.size() >= _maxDepth) {
            fail(start, "elements nested deeper than " + std::to_string(_maxDepth) + " levels");
        }
        const std::uint32_t index = addNode(true, start);
        _tree._nodes[index].name = sourcePiece(nameStart, _p);
        // An element's attributes lie in one run from here, because no other element's attributes
        // are read before this tag ends; a start and a count are enough to find them.
        _tree._nodes[index].firstAttribute = static_cast<std::uint32_t>(_tree._attributes.size());
        for (;;) {
            const std::size_t beforeSpace = _p;
            skipSpace();
            if (_p == _text.size()) {
                fail(start, std::string("<")
                                .append(_text.substr(nameStart, _p - nameStart))
                                .append("> is not closed"));
            }
            if (_text[_p] == '>') {
                ++_p;
                // Only a tag ended by '>' is pushed. After "/>" the stack is unchanged, so the
                // next node becomes a sibling and not a child.
                _open.push_back(index);
                return;
            }
            if (startsWith("/>")) {
                _p += 2;
                return;
            }
            // Without white space between them, attributes such as a="1"b="2" are refused at the
            // b.
            if (_p == beforeSpace) {
                fail(_p, "expected white space, '>' or '/>' in a tag, found " +
                             describeByte(_text[_p]));
            }
            attribute(index);
        }
    }

    void attribute(std::uint32_t element) {
        const std::size_t nameStart = readName("an attribute's name");
        const std::size_t nameEnd = _p;
        skipSpace();
        if (_p == _text.size() || _text[_p] != '=') {
            fail(_p, "expected '=' after the attribute " +
                         std::string(_text.substr(nameStart, nameEnd - nameStart)));
        }
        ++_p;
        skipSpace();
        if (_p == _text.size() || (_text[_p] != '"' && _text[_p] != '\'')) {
            fail(_p, "expected a quoted value for the attribute " +
                         std::string(_text.substr(nameStart, nameEnd - nameStart)));
        }
        const char quote = _text[_p++];
        const std::size_t valueStart = _p;
        // The value ends at the same kind of quote that opened it, so the other kind may stand
        // inside.
        const std::size_t valueEnd = _text.find(quote, _p);
        if (valueEnd == std::string_view::npos) {
            fail(valueStart - 1, "an attribute's value is not closed");
        }
        const std::size_t less = _text.find('<', valueStart);
        // When no '<' follows, find() gives npos, which is larger than valueEnd, so the test
        // passes over it.
        if (less < valueEnd) {
            fail(less, "'<' inside an attribute's value");
        }
        _p = valueEnd + 1;
        _tree._attributes.push_back(
            {sourcePiece(nameStart, nameEnd), decode(valueStart, valueEnd, true)});
        ++_tree._nodes[element].attributeCount;
    }

    void endTag() {
        const std::size_t start = _p;
        _p += 2;
        const std::size_t nameStart = readName("an element's name");
        const std::string_view name = _text.substr(nameStart, _p - nameStart);
        skipSpace();
        if (_p == _text.size() || _text[_p] != '>') {
            fail(_p, "expected '>' to end </" + std::string(name));
        }
        ++_p;
        // run() calls this only while _open is not empty, so back() has an element to give.
        const std::string_view open = _tree.view(_tree._nodes[_open.back()].name);
        // Names are compared as written, with their prefix and case, so </B> does not close <b>.
        if (name != open) {
            fail(start,
                 "</" + std::string(name) + "> where </" + std::string(open) + "> was expected");
        }
        _open.pop_back();
    }

    // A comment, an instruction or a child element ends a run, so "a<!-- -->b" gives two text
    // nodes, which childText() joins again.
    void textRun() {
        const std::size_t start = _p;
        std::size_t end = _text.find('<', _p);
        end = end == std::string_view::npos ? _text.size() : end;
        _p = end;
        bool blank = true;
        // Blankness is judged before decoding: a run holding only "&#32;" is kept as a node whose
        // text is one space.
        for (std::size_t i = start; i < end && blank; ++i) {
            blank = isSpace(_text[i]);
        }
        if (!blank) {
            const std::uint32_t index = addNode(false, start);
            _tree._nodes[index].value = decode(start, end, false);
        }
    }

    void cdata() {
        const std::size_t start = _p;
        const std::size_t end = find("]]>", _p + 9, "a CDATA section");
        // Unlike textRun(), this adds a node even for an empty or blank section, and its content
        // is taken verbatim, so "&lt;" inside stays four characters.
        const std::uint32_t index = addNode(false, start);
        _tree._nodes[index].value = sourcePiece(start + 9, end);
        _p = end + 3;
    }

    std::string_view _text;
    std::size_t _p = 0;
    std::uint32_t _maxDepth;
    xml_tree& _tree;
    // Indices of the elements whose end tags are still to come, outermost first.
    std::vector<std::uint32_t> _open;
};

xml_tree xml_tree::parse(std::string_view text, std::uint32_t maxDepth) {
    if (text.size() >= std::numeric_limits<std::uint32_t>::max()) {
        throw xml_parse_error(0, "a text of " + std::to_string(text.size()) +
                                     " bytes is larger than the 4294967294 bytes accepted");
    }
    xml_tree tree;
    // The text must be set before the parser runs, since endTag() and the fault messages read
    // names through view().
    tree._text = text;
    xml_parser(text, maxDepth, tree).run();
    // The parser stores indices and no handles, so the tree can be returned by move. Handles taken
    // with root() point at the tree object itself and do not follow a later move of it.
    return tree;
}

bool xml_node::isElement() const {
    // The null test here and in isText() is what lets the queries built on them answer empty for
    // an empty node.
    return _tree != nullptr && _tree->_nodes[_index].element;
}

bool xml_node::isText() const {
    return _tree != nullptr && !_tree->_nodes[_index].element;
}

std::string_view xml_node::name() const {
    return isElement() ? _tree->view(_tree->_nodes[_index].name) : std::string_view();
}

std::string_view xml_node::localName() const {
    const std::string_view full = name();
    const auto colon = full.rfind(':');
    return colon == std::string_view::npos ? full : full.substr(colon + 1);
}

std::string_view xml_node::text() const {
    return isText() ? _tree->view(_tree->_nodes[_index].value) : std::string_view();
}

// Only direct text children count: for <p>a<b>c</b>d</p> the result is "ad".
std::string xml_node::childText() const {
    std::string joined;
    for (xml_node child : children()) {
        if (child.isText()) {
            joined += child.text();
        }
    }
    return joined;
}

// An attribute written with an empty value answers the same as an absent one; hasAttribute() tells
// them apart. If a name occurs twice, the first value is returned.
std::string_view xml_node::attribute(std::string_view attributeName) const {
    if (!isElement()) {
        return {};
    }
    const xml_tree::node_data& node = _tree->_nodes[_index];
    for (std::uint32_t i = 0; i < node.attributeCount; ++i) {
        const xml_tree::attribute_data& a = _tree->_attributes[node.firstAttribute + i];
        if (_tree->view(a.name) == attributeName) {
            return _tree->view(a.value);
        }
    }
    return {};
}

bool xml_node::hasAttribute(std::string_view attributeName) const {
    if (!isElement()) {
        return false;
    }
    const xml_tree::node_data& node = _tree->_nodes[_index];
    for (std::uint32_t i = 0; i < node.attributeCount; ++i) {
        if (_tree->view(_tree->_attributes[node.firstAttribute + i].name) == attributeName) {
            return true;
        }
    }
    return false;
}

std::size_t xml_node::offset() const {
    return _tree != nullptr ? _tree->_nodes[_index].offset : 0;
}

xml_node xml_node::parent() const {
    if (_tree == nullptr || _tree->_nodes[_index].parent == xml_tree::none) {
        return {};
    }
    return {_tree, _tree->_nodes[_index].parent};
}

xml_node xml_node::firstChild() const {
    if (_tree == nullptr || _tree->_nodes[_index].firstChild == xml_tree::none) {
        return {};
    }
    return {_tree, _tree->_nodes[_index].firstChild};
}

xml_node xml_node::nextSibling() const {
    if (_tree == nullptr || _tree->_nodes[_index].nextSibling == xml_tree::none) {
        return {};
    }
    return {_tree, _tree->_nodes[_index].nextSibling};
}

xml_node::child_range xml_node::children() const {
    // For a node without children this holds an empty handle, which equals end(), so a loop runs
    // no times. nextSibling() of the last child gives the same empty handle and ends the walk.
    return {firstChild()};
}

}  // namespace zarn::ink::host
