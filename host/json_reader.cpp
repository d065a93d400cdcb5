#include "host/json_reader.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

namespace zarn::ink::host {

namespace {

using json = nlohmann::json;

constexpr int maxDepth = 32;

struct too_deep {};

const char* typeName(const json& value) {
    switch (value.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::object:
            return "an object";
        case json::value_t::array:
            return "an array";
        case json::value_t::string:
            return "a string";
        case json::value_t::boolean:
            return "a boolean";
        case json::value_t::binary:
            return "binary data";
        case json::value_t::discarded:
            return "nothing";
        default:
            return "a number";
    }
}

class json_ink_reader {
public:
    explicit json_ink_reader(const std::string& name) : _name(name) {}

    ink_document read(std::string_view text) {
        json root = parse(text);
        if (!root.is_object()) {
            fail("", std::string("expected an object at the top, found ") + typeName(root));
        }
        ink_document document;
        for (const auto& [key, value] : root.items()) {
            (void)value;
            if (key != "canvas" && key != "strokes") {
                warnUnknown("", key, document);
            }
        }
        auto strokes = root.find("strokes");
        if (strokes == root.end()) {
            fail("", "missing \"strokes\"");
        }
        if (!strokes->is_array()) {
            fail("/strokes", std::string("expected an array, found ") + typeName(*strokes));
        }
        if (strokes->size() > std::numeric_limits<std::uint32_t>::max()) {
            fail("/strokes", "more strokes than 2^32 - 1");
        }
        document.strokes.reserve(strokes->size());
        std::uint32_t index = 0;
        for (const json& stroke : *strokes) {
            document.strokes.push_back(readStroke(stroke, index, document));
            ++index;
        }
        auto canvas = root.find("canvas");
        if (canvas != root.end()) {
            document.canvas = readCanvas(*canvas, document);
        } else {
            document.canvas = canvasAroundInk(document.strokes);
        }
        return document;
    }

private:
    json parse(std::string_view text) {
        json::parser_callback_t limitDepth = [](int depth, json::parse_event_t, json&) {
            if (depth > maxDepth) {
                throw too_deep{};
            }
            return true;
        };
        try {
            return json::parse(text.begin(), text.end(), limitDepth);
        } catch (const too_deep&) {
            fail("", "nested deeper than " + std::to_string(maxDepth) + " levels");
        } catch (const json::parse_error& error) {
            // byte is the 1-based index of the character the parser stopped at.
            std::size_t offset = error.byte > 0 ? static_cast<std::size_t>(error.byte - 1) : 0;
            failAt(textPosition(text, offset), syntaxMessage(error));
        } catch (const json::exception& error) {
            failAt("", std::string("cannot be read as JSON: ") + error.what());
        }
    }

    // nlohmann's text, without its "[json.exception.parse_error.101] parse error at line 1,
    // column 2: " prefix, which repeats what the position already says.
    static std::string syntaxMessage(const json::parse_error& error) {
        std::string text = error.what();
        auto colon = text.find(": ");
        if (colon != std::string::npos) {
            text = text.substr(colon + 2);
        }
        return "not valid JSON: " + text;
    }

    std::shared_ptr<ink_stroke> readStroke(const json& value, std::uint32_t index,
                                           ink_document& document) {
        const std::string path = "/strokes/" + std::to_string(index);
        if (!value.is_object()) {
            fail(path, std::string("expected a stroke object, found ") + typeName(value));
        }
        auto stroke = std::make_shared<ink_stroke>(index);
        for (const auto& [key, item] : value.items()) {
            const std::string itemPath = path + "/" + key;
            if (key == "id") {
                stroke->setId(readUnsigned(item, itemPath));
            } else if (key == "width") {
                double width = readNumber(item, itemPath);
                if (width < 0.0) {
                    fail(itemPath, "width must not be negative");
                }
                stroke->setWidth(static_cast<float>(width));
            } else if (key == "color") {
                stroke->setColor(readUnsigned(item, itemPath));
            } else if (key == "highlighter") {
                if (!item.is_boolean()) {
                    fail(itemPath, std::string("expected true or false, found ") + typeName(item));
                }
                stroke->setHighlighter(item.get<bool>());
            } else if (key != "points") {
                warnUnknown(path, key, document);
            }
        }
        auto points = value.find("points");
        if (points == value.end()) {
            fail(path, "missing \"points\"");
        }
        readPoints(*points, path + "/points", *stroke->points());
        return stroke;
    }

    void readPoints(const json& value, const std::string& path, ink_point_list& list) {
        if (!value.is_array()) {
            fail(path, std::string("expected an array of points, found ") + typeName(value));
        }
        list.reserve(value.size());
        std::size_t index = 0;
        for (const json& point : value) {
            const std::string pointPath = path + "/" + std::to_string(index);
            if (!point.is_array() || point.size() < 2 || point.size() > 3) {
                fail(pointPath, std::string("expected [x, y] or [x, y, pressure], found ") +
                                    (point.is_array()
                                         ? "an array of " + std::to_string(point.size()) + " values"
                                         : typeName(point)));
            }
            float x = static_cast<float>(readNumber(point[0], pointPath + "/0"));
            float y = static_cast<float>(readNumber(point[1], pointPath + "/1"));
            float pressure = point.size() == 3
                                 ? static_cast<float>(readNumber(point[2], pointPath + "/2"))
                                 : 1.0f;
            list.append({x, y, pressure, 0, 0});
            ++index;
        }
    }

    ink_canvas readCanvas(const json& value, ink_document& document) {
        if (!value.is_object()) {
            fail("/canvas", std::string("expected an object, found ") + typeName(value));
        }
        for (const auto& [key, item] : value.items()) {
            (void)item;
            if (key != "width" && key != "height") {
                warnUnknown("/canvas", key, document);
            }
        }
        ink_canvas canvas;
        canvas.given = true;
        canvas.width = readCanvasSide(value, "width");
        canvas.height = readCanvasSide(value, "height");
        return canvas;
    }

    float readCanvasSide(const json& canvas, const char* key) {
        const std::string path = std::string("/canvas/") + key;
        auto side = canvas.find(key);
        if (side == canvas.end()) {
            fail("/canvas", std::string("missing \"") + key + "\"");
        }
        double value = readNumber(*side, path);
        if (!(value > 0.0) || value > maxCanvasSide) {
            fail(path, "must be greater than 0 and at most " +
                           std::to_string(static_cast<long>(maxCanvasSide)));
        }
        return static_cast<float>(value);
    }

    // A finite number within maxInkValue, so that the conversion to float is exact in range.
    double readNumber(const json& value, const std::string& path) {
        if (!value.is_number()) {
            fail(path, std::string("expected a number, found ") + typeName(value));
        }
        double number = value.get<double>();
        if (!std::isfinite(number) || std::fabs(number) > maxInkValue) {
            fail(path, "number out of range (at most 1e7 in magnitude)");
        }
        return number;
    }

    std::uint32_t readUnsigned(const json& value, const std::string& path) {
        if (value.is_number_unsigned()) {
            auto number = value.get<std::uint64_t>();
            if (number <= std::numeric_limits<std::uint32_t>::max()) {
                return static_cast<std::uint32_t>(number);
            }
        } else if (value.is_number_float()) {
            double number = value.get<double>();
            if (number >= 0.0 && number <= 4294967295.0 && std::floor(number) == number) {
                return static_cast<std::uint32_t>(number);
            }
        } else if (!value.is_number_integer()) {
            fail(path, std::string("expected a whole number, found ") + typeName(value));
        }
        fail(path, "expected a whole number from 0 to 4294967295");
    }

    void warnUnknown(const std::string& path, const std::string& key, ink_document& document) {
        if (_warned.insert(key).second) {
            document.warnings.push_back(_name + ":" + path + "/" + key + ": unknown key ignored");
        }
    }

    [[noreturn]] void fail(const std::string& path, const std::string& message) {
        // The root's pointer is empty; name it "/" so the message still says where.
        throw ink_file_error(_name, path.empty() ? "/" : path, message);
    }

    [[noreturn]] void failAt(const std::string& position, const std::string& message) {
        throw ink_file_error(_name, position, message);
    }

    std::string _name;
    std::set<std::string> _warned;
};

}  // namespace

ink_document parseJsonInk(std::string_view text, const std::string& name) {
    return json_ink_reader(name).read(text);
}

ink_document readJsonInk(const std::filesystem::path& path) {
    return parseJsonInk(readInkFileText(path), path.string());
}

}  // namespace zarn::ink::host
