#pragma once

// A JSON text parsed in one pass into a compact tree of values, for the host kit's readers.
//
// 1. Parse: json_tree tree = json_tree::parse(text, maxDepth);
// 2. Walk from tree.root(): each json_value tells its type, and gives its number, string,
//    elements (arrays) or members (objects, in file order; find() takes the last of duplicate
//    keys, as most JSON readers do).
//
// The cost is linear in the text: every value is one 16-byte node, written once while its
// container is open and moved once into place when the container closes, so the elements and
// members of a container lie side by side and are reached by index. Strings without escapes are
// views into the text, which must outlive the tree; strings with escapes are decoded into the
// tree's own buffer. The grammar is strict JSON (RFC 8259): no comments, no trailing commas, no
// NaN or Infinity, strings in valid UTF-8 with control characters escaped; a UTF-8 byte order
// mark before the value is skipped.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zarn::ink::host {

enum class json_type : std::uint8_t { null, boolean, number, string, array, object };

// How a number was written: a whole number without sign (kept exactly up to 2^64 - 1), a negative
// whole number (down to -2^63), or anything else (a fraction, an exponent, or a whole number too
// large for the above), kept as the nearest double.
enum class json_number_kind : std::uint8_t { unsigned_integer, negative_integer, floating };

class json_parse_error : public std::runtime_error {
public:
    enum class kind {
        syntax,           // offset is the byte where the text stops being JSON
        too_deep,         // a value nested deeper than the limit; offset is where it starts
        number_overflow,  // a number beyond the range of a double; offset is where it starts
        too_large,        // a text of 2^32 bytes or more; offset 0
    };
    json_parse_error(kind what, std::size_t offset, const std::string& message)
        : std::runtime_error(message), _kind(what), _offset(offset) {}
    kind what_kind() const { return _kind; }
    std::size_t offset() const { return _offset; }

private:
    kind _kind;
    std::size_t _offset;
};

class json_tree;

// A view of one value of a json_tree; valid while the tree (and the text it was parsed from)
// lives. Asking a value for what its type does not have (number() of a string, element() beyond
// size()) throws std::logic_error: readers check the type first.
class json_value {
public:
    struct member;

    json_type type() const;
    bool isNull() const { return type() == json_type::null; }
    bool isBoolean() const { return type() == json_type::boolean; }
    bool isNumber() const { return type() == json_type::number; }
    bool isString() const { return type() == json_type::string; }
    bool isArray() const { return type() == json_type::array; }
    bool isObject() const { return type() == json_type::object; }
    // "null", "a boolean", "a number", "a string", "an array", "an object": for messages.
    const char* typeName() const;

    bool boolean() const;
    json_number_kind numberKind() const;
    double number() const;                  // any number, as the nearest double
    std::uint64_t unsignedInteger() const;  // numberKind() unsigned_integer only
    std::string_view string() const;

    // Elements of an array, members of an object.
    std::size_t size() const;
    json_value element(std::size_t index) const;
    member memberAt(std::size_t index) const;
    // The value of the last member named `key`, if any.
    std::optional<json_value> find(std::string_view key) const;

private:
    friend class json_tree;
    json_value(const json_tree* tree, std::uint32_t node) : _tree(tree), _node(node) {}
    const struct json_node& node() const;
    [[noreturn]] static void throwNotA(const char* what);
    const json_tree* _tree;
    std::uint32_t _node;
};

struct json_value::member {
    std::string_view key;
    json_value value;
};

// One node: the value's type, and a number, a string's place, or a container's children.
struct json_node {
    json_type type = json_type::null;
    json_number_kind kind = json_number_kind::floating;
    bool decoded = false;     // a string in the tree's buffer, not in the text
    bool flag = false;        // a boolean's value
    std::uint32_t count = 0;  // children (elements; two per member: key, value) or string bytes
    union {
        double real;
        std::uint64_t whole;
        std::int64_t negative;
        std::uint64_t first;  // the first child's node index, or a string's byte offset
    };
    json_node() : whole(0) {}
};
static_assert(sizeof(json_node) == 16, "one node per value, kept small");

class json_tree {
public:
    // Throws json_parse_error. A value inside more than `maxDepth` arrays and objects is refused
    // (too_deep), so a scalar may sit at most `maxDepth` containers deep.
    static json_tree parse(std::string_view text, std::uint32_t maxDepth);

    json_value root() const { return {this, _root}; }

private:
    friend class json_value;
    friend class json_parser;
    std::string_view _text;
    std::vector<json_node> _nodes;
    std::string _strings;
    std::uint32_t _root = 0;
};

// The accessors that readers call once per value are inline: a point is three of them.
inline const json_node& json_value::node() const {
    return _tree->_nodes[_node];
}
inline json_type json_value::type() const {
    return node().type;
}

inline double json_value::number() const {
    const json_node& n = node();
    if (n.type != json_type::number) {
        throwNotA("a number");
    }
    switch (n.kind) {
        case json_number_kind::unsigned_integer:
            return static_cast<double>(n.whole);
        case json_number_kind::negative_integer:
            return static_cast<double>(n.negative);
        case json_number_kind::floating:
            break;
    }
    return n.real;
}

inline std::size_t json_value::size() const {
    const json_node& n = node();
    if (n.type == json_type::array) {
        return n.count;
    }
    if (n.type != json_type::object) {
        throwNotA("an array or an object");
    }
    return n.count / 2;
}

inline json_value json_value::element(std::size_t index) const {
    const json_node& n = node();
    if (n.type != json_type::array || index >= n.count) {
        throwNotA("an array with that element");
    }
    return {_tree, static_cast<std::uint32_t>(n.first + index)};
}

}  // namespace zarn::ink::host
