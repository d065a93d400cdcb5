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

#include "host/formats/json_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "host/color_codes.h"
#include "host/input/point_time.h"

namespace zarn::ink::host {

namespace {

constexpr std::uint32_t maxDepth = 32;

// A point's pressure where a scene export records none, or where it asks for a simulated one:
// the middle of the range, drawn at the renderer's pressure floor like any low pressure.
constexpr float scenePressure = 0.5f;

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

    ink_document read(const json_value& root) {
        ink_document document = readDocument(root);
        keepTimes(document);
        return document;
    }

private:
    ink_document readDocument(const json_value& root) {
        const json_place top;
        if (root.isArray()) {
            return readBareArray(root, top);
        }
        if (!root.isObject()) {
            fail(top, std::string("expected an object or an array at the top, found ") +
                          root.typeName());
        }
        if (auto type = root.find("type");
            type && type->isString() && type->string() == "excalidraw") {
            return readScene(root, top);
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
            stroke->setColor(readColor(*color, place.member("color")));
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
        std::vector<double>& times = _timesMs[&list];
        for (std::size_t i = 0; i < value.size(); ++i) {
            const json_value point = value.element(i);
            list.append(readPoint(point, place, i));
            if (auto time = pointTime(point)) {
                times.push_back(*time);
            } else {
                _untimed = true;
            }
        }
    }

    // A point's time in milliseconds: the fourth value of [x, y, pressure, time], or "time" or
    // "t" of a point object.
    static std::optional<double> pointTime(const json_value& point) {
        std::optional<json_value> time;
        if (point.isArray() && point.size() >= 4) {
            time = point.element(3);
        } else if (point.isObject()) {
            time = point.find("time");
            if (!time) {
                time = point.find("t");
            }
        }
        if (time && time->isNumber()) {
            return time->number();
        }
        return std::nullopt;
    }

    // Times after the file's earliest point in aux1 (host/input/point_time.h), when every point
    // of every stroke has one.
    void keepTimes(ink_document& document) {
        if (_untimed || document.strokes.empty()) {
            return;
        }
        double earliest = std::numeric_limits<double>::infinity();
        for (const auto& stroke : document.strokes) {
            auto found = _timesMs.find(stroke->points().get());
            if (found == _timesMs.end()) {
                return;  // points read another way, without times
            }
            for (double t : found->second) {
                earliest = std::min(earliest, t);
            }
        }
        for (const auto& stroke : document.strokes) {
            const std::vector<double>& times = _timesMs[stroke->points().get()];
            std::vector<ink_point> points = stroke->points()->points();
            for (std::size_t i = 0; i < points.size(); ++i) {
                points[i].aux1 = input::pointTimeFromMs(times[i] - earliest);
            }
            *stroke->points() = ink_point_list(std::move(points));
        }
        document.timed = true;
    }

    // [x, y], [x, y, pressure] or longer arrays, whose fourth value is a time (pointTime) and
    // further ones are ignored; or {"x": x, "y": y} with an optional "pressure" or "p", other keys
    // ignored. `list` and `index` name the point's place only when failing.
    ink_point readPoint(const json_value& point, const json_place& list, std::size_t index) {
        if (point.isObject()) {
            return readPointObject(point, list.element(index));
        }
        if (!point.isArray() || point.size() < 2) {
            fail(list.element(index),
                 std::string("expected [x, y, ...] or {\"x\": x, \"y\": y}, found ") +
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
        const float pressure = point.size() >= 3 ? coordinate(2) : 1.0f;
        return {x, y, pressure, 0, 0};
    }

    ink_point readPointObject(const json_value& point, const json_place& place) {
        auto coordinate = [&](const char* key) {
            auto value = point.find(key);
            if (!value) {
                fail(place, std::string("missing \"") + key + "\" in a point");
            }
            return static_cast<float>(readNumber(*value, place.member(key)));
        };
        const float x = coordinate("x");
        const float y = coordinate("y");
        float pressure = 1.0f;
        if (point.find("pressure")) {
            pressure = coordinate("pressure");
        } else if (point.find("p")) {
            pressure = coordinate("p");
        }
        return {x, y, pressure, 0, 0};
    }

    // Whether a value is a point in one of the forms readPoint takes: an array starting with a
    // number, or an object with "x".
    static bool looksLikePoint(const json_value& value) {
        return (value.isArray() && value.size() > 0 && value.element(0).isNumber()) ||
               (value.isObject() && value.find("x"));
    }

    // A bare array: of points (one stroke), of arrays of points (a stroke each), or of stroke
    // objects as in "strokes". Which one is told by the first element.
    ink_document readBareArray(const json_value& root, const json_place& top) {
        ink_document document;
        if (root.size() > 0 && looksLikePoint(root.element(0))) {
            auto stroke = std::make_shared<ink_stroke>(0);
            readPoints(root, top, *stroke->points());
            document.strokes.push_back(std::move(stroke));
        } else {
            document.strokes.reserve(root.size());
            for (std::size_t i = 0; i < root.size(); ++i) {
                const json_value item = root.element(i);
                const auto index = static_cast<std::uint32_t>(i);
                if (item.isObject()) {
                    document.strokes.push_back(readStroke(item, top.element(i), index, document));
                    continue;
                }
                auto stroke = std::make_shared<ink_stroke>(index);
                readPoints(item, top.element(i), *stroke->points());
                document.strokes.push_back(std::move(stroke));
            }
        }
        document.canvas = canvasAroundInk(document.strokes);
        return document;
    }

    // A whiteboard scene export: {"type": "excalidraw", "elements": [...]}. Each "freedraw"
    // element that is not deleted is a stroke: its "points" relative to its "x" and "y", turned
    // by its "angle" (radians, about the centre of its "width" x "height" box), its "pressures"
    // zipped in (scenePressure where the array is empty or short, or "simulatePressure" is
    // true), half its "strokeWidth" as the width, and its look (inkLook) from "strokeColor"
    // with "opacity" (0 to 100) on the scene's background (appState.viewBackgroundColor, white
    // by default): a colour code, the highlighter under 60 % opacity, and nothing for ink the
    // background hides. Elements of other types are not ink: they are skipped with one warning.
    ink_document readScene(const json_value& root, const json_place& top) {
        ink_document document;
        auto elements = root.find("elements");
        if (!elements) {
            fail(top, "missing \"elements\"");
        }
        const json_place elementsPlace = top.member("elements");
        if (!elements->isArray()) {
            fail(elementsPlace, std::string("expected an array, found ") + elements->typeName());
        }
        std::size_t skipped = 0;
        std::set<std::string, std::less<>> skippedTypes;
        bool shortPressures = false;
        // The page is the scene's background, white unless the app state says otherwise.
        rgb page = whitePage;
        if (auto state = root.find("appState"); state && state->isObject()) {
            if (auto background = state->find("viewBackgroundColor");
                background && background->isString()) {
                page = parseColor(background->string()).value_or(whitePage);
            }
        }
        bool hidden = false;
        for (std::size_t i = 0; i < elements->size(); ++i) {
            const json_value element = elements->element(i);
            const json_place place = elementsPlace.element(i);
            if (!element.isObject()) {
                fail(place, std::string("expected an element object, found ") + element.typeName());
            }
            if (auto deleted = element.find("isDeleted");
                deleted && deleted->isBoolean() && deleted->boolean()) {
                continue;  // not shown by the application either
            }
            auto type = element.find("type");
            if (!type || !type->isString() || type->string() != "freedraw") {
                ++skipped;
                skippedTypes.emplace(type && type->isString() ? type->string() : "untyped");
                continue;
            }
            auto stroke =
                readFreedraw(element, place, static_cast<std::uint32_t>(document.strokes.size()),
                             page, shortPressures);
            if (stroke) {
                document.strokes.push_back(std::move(stroke));
            } else {
                hidden = true;
            }
        }
        if (skipped > 0) {
            std::string types;
            for (const auto& name : skippedTypes) {
                types += (types.empty() ? "" : ", ") + name;
            }
            document.warnings.push_back(_name + ":/elements: " + std::to_string(skipped) +
                                        " element" + (skipped == 1 ? "" : "s") +
                                        " other than freedraw skipped (" + types +
                                        "): only freehand drawing is ink");
        }
        if (hidden) {
            document.notes.push_back(_name +
                                     ":/elements: freehand drawing in the background's own colour "
                                     "(or clear) left out: the scene hides it");
        }
        if (shortPressures) {
            document.warnings.push_back(_name +
                                        ":/elements: pressures fewer than the points; the "
                                        "points without one take 0.5");
        }
        document.canvas = canvasAroundInk(document.strokes);
        return document;
    }

    // Nothing for ink the page hides.
    std::shared_ptr<ink_stroke> readFreedraw(const json_value& element, const json_place& place,
                                             std::uint32_t id, const rgb& page,
                                             bool& shortPressures) {
        auto number = [&](const char* key, double fallback) {
            auto value = element.find(key);
            return value ? readNumber(*value, place.member(key)) : fallback;
        };
        const double originX = number("x", 0.0);
        const double originY = number("y", 0.0);
        const double angle = number("angle", 0.0);
        const double centreX = originX + number("width", 0.0) / 2.0;
        const double centreY = originY + number("height", 0.0) / 2.0;
        const double cosine = std::cos(angle), sine = std::sin(angle);
        auto stroke = std::make_shared<ink_stroke>(id);
        const double strokeWidth = number("strokeWidth", 1.0);
        if (strokeWidth < 0.0) {
            fail(place.member("strokeWidth"), "strokeWidth must not be negative");
        }
        stroke->setWidth(static_cast<float>(strokeWidth / 2.0));
        rgba color{0.0f, 0.0f, 0.0f, 1.0f};
        if (auto text = element.find("strokeColor"); text && text->isString()) {
            if (text->string() == "transparent") {
                color.alpha = 0.0f;
            } else if (auto parsed = parseColorWithAlpha(text->string())) {
                color = *parsed;
            } else {
                fail(place.member("strokeColor"),
                     "expected a colour such as \"#rrggbb\", found \"" +
                         std::string(text->string()) + "\"");
            }
        }
        const ink_look look =
            inkLook(color, page, static_cast<float>(number("opacity", 100.0) / 100.0));
        if (look.hidden) {
            return nullptr;
        }
        stroke->setColor(look.color);
        stroke->setHighlighter(look.highlighter);
        bool simulate = false;
        if (auto simulated = element.find("simulatePressure");
            simulated && simulated->isBoolean()) {
            simulate = simulated->boolean();
        }
        std::optional<json_value> pressures = element.find("pressures");
        const json_place pressuresPlace = place.member("pressures");
        if (pressures && !pressures->isArray()) {
            fail(pressuresPlace, std::string("expected an array, found ") + pressures->typeName());
        }
        auto points = element.find("points");
        if (!points) {
            fail(place, "missing \"points\"");
        }
        const json_place pointsPlace = place.member("points");
        if (!points->isArray()) {
            fail(pointsPlace,
                 std::string("expected an array of points, found ") + points->typeName());
        }
        const std::size_t recorded = simulate || !pressures ? 0 : pressures->size();
        if (recorded > 0 && recorded < points->size()) {
            shortPressures = true;
        }
        stroke->points()->reserve(points->size());
        for (std::size_t i = 0; i < points->size(); ++i) {
            ink_point p = readPoint(points->element(i), pointsPlace, i);
            double x = originX + p.x;
            double y = originY + p.y;
            if (angle != 0.0) {
                const double dx = x - centreX, dy = y - centreY;
                x = centreX + dx * cosine - dy * sine;
                y = centreY + dx * sine + dy * cosine;
            }
            if (!(std::fabs(x) <= maxInkValue) || !(std::fabs(y) <= maxInkValue)) {
                fail(pointsPlace.element(i), "point out of range (at most 1e7 in magnitude)");
            }
            p.x = static_cast<float>(x);
            p.y = static_cast<float>(y);
            p.pressure = i < recorded ? static_cast<float>(readNumber(pressures->element(i),
                                                                      pressuresPlace.element(i)))
                                      : scenePressure;
            stroke->append(p);
        }
        return stroke;
    }

    // A colour code as a whole number, or a colour as text ("#rrggbb", "#rgb", a name; see
    // parseColor) mapped to the nearest code.
    std::uint32_t readColor(const json_value& value, const json_place& place) {
        if (value.isString()) {
            if (auto color = parseColor(value.string())) {
                return nearestColorCode(*color);
            }
            fail(place, "expected a colour code or a colour such as \"#rrggbb\", found \"" +
                            std::string(value.string()) + "\"");
        }
        return readUnsigned(value, place);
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

    std::string _name;
    std::set<std::string, std::less<>> _warned;
    std::map<const ink_point_list*, std::vector<double>> _timesMs;  // each list's point times
    bool _untimed = false;  // a point was read without a time
};

}  // namespace

json_tree parseInkJsonText(std::string_view text, const std::string& name) {
    try {
        return json_tree::parse(text, maxDepth);
    } catch (const json_parse_error& error) {
        switch (error.what_kind()) {
            case json_parse_error::kind::syntax:
                throw ink_file_error(name, textPosition(text, error.offset()),
                                     std::string("not valid JSON: ") + error.what());
            case json_parse_error::kind::too_deep:
                throw ink_file_error(name, "/", error.what());
            case json_parse_error::kind::number_overflow:
            case json_parse_error::kind::too_large:
                break;
        }
        throw ink_file_error(name, "", std::string("cannot be read as JSON: ") + error.what());
    }
}

ink_document readJsonInkTree(const json_value& root, const std::string& name) {
    return json_ink_reader(name).read(root);
}

ink_document parseJsonInk(std::string_view text, const std::string& name) {
    const json_tree tree = parseInkJsonText(text, name);
    return readJsonInkTree(tree.root(), name);
}

ink_document readJsonInk(const std::filesystem::path& path) {
    return parseJsonInk(readInkFileText(path), path.string());
}

}  // namespace zarn::ink::host
