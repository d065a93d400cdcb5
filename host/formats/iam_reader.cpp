/*
 * Turns a WhiteboardCaptureSession XML document into strokes, with colours mapped to the nearest
 * colour code and point times kept when complete. read() checks the root, passes each StrokeSet
 * down through readStrokeSet and readStroke, and finishes with keepTimes and the canvas. While
 * strokes are read, their times gather in a separate list in the same order, to be matched up
 * again at the end. Unknown elements and colours give a warning, but a bad coordinate ends the
 * reading with an ink_file_error.
 */
#include "host/formats/iam_reader.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "host/color_codes.h"
#include "host/formats/number_text.h"
#include "host/formats/xml_reading.h"
#include "host/input/point_time.h"

namespace zarn::ink::host {

namespace {

// An object reads one document: read() moves the result out and the gathered times are not reset.
// The text is held as a view and must outlive the reader.
class iam_reader {
public:
    iam_reader(std::string_view text, const std::string& name) : _text(text), _name(name) {}

    ink_document read() {
        const xml_tree document = parseInkXml(_text, _name);
        const xml_node root = document.root();
        if (root.name() != "WhiteboardCaptureSession") {
            throw ink_file_error(_name, line(root),
                                 std::string("expected a <WhiteboardCaptureSession> element at "
                                             "the top, found <")
                                     .append(root.name())
                                     .append(">"));
        }
        for (xml_node child : root.children()) {
            if (!child.isElement()) {
                continue;
            }
            std::string_view kind = child.name();
            if (kind == "StrokeSet") {
                readStrokeSet(child);
            } else if (kind == "WhiteboardDescription" || kind == "General") {
                // Appended rather than "<" + std::string(kind), here and above: GCC 12 at -O3
                // warns falsely (-Wrestrict) inside that operator.
                note(std::string(kind), child,
                     std::string("<").append(kind).append("> not used for a picture"));
            } else {
                warn("element:" + std::string(kind), child,
                     "element <" + std::string(kind) + "> ignored");
            }
        }
        // Has to wait for the last StrokeSet, since the earliest time and the completeness of the
        // times are known only then.
        keepTimes();
        _result.canvas = canvasAroundInk(_result.strokes);
        // A member is not moved by a plain return, so without std::move the document would be
        // copied.
        return std::move(_result);
    }

private:
    // The points' times after the session's earliest, in aux1 (host/input/point_time.h), when
    // every point has one.
    void keepTimes() {
        // One point without a usable time, in whichever stroke, leaves the whole document untimed.
        if (_untimed || _timesMs.empty()) {
            return;
        }
        // The minimum rather than the first time, so offsets stay at zero or above even when
        // points are out of order. Times of 12.5 and 12.52 seconds, stored as 12500 and 12520 ms,
        // become offsets of 0 and about 20 ms.
        const double earliest = *std::min_element(_timesMs.begin(), _timesMs.end());
        // Runs on across strokes without a reset. It relies on readStroke pushing one time for
        // each point it appends, in the same order.
        std::size_t next = 0;
        for (const auto& stroke : _result.strokes) {
            std::vector<ink_point> points = stroke->points()->points();
            for (ink_point& point : points) {
                point.aux1 = input::pointTimeFromMs(_timesMs[next++] - earliest);
            }
            *stroke->points() = ink_point_list(std::move(points));
        }
        _result.timed = true;
    }

    void readStrokeSet(const xml_node& set) {
        for (xml_node child : set.children()) {
            if (!child.isElement()) {
                continue;
            }
            if (std::string_view(child.name()) != "Stroke") {
                warn("element:" + std::string(child.name()), child,
                     "element <" + std::string(child.name()) + "> ignored");
                continue;
            }
            readStroke(child);
        }
    }

    void readStroke(const xml_node& node) {
        // Checked before the cast below, which would otherwise wrap and give two strokes the same
        // number.
        if (_result.strokes.size() >= std::numeric_limits<std::uint32_t>::max()) {
            fail(node, "more strokes than 2^32 - 1");
        }
        auto stroke =
            std::make_shared<ink_stroke>(static_cast<std::uint32_t>(_result.strokes.size()));
        if (node.hasAttribute("colour")) {
            const std::string_view colour = node.attribute("colour");
            if (auto color = parseColor(colour)) {
                stroke->setColor(nearestColorCode(*color));
            } else {
                // The colour is part of the key, so each different unreadable value is reported
                // once, and the stroke keeps the colour it was constructed with.
                warn(std::string("colour:").append(colour), node,
                     std::string("stroke colour \"").append(colour) +
                         "\" not understood; drawn black");
            }
        }
        for (xml_node point : node.children()) {
            if (!point.isElement()) {
                continue;
            }
            if (std::string_view(point.name()) != "Point") {
                warn("element:" + std::string(point.name()), point,
                     "element <" + std::string(point.name()) + "> ignored");
                continue;
            }
            const float x = coordinate(point, "x");
            const float y = coordinate(point, "y");
            double seconds = 0.0;
            if (point.hasAttribute("time")) {
                note("time", point, "point times not used for a picture");
                const parsed_number parsed = parseDecimal(point.attribute("time"));
                seconds = parsed.value;
                // A bad time is not an error, unlike a bad coordinate: the point is kept and only
                // the timing of the document is given up.
                if (parsed.status != number_status::ok || !std::isfinite(seconds)) {
                    _untimed = true;
                }
            } else {
                _untimed = true;
            }
            // Pushed even when the time is missing or unreadable, so that the list stays in step
            // with the points.
            _timesMs.push_back(seconds * 1000.0);
            stroke->append(x, y, 1.0f);
        }
        // The stroke joins the list only now, so while its points are read the list's size is its
        // own index, and coordinate adds 1 to name it as a user counts. A stroke without points is
        // added too.
        _result.strokes.push_back(std::move(stroke));
    }

    float coordinate(const xml_node& point, const char* name) {
        std::string_view text = point.attribute(name);
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
            text.remove_prefix(1);
        }
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
            text.remove_suffix(1);
        }
        // Spaces and tabs around the number were removed above, so " 12.5 " reads as 12.5.
        const parsed_number parsed = parseDecimal(text);
        const double value = parsed.value;
        if (parsed.status == number_status::not_a_number) {
            fail(point, std::string("stroke ") + std::to_string(_result.strokes.size() + 1) +
                            ": a <Point> without a number in " + name);
        }
        // Compared as a double, before the narrowing to float below.
        if (parsed.status == number_status::out_of_range || std::fabs(value) > maxInkValue) {
            fail(point, std::string("stroke ") + std::to_string(_result.strokes.size() + 1) + ": " +
                            name + " out of range (at most 1e7 in magnitude)");
        }
        return static_cast<float>(value);
    }

    std::string line(const xml_node& node) { return _lines.lineOf(node); }

    // Reports the first occurrence for a key and drops the rest: 500 points with a time give one
    // note, carrying the line of the first. The prefixes "w:" and "n:" let warn and note share one
    // set without hiding each other's messages.
    void warn(const std::string& key, const xml_node& node, const std::string& message) {
        if (_reported.insert("w:" + key).second) {
            _result.warnings.push_back(_name + ":" + line(node) + ": " + message);
        }
    }

    void note(const std::string& key, const xml_node& node, const std::string& message) {
        if (_reported.insert("n:" + key).second) {
            _result.notes.push_back(_name + ":" + line(node) + ": " + message);
        }
    }

    [[noreturn]] void fail(const xml_node& node, const std::string& message) {
        throw ink_file_error(_name, line(node), message);
    }

    std::string_view _text;
    std::string _name;
    // Initialised from _text, so it must stay declared after it: members are initialised in order
    // of declaration.
    text_lines _lines{_text};
    std::set<std::string> _reported;
    std::vector<double> _timesMs;  // every point's time, in order
    bool _untimed = false;         // a point without a time that reads as a number
    ink_document _result;
};

}  // namespace

ink_document parseIamInk(std::string_view text, const std::string& name) {
    return iam_reader(text, name).read();
}

}  // namespace zarn::ink::host
