/*
 * Turns a JSON text into the flat node array that json_value reads. json_tree::parse checks the
 * size and runs one json_parser, which moves a single cursor forward through the text and throws
 * json_parse_error, with a byte offset, at the first thing it can't accept. Each finished value
 * leaves one node on a stack; closing a container moves its children into the tree, so children
 * stand before their parent and the root is stored last. Strings are kept as offsets into the text
 * or into the tree's decoded buffer. The json_value accessors at the end turn these nodes back
 * into values and throw std::logic_error when asked for the wrong type.
 */
#include "host/formats/json_tree.h"

#include <algorithm>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>

#include "host/formats/number_text.h"
#include "host/formats/text_encoding.h"

namespace zarn::ink::host {

namespace {

constexpr std::uint64_t maxTextBytes = std::numeric_limits<std::uint32_t>::max();
// Exponents are read up to this and kept there: beyond any double, and far from overflowing.
constexpr std::int64_t maxExponent = 1'000'000'000'000;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Returns -1 for anything that is not a hexadecimal digit, so that it can't be confused with the
// digit 0.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

// Recursive descent over the text; the recursion is bounded by the depth limit. Values wait on
// _pending while their container is open; when it closes they move, side by side, to the tree.
class json_parser {
public:
    json_parser(std::string_view text, std::uint32_t maxDepth, json_tree& tree)
        : _begin(text.data()),
          _p(text.data()),
          _end(text.data() + text.size()),
          _maxDepth(maxDepth),
          _tree(tree) {}

    void run() {
        // The mark is skipped by moving the cursor only. _begin stays on the first byte, so error
        // offsets and string offsets count the mark's three bytes and agree with the text the tree
        // keeps.
        if (_end - _p >= 3 && _p[0] == '\xEF' && _p[1] == '\xBB' && _p[2] == '\xBF') {
            _p += 3;
        }
        // A guess at one node per four bytes. It sets capacity only; a denser text makes the
        // vector grow.
        _tree._nodes.reserve(static_cast<std::size_t>(_end - _p) / 4);
        parseValue(0);
        skipSpace();
        // Catches a second value, and also what parseNumber leaves behind: "012" is read as 0 and
        // refused here at the '1'.
        if (_p != _end) {
            syntax("expected the end of the text after the value, found " + describeByte(*_p));
        }
        // The index is taken before the push, so it names the slot the root is about to fill. By
        // now _pending holds just that one node.
        _tree._root = static_cast<std::uint32_t>(_tree._nodes.size());
        _tree._nodes.push_back(_pending.back());
    }

private:
    [[noreturn]] void syntax(const std::string& message) const { syntaxAt(_p, message); }
    [[noreturn]] void syntaxAt(const char* at, const std::string& message) const {
        throw json_parse_error(json_parse_error::kind::syntax,
                               static_cast<std::size_t>(at - _begin), message);
    }
    [[noreturn]] void tooDeep() const {
        throw json_parse_error(json_parse_error::kind::too_deep,
                               static_cast<std::size_t>(_p - _begin),
                               "nested deeper than " + std::to_string(_maxDepth) + " levels");
    }
    // Tells the end of the text apart from a wrong byte, because at the end there is no byte at _p
    // to read or describe.
    [[noreturn]] void unexpected(const char* expected) const {
        if (_p == _end) {
            syntax(std::string("unexpected end of the text; expected ") + expected);
        }
        syntax(std::string("expected ") + expected + ", found " + describeByte(*_p));
    }

    void skipSpace() {
        while (_p != _end && (*_p == ' ' || *_p == '\n' || *_p == '\r' || *_p == '\t')) {
            ++_p;
        }
    }

    // Reads one value and leaves exactly one node for it on _pending; parseArray, parseObject and
    // run depend on that. `depth` is the number of containers around the value. With a limit of 1,
    // "[1]" and "[[]]" pass, while "[[1]]" is refused at the 1, which has depth 2. Space is
    // skipped first so that an error points at the value itself.
    void parseValue(std::uint32_t depth) {
        skipSpace();
        if (depth > _maxDepth) {
            tooDeep();
        }
        if (_p == _end) {
            unexpected("a value");
        }
        switch (*_p) {
            case '{':
                parseObject(depth);
                return;
            case '[':
                parseArray(depth);
                return;
            case '"': {
                json_node node;
                node.type = json_type::string;
                parseString(node);
                _pending.push_back(node);
                return;
            }
            case 't':
                parseLiteral("true", json_type::boolean, true);
                return;
            case 'f':
                parseLiteral("false", json_type::boolean, false);
                return;
            case 'n':
                parseLiteral("null", json_type::null, false);
                return;
            default:
                if (*_p == '-' || isDigit(*_p)) {
                    parseNumber();
                    return;
                }
                unexpected("a value");
        }
    }

    // The cursor stops at the first letter that differs, so "trux" is reported at the 'x'. Letters
    // after a complete word are left for the caller, which refuses them as a missing separator or
    // as text after the value.
    void parseLiteral(std::string_view word, json_type type, bool flag) {
        for (char c : word) {
            if (_p == _end || *_p != c) {
                unexpected(("the literal " + std::string(word)).c_str());
            }
            ++_p;
        }
        json_node node;
        node.type = type;
        node.flag = flag;
        _pending.push_back(node);
    }

    void parseArray(std::uint32_t depth) {
        ++_p;  // '['
        // Marks where this array's elements start on _pending. Entries below it belong to outer
        // containers that are still open and must stay untouched.
        const std::size_t first = _pending.size();
        skipSpace();
        // An empty array is settled here, because the loop below demands a value first. That is
        // also why "[1,]" fails: after the comma parseValue meets ']'.
        if (_p != _end && *_p == ']') {
            ++_p;
        } else {
            for (;;) {
                parseValue(depth + 1);
                skipSpace();
                if (_p != _end && *_p == ',') {
                    ++_p;
                } else if (_p != _end && *_p == ']') {
                    ++_p;
                    break;
                } else {
                    unexpected("',' or ']' in an array");
                }
            }
        }
        close(json_type::array, first);
    }

    void parseObject(std::uint32_t depth) {
        ++_p;  // '{'
        const std::size_t first = _pending.size();
        skipSpace();
        if (_p != _end && *_p == '}') {
            ++_p;
        } else {
            for (;;) {
                skipSpace();
                // Tested on each round, so after a comma another name must follow and a trailing
                // comma is refused.
                if (_p == _end || *_p != '"') {
                    unexpected("a string as a member's name");
                }
                json_node key;
                key.type = json_type::string;
                parseString(key);
                if (depth + 1 > _maxDepth) {
                    tooDeep();  // a member is one level deeper, whatever its value
                }
                // The name goes on the stack just before its value, which gives the key, value,
                // key, value order that memberAt counts on.
                _pending.push_back(key);
                skipSpace();
                if (_p == _end || *_p != ':') {
                    unexpected("':' after a member's name");
                }
                ++_p;
                parseValue(depth + 1);
                skipSpace();
                if (_p != _end && *_p == ',') {
                    ++_p;
                } else if (_p != _end && *_p == '}') {
                    ++_p;
                    break;
                } else {
                    unexpected("',' or '}' in an object");
                }
            }
        }
        close(json_type::object, first);
    }

    // Moves the entries from `first` upward into the tree as one block and puts a single container
    // node in their place. For {"a":1,"b":[2,3]} the array closes first: 2 and 3 become nodes 0
    // and 1, and the array node has first 0 and count 2. The object then moves "a", 1, "b" and the
    // array to nodes 2 to 5, with first 2 and count 4, since names and values both count. The
    // object itself becomes root node 6.
    void close(json_type type, std::size_t first) {
        json_node node;
        node.type = type;
        node.count = static_cast<std::uint32_t>(_pending.size() - first);
        // Must be read before the insert, while the size is still the index the first child will
        // get.
        node.first = _tree._nodes.size();
        _tree._nodes.insert(_tree._nodes.end(),
                            _pending.begin() + static_cast<std::ptrdiff_t>(first), _pending.end());
        _pending.resize(first);
        _pending.push_back(node);
    }

    // Enters with the cursor on the opening quote and leaves it after the closing one. The caller
    // pushes the node, because a name and a value are handled differently.
    void parseString(json_node& node) {
        ++_p;  // '"'
        const char* start = _p;
        // Plain text is kept as a view; the first escape moves the string to the tree's buffer.
        std::string* decoded = nullptr;
        std::size_t decodedStart = 0;
        const char* plain = start;  // start of the plain run not yet copied when decoding
        for (;;) {
            if (_p == _end) {
                syntax("unexpected end of the text inside a string");
            }
            // Plain char may be signed; without the cast, bytes from 0x80 up could compare as
            // negative and be taken for control characters.
            const auto c = static_cast<unsigned char>(*_p);
            if (c == '"') {
                break;
            }
            if (c == '\\') {
                if (decoded == nullptr) {
                    decoded = &_tree._strings;
                    // An offset and not a pointer, since the buffer may move as it grows. Strings
                    // don't nest, so the decoded bytes of one string are contiguous in the shared
                    // buffer.
                    decodedStart = decoded->size();
                }
                // Copies the run before the escape, lets parseEscape add the decoded character,
                // then starts a new run after it. For a\nb the buffer gets "a", then the line
                // feed, and "b" at the closing quote.
                decoded->append(plain, _p);
                parseEscape(*decoded);
                plain = _p;
            } else if (c < 0x20) {
                syntax("control character " + describeByte(*_p) + " inside a string (escape it)");
            } else if (c < 0x80) {
                ++_p;
            } else {
                skipUtf8();
            }
        }
        if (decoded != nullptr) {
            decoded->append(plain, _p);
            node.decoded = true;
            node.first = decodedStart;
            node.count = static_cast<std::uint32_t>(decoded->size() - decodedStart);
        } else {
            node.first = static_cast<std::uint64_t>(start - _begin);
            node.count = static_cast<std::uint32_t>(_p - start);
        }
        ++_p;  // '"'
    }

    // One UTF-8 sequence of two to four bytes, checked as RFC 3629 defines it (no overlong forms,
    // no surrogates, nothing above U+10FFFF).
    void skipUtf8() {
        const auto lead = static_cast<unsigned char>(*_p);
        int follow = 0;
        unsigned char low = 0x80, high = 0xBF;  // range of the first continuation byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            follow = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            follow = 2;
            // After E0 a second byte under A0 would encode something below U+0800, which has a
            // shorter form; after ED one above 9F would give a surrogate. F0 and F4 are narrowed
            // below in the same way, for values under U+10000 and over U+10FFFF.
            if (lead == 0xE0)
                low = 0xA0;
            if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            follow = 3;
            if (lead == 0xF0)
                low = 0x90;
            if (lead == 0xF4)
                high = 0x8F;
        } else {
            syntax("invalid UTF-8 " + describeByte(*_p) + " inside a string");
        }
        ++_p;
        for (int i = 0; i < follow; ++i) {
            if (_p == _end) {
                syntax("unexpected end of the text inside a string");
            }
            const auto c = static_cast<unsigned char>(*_p);
            if (c < low || c > high) {
                syntax("invalid UTF-8 " + describeByte(*_p) + " inside a string");
            }
            // Only the first continuation byte has a narrowed range; later ones may be anything
            // from 80 to BF.
            low = 0x80;
            high = 0xBF;
            ++_p;
        }
    }

    void parseEscape(std::string& out) {
        ++_p;  // '\\'
        if (_p == _end) {
            syntax("unexpected end of the text inside a string");
        }
        const char c = *_p++;
        switch (c) {
            case '"':
                out += '"';
                return;
            case '\\':
                out += '\\';
                return;
            case '/':
                out += '/';
                return;
            case 'b':
                out += '\b';
                return;
            case 'f':
                out += '\f';
                return;
            case 'n':
                out += '\n';
                return;
            case 'r':
                out += '\r';
                return;
            case 't':
                out += '\t';
                return;
            case 'u':
                break;
            default:
                // The cursor is already past the letter, so one step back points the error at it.
                syntaxAt(_p - 1, "unknown escape \\ then " + describeByte(c) + " inside a string");
        }
        std::uint32_t code = parseHex4();
        if (code >= 0xDC00 && code <= 0xDFFF) {
            syntaxAt(_p - 6, "a low surrogate \\u escape without a high one before it");
        }
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (_end - _p < 2 || _p[0] != '\\' || _p[1] != 'u') {
                syntax("a high surrogate \\u escape must be followed by a low one");
            }
            _p += 2;
            const std::uint32_t low = parseHex4();
            if (low < 0xDC00 || low > 0xDFFF) {
                syntaxAt(_p - 6, "a high surrogate \\u escape must be followed by a low one");
            }
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        appendUtf8(out, code);
    }

    std::uint32_t parseHex4() {
        std::uint32_t code = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = _p == _end ? -1 : hexValue(*_p);
            if (digit < 0) {
                unexpected("four hexadecimal digits after \\u");
            }
            code = code << 4 | static_cast<std::uint32_t>(digit);
            ++_p;
        }
        return code;
    }

    // Checks the grammar and gathers digits, decimal places and exponent in one pass, then picks
    // the node's kind. Whole numbers that fit are stored exactly. The rest become doubles, through
    // exactDecimal where it applies and otherwise by converting the text again from `start`.
    void parseNumber() {
        const char* start = _p;
        const bool negative = *_p == '-';
        if (negative) {
            ++_p;
        }
        if (_p == _end || !isDigit(*_p)) {
            unexpected("a digit in a number");
        }
        // The digits as one whole number, as long as it fits 64 bits; `scale` counts the digits
        // after the decimal point.
        std::uint64_t digits = 0;
        bool fits = true;
        auto take = [&](char c) {
            const auto digit = static_cast<std::uint64_t>(c - '0');
            // Tests before multiplying whether digits * 10 + digit would pass 2^64 - 1. With
            // 1844674407370955161 gathered, a 5 still fits and a 6 does not. Once `fits` is false
            // it stays so, and the wrapped value in `digits` is not used.
            if (digits > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
                fits = false;
            }
            digits = digits * 10 + digit;
        };
        // A leading zero stands alone in JSON, so no further digits are taken after it.
        if (*_p == '0') {
            ++_p;
        } else {
            while (_p != _end && isDigit(*_p)) {
                take(*_p++);
            }
        }
        bool integral = true;
        // Counted in full (the text is shorter than 2^32 bytes), so that the exact path below is
        // taken only when the power of ten really is small.
        std::int64_t scale = 0;
        if (_p != _end && *_p == '.') {
            integral = false;
            ++_p;
            if (_p == _end || !isDigit(*_p)) {
                unexpected("a digit after the decimal point");
            }
            while (_p != _end && isDigit(*_p)) {
                take(*_p++);
                ++scale;
            }
        }
        std::int64_t exponent = 0;  // saturated far beyond any double's range
        if (_p != _end && (*_p == 'e' || *_p == 'E')) {
            integral = false;
            ++_p;
            bool negativeExponent = false;
            if (_p != _end && (*_p == '+' || *_p == '-')) {
                negativeExponent = *_p++ == '-';
            }
            if (_p == _end || !isDigit(*_p)) {
                unexpected("a digit in the exponent");
            }
            while (_p != _end && isDigit(*_p)) {
                // Capped at each step, so a long exponent can't overflow: the largest intermediate
                // value is about 10^13.
                exponent = std::min<std::int64_t>(exponent * 10 + (*_p - '0'), maxExponent);
                ++_p;
            }
            exponent = negativeExponent ? -exponent : exponent;
        }
        json_node node;
        node.type = json_type::number;
        constexpr std::uint64_t minNegativeMagnitude = std::uint64_t{1} << 63;
        if (integral && fits && !negative) {
            node.kind = json_number_kind::unsigned_integer;
            // Only numbers written without sign, point or exponent get here; "5.0" and "5e0" are
            // floating although their value is whole. "-0" takes the next branch as the integer 0,
            // while "-0.0" is floating and keeps its sign.
            node.whole = digits;
        } else if (integral && fits && digits <= minNegativeMagnitude) {
            node.kind = json_number_kind::negative_integer;
            // 2^63 has no positive int64 counterpart to negate, so the minimum is named directly.
            node.negative = digits == minNegativeMagnitude
                                ? std::numeric_limits<std::int64_t>::min()
                                : -static_cast<std::int64_t>(digits);
        } else {
            node.kind = json_number_kind::floating;
            // Digits after the point lower the power of ten. "12.5e3" gives digits 125, scale 1
            // and exponent 3, so 125 * 10^2 = 12500.
            const std::optional<double> exact =
                exactDecimal(digits, fits, exponent - scale, negative);
            node.real = exact ? *exact : parseDouble(start, _p);
        }
        _pending.push_back(node);
    }

    // The common case of at most 15 or so significant digits and a small power of ten: both the
    // digits and the power are exact doubles, so one multiplication or division rounds the
    // decimal to its nearest double, as a full conversion would.
    static std::optional<double> exactDecimal(std::uint64_t digits, bool fits, std::int64_t power,
                                              bool negative) {
        // 10^22 is the last power of ten that a double holds exactly, because 5^22 is below 2^53
        // and 5^23 is not.
        static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        constexpr std::uint64_t maxExact = std::uint64_t{1} << 53;
        // Whole numbers up to 2^53 convert to double without rounding. The limits on `power` also
        // keep the table index within its 23 entries.
        if (!fits || digits > maxExact || power < -22 || power > 22) {
            return std::nullopt;
        }
        const auto value = static_cast<double>(digits);
        const double result = power < 0 ? value / powers[-power] : value * powers[power];
        // The sign is applied last, so that "-0.0" yields negative zero.
        return negative ? -result : result;
    }

    // The slower path, for numbers with too many digits or too large a power. An overflow is
    // reported at the number's first byte, quoting at most 40 characters, so that a very long
    // number doesn't fill the message.
    double parseDouble(const char* start, const char* end) const {
        const parsed_number parsed =
            parseDecimal(std::string_view(start, static_cast<std::size_t>(end - start)));
        if (parsed.status == number_status::out_of_range) {
            throw json_parse_error(
                json_parse_error::kind::number_overflow, static_cast<std::size_t>(start - _begin),
                "number overflow parsing '" +
                    std::string(start, std::min<std::ptrdiff_t>(end - start, 40)) +
                    (end - start > 40 ? "...'" : "'"));
        }
        if (parsed.status != number_status::ok) {
            syntaxAt(start, "not a number");
        }
        return parsed.value;
    }

    // Base of all offsets, in errors and in string nodes alike; it never moves.
    const char* _begin;
    const char* _p;
    const char* _end;
    std::uint32_t _maxDepth;
    json_tree& _tree;
    // A stack shared by all open containers: each owns the entries from its own `first` upward,
    // and the innermost is on top.
    std::vector<json_node> _pending;
};

json_tree json_tree::parse(std::string_view text, std::uint32_t maxDepth) {
    if (text.size() >= maxTextBytes) {
        throw json_parse_error(json_parse_error::kind::too_large, 0,
                               "a JSON text of " + std::to_string(text.size()) +
                                   " bytes is larger than the 4294967294 bytes accepted");
    }
    json_tree tree;
    // Kept because json_value::string cuts strings without escapes straight out of it.
    tree._text = text;
    json_parser(text, maxDepth, tree).run();
    return tree;
}

void json_value::throwNotA(const char* what) {
    throw std::logic_error(std::string("the JSON value is not ") + what);
}

const char* json_value::typeName() const {
    switch (type()) {
        case json_type::null:
            return "null";
        case json_type::boolean:
            return "a boolean";
        case json_type::number:
            return "a number";
        case json_type::string:
            return "a string";
        case json_type::array:
            return "an array";
        case json_type::object:
            return "an object";
    }
    return "a value";
}

bool json_value::boolean() const {
    if (!isBoolean()) {
        throw std::logic_error("json_value::boolean of a value that is not a boolean");
    }
    return node().flag;
}

json_number_kind json_value::numberKind() const {
    if (!isNumber()) {
        throw std::logic_error("json_value::numberKind of a value that is not a number");
    }
    return node().kind;
}

// The check goes through numberKind, so a value that is no number at all throws there, and a
// negative or floating one throws here.
std::uint64_t json_value::unsignedInteger() const {
    if (numberKind() != json_number_kind::unsigned_integer) {
        throw std::logic_error("json_value::unsignedInteger of a number that is not one");
    }
    return node().whole;
}

std::string_view json_value::string() const {
    if (!isString()) {
        throw std::logic_error("json_value::string of a value that is not a string");
    }
    const json_node& n = node();
    // The node's offset counts from the start of whichever buffer holds the string, so the
    // `decoded` flag must pick the source before the cut.
    const std::string_view source = n.decoded ? std::string_view(_tree->_strings) : _tree->_text;
    return source.substr(static_cast<std::size_t>(n.first), n.count);
}

// Member i has its name at first + 2 * i and its value right after. In an object with first 2 and
// count 4, member 1 is at nodes 4 and 5, and index 2 is refused.
json_value::member json_value::memberAt(std::size_t index) const {
    if (!isObject() || index >= node().count / 2) {
        throw std::logic_error("json_value::memberAt beyond the object or of something else");
    }
    const auto key = static_cast<std::uint32_t>(node().first + 2 * index);
    return {json_value(_tree, key).string(), json_value(_tree, key + 1)};
}

std::optional<json_value> json_value::find(std::string_view key) const {
    for (std::size_t i = size(); i-- > 0;) {
        member m = memberAt(i);
        if (m.key == key) {
            return m.value;
        }
    }
    return std::nullopt;
}

}  // namespace zarn::ink::host
