#pragma once

// XML parsed in one pass into a compact tree, for the ink readers (InkML, IAM whiteboard
// sessions, Xournal++). It needs no library, so that every build, the WebAssembly module's
// included, reads XML with the same code.
//
// 1. Parse: xml_tree tree = xml_tree::parse(text, maxDepth);
// 2. Walk from tree.root(), the document's element: each xml_node is an element (name,
//    attributes, children) or text (character data and CDATA sections).
//
// What is read: elements and their attributes, text, CDATA sections, the character references
// (&#10; &#x41;) and the five predefined entities (&lt; &gt; &amp; &apos; &quot;); a reference
// to any other entity is kept as written. Passed over: the XML declaration, processing
// instructions, comments and a DOCTYPE (the entities its internal subset declares are not
// used), and text of white space only. Names are kept as written, a namespace prefix included
// (localName() drops it); the declared encoding is not used: the text is taken as UTF-8 (the
// registry turns UTF-16 into UTF-8 first) and other bytes pass through as they are. In
// attribute values, tabs, carriage returns and line feeds become spaces, as XML says.
//
// Checked: start and end tags match, one element at the top with nothing but white space,
// comments and processing instructions around it, attributes well formed (a name, '=', a quoted
// value without '<'), and nesting at most maxDepth deep. Parsing takes no recursion and time
// linear in the text. Text and names without references are views into the text, which must
// outlive the tree; decoded ones live in the tree.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zarn::ink::host {

class xml_parse_error : public std::runtime_error {
public:
    // `offset` is the byte at which the text stops being well-formed XML (or where the element
    // that is not closed starts).
    xml_parse_error(std::size_t offset, const std::string& message)
        : std::runtime_error(message), _offset(offset) {}
    std::size_t offset() const { return _offset; }

private:
    std::size_t _offset;
};

class xml_tree;

// A view of one node of an xml_tree; valid while the tree (and its text) lives. A node made
// empty (xml_node{}, or firstChild() of a node without children) is false, and every query of it
// answers empty.
class xml_node {
public:
    class iterator;
    struct child_range;

    xml_node() = default;
    explicit operator bool() const { return _tree != nullptr; }
    bool operator==(const xml_node& other) const = default;

    bool isElement() const;
    bool isText() const;  // character data or a CDATA section

    std::string_view name() const;       // an element's name as written ("inkml:trace")
    std::string_view localName() const;  // without a namespace prefix ("trace")
    std::string_view text() const;       // a text node's text
    // The texts of an element's text children joined, in order.
    std::string childText() const;

    // The value of the attribute of that name (as written, with its prefix), "" when absent.
    std::string_view attribute(std::string_view name) const;
    bool hasAttribute(std::string_view name) const;

    std::size_t offset() const;  // the byte where the node starts in the text
    // A number that tells the nodes of one tree apart, for keys of maps; 0 for an empty node.
    std::uint32_t key() const { return _tree != nullptr ? _index + 1 : 0; }

    xml_node parent() const;
    xml_node firstChild() const;
    xml_node nextSibling() const;
    child_range children() const;

private:
    friend class xml_tree;
    friend class xml_parser;
    xml_node(const xml_tree* tree, std::uint32_t index) : _tree(tree), _index(index) {}
    const xml_tree* _tree = nullptr;
    std::uint32_t _index = 0;
};

class xml_node::iterator {
public:
    explicit iterator(xml_node node) : _node(node) {}
    xml_node operator*() const { return _node; }
    iterator& operator++() {
        _node = _node.nextSibling();
        return *this;
    }
    bool operator!=(const iterator& other) const { return !(_node == other._node); }

private:
    xml_node _node;
};

struct xml_node::child_range {
    xml_node first;
    iterator begin() const { return iterator(first); }
    iterator end() const { return iterator(xml_node{}); }
};

class xml_tree {
public:
    // Throws xml_parse_error for text that is not well-formed XML as described at the top, for
    // an element inside more than `maxDepth` others, and for text of 2^32 bytes or more.
    static xml_tree parse(std::string_view text, std::uint32_t maxDepth);

    xml_node root() const { return {this, _root}; }

    xml_tree(xml_tree&&) = default;
    xml_tree& operator=(xml_tree&&) = default;

private:
    friend class xml_node;
    friend class xml_parser;
    xml_tree() = default;

    static constexpr std::uint32_t none = 0xFFFFFFFFu;

    // A piece of text: in the source, or in the tree's buffer of decoded text.
    struct piece {
        std::uint32_t start = 0;
        std::uint32_t length = 0;
        bool decoded = false;
    };
    struct attribute_data {
        piece name;
        piece value;
    };
    struct node_data {
        piece name;   // elements
        piece value;  // text
        std::uint32_t offset = 0;
        std::uint32_t parent = none;
        std::uint32_t firstChild = none;
        std::uint32_t lastChild = none;
        std::uint32_t nextSibling = none;
        std::uint32_t firstAttribute = 0;
        std::uint32_t attributeCount = 0;
        bool element = true;
    };

    std::string_view view(const piece& p) const {
        return (p.decoded ? std::string_view(_decoded) : _text).substr(p.start, p.length);
    }

    std::string_view _text;
    std::string _decoded;
    std::vector<node_data> _nodes;
    std::vector<attribute_data> _attributes;
    std::uint32_t _root = 0;
};

}  // namespace zarn::ink::host
