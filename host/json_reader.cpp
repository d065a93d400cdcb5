// The JSON ink reader: json_tree parses the text (syntax, depth), json_ink_reader below turns the
// tree into an ink_document (types, ranges, defaults, warnings).
//
// Where input forms go: a new top-level form (a bare array, another application's export) is a
// branch in json_ink_reader::read on the root's type or keys, calling a read function of its own;
// a stroke field is a case in readStroke; a new form of a point in readPoint; a new way of
// writing a value (a colour as text, say) a function beside readUnsigned. Each read function
// takes the json_value and its json_place, and fails through fail(place, message), which names
// the JSON pointer; build pointers only when failing (place.pointer()), never per value, so that
// reading stays linear and fast.

#include "host/json_reader.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>

#include "host/json_tree.h"

namespace zarn::ink::host {

namespace {

constexpr std::uint32_t maxDepth = 32;

// Where a value sits, as a chain up to the root; turned into a JSON pointer only for a message.
struct json_place {
    const json_place* parent = nullptr;
    std::string_view key;   // a member's name, or
    std::size_t index = 0;  // an element's index when key is empty and parent is set
    bool isIndex = false;

    json_place member(std::string_view name) const { return {this, name, 0, false}; }
    json_place element(std::size_t i) const { return {this, {}, i, true}; }

    // "" for the root, else "/strokes/3/points/7/1".
    std::string pointer() const {
        if (parent == nullptr) {
            return {};
        }
        return parent->pointer() + "/" + (isIndex ? std::to_string(index) : std::string(key));
    }
};

class json_ink_reader {
public:
    explicit json_ink_reader(const std::string& name) : _name(name) {}

    ink_document read(std::string_view text) {
        const json_tree tree = parse(text);
        const json_value root = tree.root();
        const json_place top;
        if (!root.isObject()) {
            fail(top, std::string("expected an object at the top, found ") + root.typeName());
        }
        ink_document document;
        for (std::size_t i = 0; i < root.size(); ++i) {
            const std::string_view key = root.memberAt(i).key;
            if (key != "canvas" && key != "strokes") {
                warnUnknown(top, key, document);
            }
        }
        const std::optional<json_value> strokes = root.find("strokes");
        if (!strokes) {
            fail(top, "missing \"strokes\"");
        }
        const json_place strokesPlace = top.member("strokes");
        if (!strokes->isArray()) {
            fail(strokesPlace, std::string("expected an array, found ") + strokes->typeName());
        }
        document.strokes.reserve(strokes->size());
        for (std::size_t i = 0; i < strokes->size(); ++i) {
            document.strokes.push_back(readStroke(strokes->element(i), strokesPlace.element(i),
                                                  static_cast<std::uint32_t>(i), document));
        }
        if (const std::optional<json_value> canvas = root.find("canvas")) {
            document.canvas = readCanvas(*canvas, top.member("canvas"), document);
        } else {
            document.canvas = canvasAroundInk(document.strokes);
        }
        return document;
    }

private:
    json_tree parse(std::string_view text) {
        try {
            return json_tree::parse(text, maxDepth);
        } catch (const json_parse_error& error) {
            switch (error.what_kind()) {
                case json_parse_error::kind::syntax:
                    failAt(textPosition(text, error.offset()),
                           std::string("not valid JSON: ") + error.what());
                case json_parse_error::kind::too_deep:
                    fail(json_place{}, error.what());
                case json_parse_error::kind::number_overflow:
                case json_parse_error::kind::too_large:
                    break;
            }
            failAt("", std::string("cannot be read as JSON: ") + error.what());
        }
    }

    // A text's strokes hold at most 2^32 - 1 strokes: the tree's 32-bit node indices bound them.
    std::shared_ptr<ink_stroke> readStroke(const json_value& value, const json_place& place,
                                           std::uint32_t index, ink_document& document) {
        if (!value.isObject()) {
            fail(place, std::string("expected a stroke object, found ") + value.typeName());
        }
        auto stroke = std::make_shared<ink_stroke>(index);
        if (auto id = value.find("id")) {
            stroke->setId(readUnsigned(*id, place.member("id")));
        }
        if (auto width = value.find("width")) {
            const json_place widthPlace = place.member("width");
            const double number = readNumber(*width, widthPlace);
            if (number < 0.0) {
                fail(widthPlace, "width must not be negative");
            }
            stroke->setWidth(static_cast<float>(number));
        }
        if (auto color = value.find("color")) {
            stroke->setColor(readUnsigned(*color, place.member("color")));
        }
        if (auto highlighter = value.find("highlighter")) {
            if (!highlighter->isBoolean()) {
                fail(place.member("highlighter"),
                     std::string("expected true or false, found ") + highlighter->typeName());
            }
            stroke->setHighlighter(highlighter->boolean());
        }
        for (std::size_t i = 0; i < value.size(); ++i) {
            const std::string_view key = value.memberAt(i).key;
            if (key != "id" && key != "width" && key != "color" && key != "highlighter" &&
                key != "points") {
                warnUnknown(place, key, document);
            }
        }
        auto points = value.find("points");
        if (!points) {
            fail(place, "missing \"points\"");
        }
        readPoints(*points, place.member("points"), *stroke->points());
        return stroke;
    }

    void readPoints(const json_value& value, const json_place& place, ink_point_list& list) {
        if (!value.isArray()) {
            fail(place, std::string("expected an array of points, found ") + value.typeName());
        }
        list.reserve(value.size());
        for (std::size_t i = 0; i < value.size(); ++i) {
            list.append(readPoint(value.element(i), place, i));
        }
    }

    // [x, y] or [x, y, pressure]; `list` and `index` name the point's place only when failing.
    ink_point readPoint(const json_value& point, const json_place& list, std::size_t index) {
        if (!point.isArray() || point.size() < 2 || point.size() > 3) {
            fail(list.element(index),
                 std::string("expected [x, y] or [x, y, pressure], found ") +
                     (point.isArray() ? "an array of " + std::to_string(point.size()) + " values"
                                      : point.typeName()));
        }
        auto coordinate = [&](std::size_t k) {
            const json_value number = point.element(k);
            if (number.isNumber()) {
                const double v = number.number();
                if (std::fabs(v) <= maxInkValue) {  // NaN and infinities cannot occur in JSON
                    return static_cast<float>(v);
                }
            }
            const json_place pointPlace = list.element(index);
            return static_cast<float>(readNumber(number, pointPlace.element(k)));
        };
        const float x = coordinate(0);
        const float y = coordinate(1);
        const float pressure = point.size() == 3 ? coordinate(2) : 1.0f;
        return {x, y, pressure, 0, 0};
    }

    ink_canvas readCanvas(const json_value& value, const json_place& place,
                          ink_document& document) {
        if (!value.isObject()) {
            fail(place, std::string("expected an object, found ") + value.typeName());
        }
        for (std::size_t i = 0; i < value.size(); ++i) {
            const std::string_view key = value.memberAt(i).key;
            if (key != "width" && key != "height") {
                warnUnknown(place, key, document);
            }
        }
        ink_canvas canvas;
        canvas.given = true;
        canvas.width = readCanvasSide(value, place, "width");
        canvas.height = readCanvasSide(value, place, "height");
        return canvas;
    }

    float readCanvasSide(const json_value& canvas, const json_place& place, const char* key) {
        auto side = canvas.find(key);
        if (!side) {
            fail(place, std::string("missing \"") + key + "\"");
        }
        const json_place sidePlace = place.member(key);
        const double value = readNumber(*side, sidePlace);
        if (!(value > 0.0) || value > maxCanvasSide) {
            fail(sidePlace, "must be greater than 0 and at most " +
                                std::to_string(static_cast<long>(maxCanvasSide)));
        }
        return static_cast<float>(value);
    }

    // A finite number within maxInkValue, so that the conversion to float is exact in range.
    double readNumber(const json_value& value, const json_place& place) {
        if (!value.isNumber()) {
            fail(place, std::string("expected a number, found ") + value.typeName());
        }
        const double number = value.number();
        if (!std::isfinite(number) || std::fabs(number) > maxInkValue) {
            fail(place, "number out of range (at most 1e7 in magnitude)");
        }
        return number;
    }

    std::uint32_t readUnsigned(const json_value& value, const json_place& place) {
        if (!value.isNumber()) {
            fail(place, std::string("expected a whole number, found ") + value.typeName());
        }
        switch (value.numberKind()) {
            case json_number_kind::unsigned_integer:
                if (value.unsignedInteger() <= std::numeric_limits<std::uint32_t>::max()) {
                    return static_cast<std::uint32_t>(value.unsignedInteger());
                }
                break;
            case json_number_kind::floating: {
                const double number = value.number();
                if (number >= 0.0 && number <= 4294967295.0 && std::floor(number) == number) {
                    return static_cast<std::uint32_t>(number);
                }
                break;
            }
            case json_number_kind::negative_integer:
                break;
        }
        fail(place, "expected a whole number from 0 to 4294967295");
    }

    void warnUnknown(const json_place& place, std::string_view key, ink_document& document) {
        if (_warned.insert(std::string(key)).second) {
            document.warnings.push_back(_name + ":" + place.pointer() + "/" + std::string(key) +
                                        ": unknown key ignored");
        }
    }

    [[noreturn]] void fail(const json_place& place, const std::string& message) {
        // The root's pointer is empty; name it "/" so the message still says where.
        const std::string pointer = place.pointer();
        throw ink_file_error(_name, pointer.empty() ? "/" : pointer, message);
    }

    [[noreturn]] void failAt(const std::string& position, const std::string& message) {
        throw ink_file_error(_name, position, message);
    }

    std::string _name;
    std::set<std::string, std::less<>> _warned;
};

}  // namespace

ink_document parseJsonInk(std::string_view text, const std::string& name) {
    return json_ink_reader(name).read(text);
}

ink_document readJsonInk(const std::filesystem::path& path) {
    return parseJsonInk(readInkFileText(path), path.string());
}

}  // namespace zarn::ink::host
