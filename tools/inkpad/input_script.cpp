/*
 * Turns the JSON text of a script into the flat list of input events that it describes.
 * parseScript checks the outer shape, then walks the event array once, wrapping each object in a
 * reader that fetches typed fields and throws script_error with the place of a fault. The word
 * under "do" picks the branch: pointer, wheel and key events are filled in directly, a drag is
 * spread out into a press, moves and a release, and other words are looked up in the command
 * table. A running time carried from event to event keeps the list from going back in time. The
 * first fault ends the parse, with no partial result.
 */
#include "tools/inkpad/input_script.h"

#include <cmath>
#include <set>

#include <nlohmann/json.hpp>

namespace zarn::ink::inkpad {

namespace {

using json = nlohmann::json;

// Typed access to the fields of one event object. It holds a reference into the parsed document,
// so it must not outlive that document; parseScript makes a new one for each event.
class reader {
public:
    reader(const json& event, std::string name, std::string place)
        : _event(event), _name(std::move(name)), _place(std::move(place)) {}

    // Because this does not return, callers may use a pointer right after the check that calls it,
    // and button() may end without a return. With the name a.json, a fault in the fourth event
    // starts with "a.json:/events/3: ".
    [[noreturn]] void fail(const std::string& message) const {
        throw script_error(_name + ":" + _place + ": " + message);
    }

    // Null means that the key is absent. A key written with a JSON null gives a pointer to that
    // null value instead, which number(), text() and point() refuse.
    const json* field(const char* key) const {
        auto it = _event.find(key);
        return it == _event.end() ? nullptr : &*it;
    }
    // The fallback stands for an absent key only: a field that is present with the wrong type
    // fails even when it is optional.
    double number(const char* key, double fallback, bool required = false) const {
        const json* value = field(key);
        if (value == nullptr) {
            if (required) {
                fail(std::string("\"") + key + "\" is missing");
            }
            return fallback;
        }
        if (!value->is_number() || !std::isfinite(value->get<double>())) {
            fail(std::string("\"") + key + "\" must be a finite number");
        }
        return value->get<double>();
    }
    std::string text(const char* key) const {
        const json* value = field(key);
        if (value == nullptr || !value->is_string()) {
            fail(std::string("\"") + key + "\" must be a string");
        }
        return value->get<std::string>();
    }
    void point(const char* key, float& x, float& y) const {
        const json* value = field(key);
        if (value == nullptr || !value->is_array() || value->size() != 2 ||
            !(*value)[0].is_number() || !(*value)[1].is_number()) {
            fail(std::string("\"") + key + "\" must be [x, y]");
        }
        x = (*value)[0].get<float>();
        y = (*value)[1].get<float>();
        // Checked after the narrowing to float, since the event stores floats and a finite double
        // need not fit in one.
        if (!std::isfinite(x) || !std::isfinite(y)) {
            fail(std::string("\"") + key + "\" must be finite");
        }
    }
    int button() const {
        const json* value = field("button");
        if (value == nullptr) {
            return 1;
        }
        // A value that is not a string becomes empty here, matches none of the names and ends in
        // the failure below.
        const std::string b = value->is_string() ? value->get<std::string>() : "";
        if (b == "left") {
            return 1;
        }
        if (b == "middle") {
            return 2;
        }
        if (b == "right") {
            return 3;
        }
        fail("\"button\" must be \"left\", \"middle\" or \"right\"");
    }
    float pressure() const {
        const double p = number("pressure", -1.0);
        // The key is looked up again because -1 is also the fallback: an absent pressure returns
        // -1, meaning that the device reports none, while a script that writes -1 itself is
        // refused.
        if (field("pressure") != nullptr && (p < 0.0 || p > 1.0)) {
            fail("\"pressure\" must be from 0 to 1");
        }
        return static_cast<float>(p);
    }

private:
    const json& _event;
    std::string _name;
    std::string _place;
};

// Commands and the kind of value each takes.
enum class value_kind { none, text, number, flag, path };
// The value kind decides which field parseScript reads: text, number and flag take "value", path
// takes "path", and none reads nothing. Only the type is checked there, so a tool name or a color
// number out of range passes through to whoever handles the event. A new name must differ from the
// words parseScript tests first, such as "move" or "key", or its entry would not be reached.
const std::pair<const char*, value_kind> commands[] = {
    {"tool", value_kind::text},
    {"color", value_kind::number},
    {"width", value_kind::number},
    {"smoothing", value_kind::flag},
    {"pressure-curve", value_kind::flag},
    {"ui", value_kind::flag},
    {"open", value_kind::path},
    {"save", value_kind::path},
    {"export", value_kind::path},
    {"undo", value_kind::none},
    {"redo", value_kind::none},
    {"fit", value_kind::none},
    {"clear", value_kind::none},
    {"delete", value_kind::none},
    {"quit", value_kind::none},
    {"eraser", value_kind::text},
    {"lasso", value_kind::flag},
    {"copy", value_kind::none},
    {"cut", value_kind::none},
    {"paste", value_kind::none},
    {"select-all", value_kind::none},
    {"background", value_kind::text},
    {"zoom", value_kind::number},
    {"pressure-shape", value_kind::text},
    {"pressure-range", value_kind::number},
    {"input-pipeline", value_kind::flag},
};

}  // namespace

std::vector<input_event> parseScript(std::string_view text, const std::string& name) {
    // With exceptions turned off, bad JSON comes back as a discarded value, so the caller sees a
    // script_error and not the library's own exception.
    json document = json::parse(text, nullptr, false);
    if (document.is_discarded()) {
        throw script_error(name + ": not JSON");
    }
    if (!document.is_object() || !document.contains("events") || !document["events"].is_array()) {
        throw script_error(name + ": expected an object with an \"events\" array");
    }
    std::vector<input_event> events;
    // The time of the latest event so far. Starting at 0, it also refuses a negative "t" on the
    // first event.
    double last = 0.0;
    const json& list = document["events"];
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string place = "/events/" + std::to_string(i);
        if (!list[i].is_object()) {
            throw script_error(name + ":" + place + ": expected an object");
        }
        reader r(list[i], name, place);
        input_event e;
        // An event without "t" happens at the same time as the one before it, or at the end of a
        // preceding drag.
        e.timeMs = r.number("t", last);
        if (e.timeMs < last) {
            r.fail("\"t\" goes back in time");
        }
        last = e.timeMs;
        const std::string what = r.text("do");
        if (what == "press" || what == "move" || what == "release") {
            e.what = what == "press"  ? input_event::kind::press
                     : what == "move" ? input_event::kind::move
                                      : input_event::kind::release;
            e.x = static_cast<float>(r.number("x", 0, true));
            e.y = static_cast<float>(r.number("y", 0, true));
            e.pressure = r.pressure();
            e.button = r.button();
            events.push_back(e);
        } else if (what == "drag") {
            float x1, y1, x2, y2;
            r.point("from", x1, y1);
            r.point("to", x2, y2);
            const double steps = r.number("steps", 10);
            const double duration = r.number("duration", 100);
            // The bounds are tested while the value is still a double, so the cast to int below is
            // in range. At least one step also means that a move exists for the release to copy.
            if (steps < 1 || steps > 100000 || steps != std::floor(steps) || duration < 0) {
                r.fail("\"steps\" must be a whole number from 1 to 100000, \"duration\" >= 0");
            }
            e.pressure = r.pressure();
            e.button = r.button();
            e.what = input_event::kind::press;
            e.x = x1, e.y = y1;
            events.push_back(e);
            const auto n = static_cast<int>(steps);
            // Counting from 1 to n leaves out the starting point, which the press already covers,
            // and makes f exactly 1 on the last move. With "t" 40, 20 steps and a duration of 100,
            // the moves come 5 ms apart from 45 to 140, and the drag adds 22 events in all. Each
            // move is a copy of the press, so it carries the same pressure and button.
            for (int s = 1; s <= n; ++s) {
                const float f = static_cast<float>(s) / static_cast<float>(n);
                input_event m = e;
                m.what = input_event::kind::move;
                m.timeMs = e.timeMs + duration * f;
                m.x = x1 + (x2 - x1) * f;
                m.y = y1 + (y2 - y1) * f;
                events.push_back(m);
            }
            // A copy of the last move, so the release has its time and position.
            input_event up = events.back();
            up.what = input_event::kind::release;
            events.push_back(up);
            // Later events count from the end of the drag: after one that starts at 40 and lasts
            // 100, a "t" of 130 is refused and a missing one becomes 140.
            last = up.timeMs;
        } else if (what == "leave") {
            e.what = input_event::kind::leave;
            events.push_back(e);
        } else if (what == "key") {
            e.what = input_event::kind::key;
            e.name = r.text("key");
            const json* down = r.field("down");
            // Without "down" the event is a key press; a release has to be written as false.
            e.down = down == nullptr || (down->is_boolean() && down->get<bool>());
            events.push_back(e);
        } else if (what == "wheel") {
            e.what = input_event::kind::wheel;
            e.x = static_cast<float>(r.number("x", 0, true));
            e.y = static_cast<float>(r.number("y", 0, true));
            e.amount = static_cast<float>(r.number("amount", 0, true));
            e.amountX = static_cast<float>(r.number("dx", 0));
            const json* ctrl = r.field("ctrl");
            if (ctrl != nullptr && !ctrl->is_boolean()) {
                r.fail("\"ctrl\" must be true or false");
            }
            e.ctrl = ctrl != nullptr && ctrl->get<bool>();
            events.push_back(e);
        } else {
            // The comparison is of a std::string with a C string, so it goes by content and not by
            // pointer.
            const auto* found = std::find_if(std::begin(commands), std::end(commands),
                                             [&](const auto& c) { return what == c.first; });
            if (found == std::end(commands)) {
                r.fail("unknown \"do\": \"" + what + "\"");
            }
            e.what = input_event::kind::command;
            e.name = what;
            switch (found->second) {
                case value_kind::text:
                    e.text = r.text("value");
                    break;
                case value_kind::path:
                    e.text = r.text("path");
                    break;
                case value_kind::number:
                    e.number = r.number("value", 0, true);
                    break;
                case value_kind::flag: {
                    const json* v = r.field("value");
                    if (v == nullptr || !v->is_boolean()) {
                        r.fail("\"value\" must be true or false");
                    }
                    // A flag travels in the number field as 1 or 0, since input_event has no field
                    // of its own for a command's flag.
                    e.number = v->get<bool>() ? 1.0 : 0.0;
                    break;
                }
                case value_kind::none:
                    break;
            }
            events.push_back(e);
        }
    }
    return events;
}

}  // namespace zarn::ink::inkpad
