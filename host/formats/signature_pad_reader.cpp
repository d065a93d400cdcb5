/*
 * Converts an array of pen groups into one ink document, rebuilding each point's width from the
 * pen's speed. Groups are read in order and each adds at most one stroke; erasing, hidden and
 * empty groups add none. One signature_reader serves the whole file, because it remembers which
 * notes and warnings were already given. A fault in a group is thrown through to the caller, so no
 * partial drawing is returned.
 */
#include "host/formats/signature_pad_reader.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "host/color_codes.h"
#include "host/formats/stroke_widths.h"

namespace zarn::ink::host {

namespace {

constexpr const char* penKeys[] = {
    "penColor", "dotSize", "minWidth", "maxWidth", "velocityFilterWeight", "compositeOperation"};

class signature_reader {
public:
    explicit signature_reader(const std::string& name) : _name(name) {}

    ink_document read(const json_value& root) {
        ink_document document;
        for (std::size_t g = 0; g < root.size(); ++g) {
            readGroup(root.element(g), std::string("/").append(std::to_string(g)), document);
        }
        document.canvas = canvasAroundInk(document.strokes);
        return document;
    }

private:
    [[noreturn]] void fail(const std::string& place, const std::string& message) const {
        throw ink_file_error(_name, place, message);
    }

    // The fallback covers a missing or null field only; a value of another type, NaN or one too
    // large is a fault.
    double number(const json_value& object, const char* key, const std::string& place,
                  double fallback) const {
        const auto value = object.find(key);
        if (!value || value->isNull()) {
            return fallback;
        }
        if (!value->isNumber() || !(std::fabs(value->number()) <= maxInkValue)) {
            fail(place + "/" + key, "expected a number of at most 1e7 in magnitude");
        }
        return value->number();
    }

    void readGroup(const json_value& group, const std::string& place, ink_document& document) {
        if (!group.isObject()) {
            fail(place, std::string("expected a group object, found ") + group.typeName());
        }
        if (auto operation = group.find("compositeOperation");
            operation && operation->isString() && operation->string() == "destination-out") {
            // insert().second is true only the first time, so many such groups give one note,
            // naming the first. Returning here also leaves the group's other fields unchecked.
            if (_noted.insert("eraser").second) {
                document.notes.push_back(_name + ":" + place +
                                         ": groups drawn with destination-out erase; left out");
            }
            return;
        }
        // The order matters: minWidth is settled first and then bounds maxWidth from below. A
        // group with 3 and 2 gets 3 and 3, a constant width.
        const double minWidth = std::max(0.0, number(group, "minWidth", place, 0.5));
        const double maxWidth = std::max(minWidth, number(group, "maxWidth", place, 2.5));
        const double dotSize = std::max(0.0, number(group, "dotSize", place, 0.0));
        // Within 0 to 1 the smoothing below stays a weighted mean, so the speed cannot turn
        // negative.
        const double weight =
            std::clamp(number(group, "velocityFilterWeight", place, 0.7), 0.0, 1.0);
        rgba color{0.0f, 0.0f, 0.0f, 1.0f};
        if (auto pen = group.find("penColor"); pen && pen->isString()) {
            if (auto parsed = parseColorWithAlpha(pen->string())) {
                // The "color:" prefix keeps colour texts apart from the other keys in _noted; each
                // distinct unreadable colour warns once.
                color = *parsed;
            } else if (_noted.insert("color:" + std::string(pen->string())).second) {
                document.warnings.push_back(_name + ":" + place + "/penColor: colour \"" +
                                            std::string(pen->string()) +
                                            "\" not understood; drawn black");
            }
        }
        const ink_look look = inkLook(color, whitePage);
        const auto points = group.find("points");
        if (!points || !points->isArray()) {
            fail(place + "/points", "expected an array of points");
        }
        // Comes after the check of "points", so a hidden group still needs that array, though its
        // points are not examined.
        if (look.hidden) {
            if (_noted.insert("hidden").second) {
                document.notes.push_back(_name + ":" + place +
                                         ": white or clear strokes left out (the page hides them)");
            }
            return;
        }
        std::vector<ink_point> ink;
        std::vector<double> times;
        ink.reserve(points->size());
        for (std::size_t i = 0; i < points->size(); ++i) {
            const json_value p = points->element(i);
            const std::string at = place + "/points/" + std::to_string(i);
            if (!p.isObject() || !p.find("x") || !p.find("y")) {
                fail(at, "expected a point {x, y, time}");
            }
            ink.push_back({static_cast<float>(number(p, "x", at, 0.0)),
                           static_cast<float>(number(p, "y", at, 0.0)), 1.0f, 0, 0});
            const auto time = p.find("time");
            // Times stay double because millisecond counts such as 1700000000000 would lose their
            // small steps in a float.
            times.push_back(time && time->isNumber() ? time->number() : 0.0);
        }
        // An empty group leaves no stroke and uses up no id.
        if (ink.empty()) {
            return;
        }
        const double middle = (minWidth + maxWidth) / 2.0;
        std::vector<float> halfWidths(ink.size());
        if (ink.size() == 1) {
            halfWidths[0] = static_cast<float>(dotSize > 0.0 ? dotSize : middle);
        } else {
            // The library's speed: pixels a millisecond, smoothed point by point.
            double speed = 0.0;
            halfWidths[0] = static_cast<float>(middle);
            for (std::size_t i = 1; i < ink.size(); ++i) {
                const double dt = times[i] - times[i - 1];
                const double distance =
                    std::hypot(double{ink[i].x} - ink[i - 1].x, double{ink[i].y} - ink[i - 1].y);
                // Points with equal times count as speed 0 rather than dividing by zero, and fabs
                // keeps the speed positive when times run backwards.
                const double step = dt != 0.0 && std::isfinite(dt) ? distance / std::fabs(dt) : 0.0;
                // With the defaults, 10 pixels in 10 ms give step 1, speed 0.7 and half width 2.5
                // / 1.7, about 1.47. Another 20 pixels in 10 ms give step 2, speed 1.4 + 0.21 =
                // 1.61 and about 0.96. From speed 4 on, minWidth holds.
                speed = weight * step + (1.0 - weight) * speed;
                halfWidths[i] = static_cast<float>(std::max(maxWidth / (speed + 1.0), minWidth));
            }
        }
        // Guards the narrowing of the stroke count to a 32-bit id.
        if (document.strokes.size() >= std::numeric_limits<std::uint32_t>::max()) {
            fail(place, "more strokes than 2^32 - 1");
        }
        // Must run before `ink` is moved into the stroke.
        const float width = applyPointHalfWidths(ink, halfWidths);
        // The id counts strokes kept, not groups: if the second group erases, the third gets id 1.
        auto stroke =
            std::make_shared<ink_stroke>(static_cast<std::uint32_t>(document.strokes.size()),
                                         std::make_shared<ink_point_list>(std::move(ink)));
        stroke->setWidth(width);
        stroke->setColor(look.color);
        stroke->setHighlighter(look.highlighter);
        document.strokes.push_back(std::move(stroke));
    }

    std::string _name;
    std::set<std::string> _noted;
};

}  // namespace

bool isSignaturePadJson(const json_value& root) {
    if (!root.isArray() || root.size() == 0 || !root.element(0).isObject()) {
        return false;
    }
    const json_value first = root.element(0);
    if (!first.find("points")) {
        return false;
    }
    // One key is enough, and only its presence in the first group is tested; later groups are
    // checked when read.
    return std::any_of(std::begin(penKeys), std::end(penKeys),
                       [&](const char* key) { return first.find(key).has_value(); });
}

ink_file readSignaturePad(const json_value& root, const std::string& name, const read_options&) {
    ink_file file;
    file.format = "signature_pad";
    // The whole file is a single part, number 1, with an empty label.
    file.parts.push_back({1, {}, signature_reader(name).read(root)});
    return file;
}

}  // namespace zarn::ink::host
