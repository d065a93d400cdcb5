/*
 * Turns InkML text into an ink_document. The reader parses the XML, indexes elements by id so that
 * references may point forward, then walks the document in order, carrying the format, brush and
 * transform in force. Each drawn trace becomes a pending stroke, because pressures and times can
 * be scaled only once the whole text has been read; a last pass does that, builds the strokes and
 * sets the canvas. Formats, brushes, contexts and transforms are read once per element and kept in
 * maps. What it passes over gives a warning or a note, while structural faults throw
 * ink_file_error.
 */
#include "host/formats/inkml_reader.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "host/color_codes.h"
#include "host/formats/inkml_brush.h"
#include "host/formats/inkml_trace.h"
#include "host/formats/inkml_transform.h"
#include "host/formats/inkml_units.h"
#include "host/formats/number_text.h"
#include "host/formats/xml_reading.h"
#include "host/input/point_time.h"

namespace zarn::ink::host {

namespace {

using inkml::brush;
using inkml::trace_format;

// Chains of references (a context referring to a context, a brush refining a brush) longer than
// this are cut off, which bounds the reader's recursion; a cycle is cut where it closes.
constexpr int maxReferenceDepth = 16;
// Nesting of trace groups beyond this is refused.
constexpr std::size_t maxGroupDepth = 256;

// The element's name without a namespace prefix.
std::string_view localName(const xml_node& node) {
    return node.localName();
}

std::string_view attribute(const xml_node& node, const char* name) {
    return node.attribute(name);
}

// What is in force at one place of the walk. It is passed and stacked by value, so what a trace
// group or a trace changes through its references ends with that element.
struct state {
    xml_node format;  // empty: the default format, X Y
    brush pen;
    std::optional<inkml::affine> transform;  // the context's canvasTransform; none: identity
    std::optional<double> stepMillimetres;   // an ink source's resolution: one coordinate unit
};

// A trace read, kept until every force in the file is known.
struct pending_stroke {
    // Already mapped by the canvas transform; finishStrokes may still change the pressure and
    // aux1.
    std::vector<ink_point> points;
    std::optional<float> halfWidth;  // none: the brush gives no width
    std::uint32_t color = 1;
    bool highlighter = false;
    bool normaliseByLargest = false;  // forces without a stated range, raw in the pressure field
    std::vector<double> timesMs;      // each point's T in milliseconds; empty without one
};

// One reader serves one document: read() moves the result out, and the maps and the set of
// messages given are not reset. The text is held as a view, so it must outlive the reader.
class inkml_reader {
public:
    inkml_reader(std::string_view text, const std::string& name) : _text(text), _name(name) {}

    ink_document read() {
        _tree.emplace(parseInkXml(_text, _name));
        const xml_node root = _tree->root();
        if (localName(root) != "ink") {
            throw ink_file_error(
                _name, line(root),
                "expected an <ink> element at the top, found <" + std::string(root.name()) + ">");
        }
        // Walking first would make every reference look as if it named nothing, and the canvas
        // needs _result.strokes, which stays empty until finishStrokes.
        indexIds(root);
        walk(root);
        finishStrokes();
        _result.canvas = canvasAroundInk(_result.strokes);
        return std::move(_result);
    }

private:
    std::size_t lineOf(const xml_node& node) { return _lines.lineOf(node.offset()); }

    std::string line(const xml_node& node) { return std::to_string(lineOf(node)); }

    // `key` decides what counts as the same message: only its first use adds a line. A hundred
    // traces naming the same missing brush give one warning, placed at the first of them. note()
    // shares the set, so a key used there silences this one too.
    void warn(const std::string& key, const xml_node& node, const std::string& message) {
        if (_warned.insert(key).second) {
            _result.warnings.push_back(_name + ":" + line(node) + ": " + message);
        }
    }

    // What a static picture cannot use and does not miss: shown only on request (--verbose).
    void note(const std::string& key, const xml_node& node, const std::string& message) {
        if (_warned.insert(key).second) {
            _result.notes.push_back(_name + ":" + line(node) + ": " + message);
        }
    }

    [[noreturn]] void fail(const xml_node& node, const std::string& message) {
        throw ink_file_error(_name, line(node), message);
    }

    // Every element with an xml:id, visited without recursion.
    void indexIds(xml_node root) {
        xml_node node = root;
        while (node) {
            if (node.isElement()) {
                // xml:id wins over a plain id, which is accepted when the first is missing or
                // empty.
                std::string_view id = attribute(node, "xml:id");
                if (id.empty()) {
                    id = attribute(node, "id");
                }
                if (!id.empty()) {
                    // emplace keeps an existing entry, so of two elements with the same id,
                    // references reach the first in the document.
                    _ids.emplace(std::string(id), node);
                }
            }
            if (node.firstChild()) {
                node = node.firstChild();
                continue;
            }
            // At the end of a branch, climb to the nearest ancestor with a next sibling. Stopping
            // at root keeps the visit inside its subtree, and a root without children ends the
            // loop at once.
            while (node && node != root && !node.nextSibling()) {
                node = node.parent();
            }
            if (!node || node == root) {
                break;
            }
            node = node.nextSibling();
        }
    }

    // The element a reference names, or an empty node (with a warning) when it names none.
    xml_node resolve(const xml_node& from, const char* attributeName, std::string_view kind) {
        // References are optional: an absent or empty attribute gives an empty node without a
        // warning.
        std::string_view reference = attribute(from, attributeName);
        if (reference.empty()) {
            return {};
        }
        if (reference.front() != '#') {
            warn(std::string("ref:") + std::string(reference), from,
                 std::string(attributeName) + " \"" + std::string(reference) +
                     "\" is not a reference within this file (#id); ignored");
            return {};
        }
        // The '#' is cut off because _ids holds bare ids. The kind is checked as well: a brushRef
        // of "#c1" is refused when c1 is a context, so callers may read the result as the kind
        // they asked for.
        auto found = _ids.find(std::string(reference.substr(1)));
        if (found == _ids.end() || localName(found->second) != kind) {
            warn(std::string("ref:") + std::string(reference), from,
                 std::string(attributeName) + " \"" + std::string(reference) + "\" names no " +
                     std::string(kind) + "; ignored");
            return {};
        }
        return found->second;
    }

    // Each brush is read once: traces and contexts referring to the same brush share what was
    // read, so a file cannot make the reader walk a long brush again for every trace.
    brush readBrush(const xml_node& node, int depth) {
        // No entry means not read yet, and a filled entry is the finished brush. An entry without
        // a value is a brush still being read further up the call chain, so the references have
        // come back to it; this call then adds nothing, and the outer calls go on with their own
        // properties.
        auto found = _brushes.find(node.key());
        if (found != _brushes.end()) {
            if (!found->second) {
                warn("brushcycle", node, "brush references form a cycle; cut off");
                return {};
            }
            return *found->second;
        }
        if (depth > maxReferenceDepth) {
            warn("brushdepth", node, "brush references nested too deeply; ignored");
            return {};
        }
        // The mark must be set before the reference is followed; otherwise a cycle would run on
        // until the depth limit stopped it.
        _brushes.emplace(node.key(), std::nullopt);  // being read
        brush result;
        // The referred brush is the base and goes first, so that this element's own properties
        // override it. With a red base of width 4, a brush that sets only width 2 ends up red with
        // half width 1.
        if (xml_node base = resolve(node, "brushRef", "brush")) {
            result = readBrush(base, depth + 1);
        }
        for (xml_node property : node.children()) {
            if (!property.isElement()) {
                continue;
            }
            if (localName(property) != "brushProperty") {
                warn(std::string("brushchild:") + std::string(localName(property)), property,
                     "brush element <" + std::string(localName(property)) + "> ignored");
                continue;
            }
            // Properties apply in document order: of two usable widths the later one stands, while
            // an unusable one leaves the earlier in place.
            result = result.refinedBy(readBrushProperty(property));
        }
        _brushes[node.key()] = result;
        return result;
    }

    // Reads one property into an otherwise empty brush, so that refining with it touches just that
    // value. An unusable or unknown property returns the empty brush and changes nothing.
    brush readBrushProperty(const xml_node& property) {
        brush result;
        std::string_view name = attribute(property, "name");
        std::string_view value = attribute(property, "value");
        if (name == "width") {
            double width = 0.0;
            // Written as !(width >= 0.0) so that a NaN would fail as well as a negative number.
            // Zero is accepted.
            if (!parseDouble(value, width) || !(width >= 0.0) || width > maxInkValue) {
                warn("width:" + std::string(value), property,
                     "brush width \"" + std::string(value) + "\" is no usable number; ignored");
            } else {
                // The property gives the full width and the brush keeps half: 3 becomes 1.5. The
                // units go along unconverted, because the length of a coordinate unit is settled
                // only at the trace (readTrace).
                result.halfWidth = static_cast<float>(width / 2.0);
                result.widthUnits = attribute(property, "units");
            }
        } else if (name == "color") {
            // colorCode below sets the same field, so when a brush has both properties the later
            // one decides.
            if (auto color = parseColor(value)) {
                result.color = nearestColorCode(*color);
            } else {
                warn("color:" + std::string(value), property,
                     "brush color \"" + std::string(value) + "\" not understood; ignored");
            }
        } else if (name == "colorCode") {
            // Our writer's own property, for the code no solid colour names (4).
            double code = 0.0;
            // Only whole numbers pass: 2.5 lies in the range but is refused, not rounded.
            if (!parseDouble(value, code) || !(code >= 1.0 && code <= 7.0) ||
                code != std::floor(code)) {
                warn("colorCode:" + std::string(value), property,
                     "brush colorCode \"" + std::string(value) + "\" is not 1 to 7; ignored");
            } else {
                result.color = static_cast<std::uint32_t>(code);
            }
        } else if (name == "transparency") {
            double transparency = 0.0;
            if (!parseDouble(value, transparency)) {
                warn("transparency:" + std::string(value), property,
                     "brush transparency \"" + std::string(value) +
                         "\" is no usable number; ignored");
            } else {
                // Anything above 0 makes a highlighter; there are no degrees. A value of 0 sets
                // false explicitly, which lets a brush undo the highlighter of the brush it refers
                // to.
                result.highlighter = transparency > 0.0;
            }
        } else {
            warn("property:" + std::string(name), property,
                 "brush property \"" + std::string(name) + "\" ignored");
        }
        return result;
    }

    // Trims spaces and tabs, then leaves the parsing to parseDecimal. `value` is written even on
    // failure, so callers must test the result before using it.
    static bool parseDouble(std::string_view text, double& value) {
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
            text.remove_prefix(1);
        }
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
            text.remove_suffix(1);
        }
        const parsed_number parsed = parseDecimal(text);
        value = parsed.value;
        return parsed.status == number_status::ok;
    }

    // A context's brush and format laid over `base`.
    state applyContext(const xml_node& context, state base, int depth) {
        const context_effect& effect = effectOf(context, depth);
        if (effect.setsFormat) {
            base.format = effect.format;
        }
        // The identity is stored as no value, so the flag is needed to tell a context that sets
        // the identity, which must replace an inherited transform, from one without a
        // canvasTransform, which must leave it alone.
        if (effect.setsTransform) {
            base.transform = effect.transform;
        }
        if (effect.stepMillimetres) {
            base.stepMillimetres = effect.stepMillimetres;
        }
        // The pen is merged value by value, whereas the format and the transform are replaced
        // whole.
        base.pen = base.pen.refinedBy(effect.pen);
        return base;
    }

    // What a context sets, read once per context for the same reason as readBrush.
    struct context_effect {
        bool setsFormat = false;
        xml_node format;
        brush pen;
        bool setsTransform = false;
        std::optional<inkml::affine> transform;
        std::optional<double> stepMillimetres;
    };

    // The mapping of a canvasTransform: its first <mapping>, read once per element. Identity,
    // affine and a mapping referred to by mappingRef are applied; any other is warned about and
    // taken as the identity.
    std::optional<inkml::affine> readCanvasTransform(const xml_node& node) {
        // A stored empty value is a finished answer here, the identity, and not the mark of one
        // being read as in _brushes: reading a mapping does not come back to this method.
        auto found = _transforms.find(node.key());
        if (found != _transforms.end()) {
            return found->second;
        }
        std::optional<inkml::affine> result = readMapping(node);
        _transforms.emplace(node.key(), result);
        return result;
    }

    std::optional<inkml::affine> readMapping(const xml_node& transform) {
        xml_node mapping;
        for (xml_node child : transform.children()) {
            if (child.isElement() && localName(child) == "mapping") {
                mapping = child;
                break;
            }
        }
        // A mapping referred to may itself refer on. The bound on the steps also ends a cycle,
        // after which the mapping reached last is read by its own type. A reference that resolve
        // refuses stops the loop and keeps the mapping that made it.
        for (int depth = 0; mapping && depth < maxReferenceDepth; ++depth) {
            xml_node referred = resolve(mapping, "mappingRef", "mapping");
            if (!referred) {
                break;
            }
            mapping = referred;
        }
        if (!mapping) {
            warn("transform:nomapping", transform,
                 "canvasTransform without a mapping; taken as the identity");
            return std::nullopt;
        }
        std::string_view type = attribute(mapping, "type");
        if (type == "identity") {
            return std::nullopt;
        }
        if (type == "affine") {
            std::string text;
            // The matrix may stand in an affine or matrix child or directly as text. Text nodes
            // are joined, but the first such child replaces whatever was gathered before it and
            // ends the search.
            for (xml_node child : mapping.children()) {
                if (child.isElement() &&
                    (localName(child) == "affine" || localName(child) == "matrix")) {
                    text = child.childText();
                    break;
                }
                if (child.isText()) {
                    text += child.text();
                }
            }
            std::vector<std::string> channels;
            for (xml_node child : mapping.children()) {
                if (child.isElement() && localName(child) == "bind") {
                    // The source names the channel; the target stands in when there is no source.
                    std::string_view channel = attribute(child, "source");
                    channels.emplace_back(channel.empty() ? attribute(child, "target") : channel);
                }
            }
            bool ignoredChannels = false;
            if (auto affine = inkml::parseAffineMatrix(text, channels, &ignoredChannels)) {
                if (ignoredChannels) {
                    warn("transform:channels", mapping,
                         "canvasTransform's rows of X and Y also take other channels (time, "
                         "force); that part is left out");
                }
                // A nearly flat matrix is still applied; the warning only explains the odd
                // picture.
                if (inkml::nearlySingular(*affine)) {
                    warn("transform:singular", mapping,
                         "canvasTransform nearly flattens the plane (one direction shrunk "
                         "over a million times more than the other); the ink lands on almost a "
                         "line");
                }
                return affine;
            }
            warn("transform:affine", mapping,
                 "canvasTransform's affine matrix not understood; taken as the identity");
            return std::nullopt;
        }
        warn("transform:" + std::string(type), mapping,
             "canvasTransform mapping of type \"" + std::string(type) +
                 "\" not applied; taken as the identity");
        return std::nullopt;
    }

    // One coordinate unit in millimetres from an ink source's resolution of X, when it has one.
    std::optional<double> sourceStep(const xml_node& source) {
        for (xml_node group : source.children()) {
            if (!group.isElement() || localName(group) != "channelProperties") {
                continue;
            }
            for (xml_node property : group.children()) {
                if (!property.isElement() || localName(property) != "channelProperty" ||
                    attribute(property, "channel") != "X" ||
                    attribute(property, "name") != "resolution") {
                    continue;
                }
                double value = 0.0;
                // The first resolution of X that is a number decides; one that is not is passed
                // over and the search goes on.
                if (parseDouble(attribute(property, "value"), value)) {
                    return inkml::millimetresPerStep(value, attribute(property, "units"));
                }
            }
        }
        return std::nullopt;
    }

    // Gathers what a context sets, from weakest to strongest: the context it refers to, its other
    // references, then its child elements in document order. `none` is static because the method
    // returns a reference.
    const context_effect& effectOf(const xml_node& context, int depth) {
        static const context_effect none;
        auto found = _contexts.find(context.key());
        if (found != _contexts.end()) {
            if (!found->second) {
                warn("contextcycle", context, "context references form a cycle; cut off");
                return none;
            }
            return *found->second;
        }
        if (depth > maxReferenceDepth) {
            warn("contextdepth", context, "context references nested too deeply; ignored");
            return none;
        }
        // Marked before contextRef is followed, as in readBrush, so that a chain leading back here
        // is seen as a cycle.
        _contexts.emplace(context.key(), std::nullopt);  // being read
        context_effect effect;
        auto setFormat = [&](const xml_node& format) {
            effect.setsFormat = true;
            effect.format = format;
        };
        if (xml_node referred = resolve(context, "contextRef", "context")) {
            // This assigns the whole effect, so it must come before the other references and the
            // children; later it would wipe out what they set.
            effect = effectOf(referred, depth + 1);
        }
        auto setSource = [&](const xml_node& source) {
            // A source may state a format, a resolution, both or neither; what it leaves out keeps
            // the value set before.
            if (xml_node format = inkSourceFormat(source)) {
                setFormat(format);
            }
            if (auto step = sourceStep(source)) {
                effect.stepMillimetres = step;
            }
        };
        auto setTransform = [&](const xml_node& transform) {
            effect.setsTransform = true;
            effect.transform = readCanvasTransform(transform);
        };
        if (xml_node source = resolve(context, "inkSourceRef", "inkSource")) {
            setSource(source);
        }
        if (xml_node transform = resolve(context, "canvasTransformRef", "canvasTransform")) {
            setTransform(transform);
        }
        // Coming after inkSourceRef, this replaces the format of the ink source when a context
        // names both.
        if (xml_node format = resolve(context, "traceFormatRef", "traceFormat")) {
            setFormat(format);
        }
        if (xml_node pen = resolve(context, "brushRef", "brush")) {
            effect.pen = effect.pen.refinedBy(readBrush(pen, depth + 1));
        }
        // With a brushRef to a red brush of width 2 and an inline brush that sets only width 5,
        // the context's pen is red with half width 2.5.
        for (xml_node child : context.children()) {
            if (!child.isElement()) {
                continue;
            }
            std::string_view kind = localName(child);
            if (kind == "traceFormat") {
                setFormat(child);
            } else if (kind == "brush") {
                effect.pen = effect.pen.refinedBy(readBrush(child, depth + 1));
            } else if (kind == "inkSource") {
                setSource(child);
            } else if (kind == "canvasTransform") {
                setTransform(child);
            } else if (kind == "canvas" || kind == "timestamp") {
                note("contextchild:" + std::string(kind), child,
                     "context element <" + std::string(kind) + "> not used for a picture");
            } else {
                warn("contextchild:" + std::string(kind), child,
                     "context element <" + std::string(kind) + "> ignored");
            }
        }
        // Fills the entry marked as being read and returns the stored copy, since the local one
        // ends with this call.
        return *(_contexts[context.key()] = effect);
    }

    // The trace format an ink source describes, with or without a namespace prefix.
    static xml_node inkSourceFormat(const xml_node& source) {
        for (xml_node child : source.children()) {
            if (child.isElement() && localName(child) == "traceFormat") {
                return child;
            }
        }
        return {};
    }

    // Walks the children of <ink> and of trace groups in document order, without recursion.
    void walk(const xml_node& root) {
        struct level {
            xml_node next;
            state current;
        };
        std::vector<level> stack;
        // The level of the root's children lies at the bottom until they run out, so a stack size
        // of 1 below means a direct child of the root.
        stack.push_back({root.firstChild(), state{}});
        while (!stack.empty()) {
            xml_node node = stack.back().next;
            if (!node) {
                stack.pop_back();
                continue;
            }
            // The level moves on before the node is handled: a trace group pushes a new level on
            // top, and the walk must continue after the group once that level is popped.
            stack.back().next = node.nextSibling();
            if (!node.isElement()) {
                continue;
            }
            // A reference, so that a context, format or brush met here holds for later siblings
            // and for groups opened after it.
            state& current = stack.back().current;
            std::string_view kind = localName(node);
            if (kind == "trace") {
                readTrace(node, current);
            } else if (kind == "traceGroup") {
                if (stack.size() >= maxGroupDepth) {
                    fail(node, "trace groups nested deeper than " + std::to_string(maxGroupDepth) +
                                   " levels");
                }
                // The copy is made before push_back, which may move the levels and leave `current`
                // dangling; nothing after the push may use it.
                state inner = withReferences(node, current);
                stack.push_back({node.firstChild(), inner});
            } else if (kind == "context") {
                current = applyContext(node, current, 0);
            } else if (kind == "traceFormat" && stack.size() == 1) {
                current.format = node;
            } else if (kind == "brush" && stack.size() == 1) {
                // This replaces the pen whole, unlike a brushRef, which refines it: values the new
                // brush leaves out become unset again.
                current.pen = readBrush(node, 0);
            } else if (kind == "definitions" || kind == "annotation" || kind == "annotationXML" ||
                       kind == "inkSource" || kind == "canvasTransform" || kind == "canvas" ||
                       kind == "mapping") {
                // Definitions are reached through their ids; annotations describe, they draw
                // nothing.
            } else if (kind == "traceView" || kind == "timestamp") {
                // A view selects traces that are drawn anyway; time does not show in a picture.
                note("element:" + std::string(kind), node,
                     "element <" + std::string(kind) + "> not used for a picture");
            } else {
                warn("element:" + std::string(kind), node,
                     "element <" + std::string(kind) + "> ignored");
            }
        }
    }

    // `base` with the element's contextRef and brushRef applied.
    state withReferences(const xml_node& node, state base) {
        // The context goes first so that a brushRef on the same element overrides the context's
        // brush. The depth starts at 1 because one reference has already been followed.
        if (xml_node context = resolve(node, "contextRef", "context")) {
            base = applyContext(context, base, 1);
        }
        if (xml_node pen = resolve(node, "brushRef", "brush")) {
            base.pen = base.pen.refinedBy(readBrush(pen, 1));
        }
        return base;
    }

    const trace_format& formatOf(const xml_node& node) {
        auto found = _formats.find(node.key());
        if (found != _formats.end()) {
            return found->second;
        }
        return _formats.emplace(node.key(), readFormat(node)).first->second;
    }

    trace_format readFormat(const xml_node& node) {
        if (!node) {
            return inkml::defaultTraceFormat();
        }
        trace_format format;
        std::size_t x = trace_format::npos, y = trace_format::npos;
        auto addChannel = [&](const xml_node& channel, bool intermittent) {
            std::string name(attribute(channel, "name"));
            // Positions count regular and intermittent channels together, in document order; the
            // first regularCount of them are the regular ones.
            std::size_t position = format.channels.size();
            format.channels.push_back({name, attribute(channel, "type") == "boolean"});
            if (!intermittent) {
                ++format.regularCount;
            }
            // X and Y count only as regular channels. Listed as intermittent they fall through to
            // the note at the end, and the format is left without them.
            if (name == "X" && !intermittent) {
                x = position;
                format.xUnits = attribute(channel, "units");
                // Lets readTrace convert a brush width given in other units. Only X is asked; the
                // units of Y are not looked at.
                format.xStepMillimetres = inkml::millimetresPer(format.xUnits);
            } else if (name == "Y" && !intermittent) {
                y = position;
            } else if (name == "F") {
                // Unlike X, Y and T, the force is also accepted as an intermittent channel.
                format.force = position;
                double low = 0.0, high = 0.0;
                // Max must lie above min, which keeps readTrace from dividing by zero. A range
                // that fails this counts as not stated, and the forces are then scaled by the
                // largest in the file.
                if (parseDouble(attribute(channel, "min"), low) &&
                    parseDouble(attribute(channel, "max"), high) && high > low) {
                    format.forceRange = true;
                    format.forceMin = low;
                    format.forceMax = high;
                }
            } else if (name == "T" && !intermittent) {
                // Kept in aux1 for tools that replay the writing (host/input/point_time.h).
                format.time = position;
                const std::string_view units = attribute(channel, "units");
                // The factor brings times to milliseconds: 2.5 in "s" becomes 2500.
                if (units == "s") {
                    format.timeScaleMs = 1000.0;
                } else if (!units.empty() && units != "ms") {
                    warn("units:T:" + std::string(units), channel,
                         "channel \"T\" in \"" + std::string(units) + "\" taken as milliseconds");
                }
                note("channel:" + name, channel, "channel \"" + name + "\" not used for a picture");
            } else if (name == "W") {
                warn("channel:" + name, channel,
                     "channel \"W\" (pen width) ignored: strokes have their brush's width");
            } else {
                // Time, tilt, buttons and the like do not show in a picture.
                note("channel:" + name, channel, "channel \"" + name + "\" not used for a picture");
            }
        };
        for (xml_node child : node.children()) {
            if (!child.isElement()) {
                continue;
            }
            if (localName(child) == "channel") {
                // More channels than regular ones means that an intermittent one has been added. A
                // regular channel after it would break the rule that the first regularCount
                // positions are the regular ones.
                if (format.channels.size() > format.regularCount) {
                    fail(child, "regular channel after intermittent ones");
                }
                addChannel(child, false);
            } else if (localName(child) == "intermittentChannels") {
                for (xml_node channel : child.children()) {
                    if (channel.isElement() && localName(channel) == "channel") {
                        addChannel(channel, true);
                    }
                }
            }
        }
        // Both positions are reset even when only one was missing, so that readTrace can tell an
        // unusable format by x alone. This is no fault yet, as a format may be defined without any
        // trace using it.
        if (x == trace_format::npos || y == trace_format::npos) {
            // Marked unusable: traces in it are skipped.
            format.x = format.y = trace_format::npos;
            return format;
        }
        format.x = x;
        format.y = y;
        return format;
    }

    // Joins the trace's own text nodes; text inside child elements is left out.
    std::string traceText(const xml_node& trace) {
        std::string text;
        for (xml_node child : trace.children()) {
            if (child.isText()) {
                text += child.text();
            }
        }
        return text;
    }

    void readTrace(const xml_node& node, const state& inherited) {
        state current = withReferences(node, inherited);
        std::string_view type = attribute(node, "type");
        if (type == "penUp") {
            note("type:penUp", node, "traces of type \"penUp\" (the pen in the air) not drawn");
            return;
        }
        // A trace without a type is drawn like one of type "penDown".
        if (!type.empty() && type != "penDown") {
            warn("type:" + std::string(type), node,
                 "trace of type \"" + std::string(type) + "\" ignored");
            return;
        }
        if (!attribute(node, "continuation").empty()) {
            note("continuation", node, "continuation of traces: each is drawn as its own stroke");
        }
        const trace_format& format = formatOf(current.format);
        if (format.x == trace_format::npos) {
            warn("noxy", node, "trace ignored: its trace format has no X or Y channel");
            return;
        }
        const std::string text = traceText(node);
        inkml::decoded_trace decoded;
        try {
            decoded = inkml::decodeTrace(text, format, maxInkValue);
        } catch (const inkml::trace_fault& fault) {
            // The text starts at the trace's first child; count its lines from there.
            xml_node first = node.firstChild() ? node.firstChild() : node;
            auto upToFault =
                text.begin() + static_cast<std::ptrdiff_t>(std::min(fault.offset, text.size()));
            auto lineNumber =
                lineOf(first) + static_cast<std::size_t>(std::count(text.begin(), upToFault, '\n'));
            throw ink_file_error(
                _name, std::to_string(lineNumber),
                "trace " + std::to_string(_pending.size() + 1) + ": " + fault.what());
        }
        if (decoded.unknownValues) {
            warn("unknown", node, "unknown values (?) take the channel's previous value");
        }
        std::optional<float> halfWidth = current.pen.halfWidth;
        // A width without units, or in the same units as the X channel, already counts coordinate
        // units and needs no conversion.
        if (halfWidth && !current.pen.widthUnits.empty() &&
            current.pen.widthUnits != format.xUnits) {
            auto widthStep = inkml::millimetresPer(current.pen.widthUnits);
            // The format's own units come before the ink source's resolution, which serves only
            // when they give no length.
            auto coordinateStep =
                format.xStepMillimetres ? format.xStepMillimetres : current.stepMillimetres;
            if (widthStep && coordinateStep) {
                // The conversion goes through millimetres: a half width of 0.5 in a unit of 1 mm,
                // on coordinates of 0.01 mm each, gives 0.5 * 1 / 0.01 = 50.
                halfWidth = static_cast<float>(
                    std::min(*halfWidth * *widthStep / *coordinateStep, maxInkValue));
            } else {
                warn("units:" + current.pen.widthUnits, node,
                     "brush width in \"" + current.pen.widthUnits +
                         "\" taken in the coordinates' units: " +
                         (widthStep ? "they state no length to convert it to"
                                    : "not a length unit"));
            }
        }
        // The points are mapped further down, so the width must be scaled to match: a length
        // factor of 2 turns 50 into 100. This follows the unit conversion, which works in
        // coordinates before the transform.
        if (halfWidth && current.transform) {
            halfWidth = static_cast<float>(
                std::min(*halfWidth * current.transform->lengthFactor(), maxInkValue));
        }
        // finishStrokes numbers the strokes with 32-bit ids, which must not wrap around.
        if (_pending.size() >= std::numeric_limits<std::uint32_t>::max()) {
            fail(node, "more traces than 2^32 - 1");
        }
        pending_stroke stroke;
        stroke.halfWidth = halfWidth;
        // Without a colour the stroke gets code 1; a missing width, by contrast, stays missing.
        stroke.color = current.pen.color.value_or(1);
        stroke.highlighter = current.pen.highlighter.value_or(false);
        const bool hasForce = format.force != trace_format::npos;
        const bool hasTime = format.time != trace_format::npos;
        stroke.points.reserve(decoded.points.size());
        if (hasTime) {
            stroke.timesMs.reserve(decoded.points.size());
        }
        for (const inkml::point& p : decoded.points) {
            double pressure = 1.0;
            if (hasForce && format.forceRange) {
                // Maps the stated range to 0 to 1: with min 100 and max 300, a force of 250 gives
                // 150 / 200 = 0.75. Forces outside the range are clamped to its ends.
                pressure = (p.force - format.forceMin) / (format.forceMax - format.forceMin);
                pressure = std::clamp(pressure, 0.0, 1.0);
            } else if (hasForce) {
                // There is nothing to scale by yet, so the raw force goes in, with negatives
                // raised to 0, and _largestForce follows the maximum over all such traces.
                pressure = std::max(p.force, 0.0);
                _largestForce = std::max(_largestForce, pressure);
                stroke.normaliseByLargest = true;
            }
            double x = p.x, y = p.y;
            if (current.transform) {
                current.transform->apply(x, y);
                // A transform can carry a point beyond the limit even when the values as written
                // were within it. The negated comparison also catches NaN.
                if (!(std::fabs(x) <= maxInkValue) || !(std::fabs(y) <= maxInkValue)) {
                    fail(node, "trace " + std::to_string(_pending.size() + 1) +
                                   ": a point lies beyond 1e7 once its canvasTransform is applied");
                }
            }
            stroke.points.push_back(
                {static_cast<float>(x), static_cast<float>(y), static_cast<float>(pressure), 0, 0});
            if (hasTime) {
                // One time for each point, in the same order: finishStrokes pairs the two lists by
                // index.
                stroke.timesMs.push_back(p.time * format.timeScaleMs);
                _earliestMs = std::min(_earliestMs, stroke.timesMs.back());
            }
        }
        _pending.push_back(std::move(stroke));
    }

    // Forces without a stated range are pressures already when none exceeds 1; otherwise they
    // are scaled so that the largest in the file is 1.
    void finishStrokes() {
        // With 1000 as the largest force, 250 becomes 0.25. With 0.8 as the largest nothing
        // changes; light writing is not stretched up to 1.
        const bool scale = _largestForce > 1.0;
        _result.strokes.reserve(_pending.size());
        // Timed when every trace has a time channel: times after the file's earliest.
        _result.timed = !_pending.empty() &&
                        std::all_of(_pending.begin(), _pending.end(), [](const pending_stroke& s) {
                            // A trace without points has no times either and must not make the
                            // document untimed, whereas a single trace with points but no T does.
                            return !s.timesMs.empty() || s.points.empty();
                        });
        for (pending_stroke& pending : _pending) {
            if (_result.timed) {
                for (std::size_t i = 0; i < pending.timesMs.size(); ++i) {
                    // A time of 5000 with the earliest at 4000 is passed as 1000. All strokes are
                    // measured from the same start, which keeps the pauses between them.
                    pending.points[i].aux1 =
                        input::pointTimeFromMs(pending.timesMs[i] - _earliestMs);
                }
            }
            // Traces with a stated range or without a force channel already lie between 0 and 1,
            // so they keep their pressures even when others in the file are scaled.
            if (scale && pending.normaliseByLargest) {
                for (ink_point& p : pending.points) {
                    p.pressure = static_cast<float>(p.pressure / _largestForce);
                }
            }
            // The id is the number of strokes built so far, so ids run from 0 in document order
            // and skipped traces leave no gaps.
            auto stroke = std::make_shared<ink_stroke>(
                static_cast<std::uint32_t>(_result.strokes.size()),
                std::make_shared<ink_point_list>(std::move(pending.points)));
            // Without a width from the brush none is set, which differs from setting 0.
            if (pending.halfWidth) {
                stroke->setWidth(*pending.halfWidth);
            }
            stroke->setColor(pending.color);
            stroke->setHighlighter(pending.highlighter);
            _result.strokes.push_back(std::move(stroke));
        }
        _pending.clear();
    }

    std::string_view _text;
    std::string _name;
    std::optional<xml_tree> _tree;
    // Initialised from _text, which must therefore stay declared before it: members are
    // initialised in the order of their declaration.
    text_lines _lines{_text};
    std::map<std::string, xml_node> _ids;
    std::map<std::uint32_t, trace_format> _formats;
    // Brushes and contexts read so far; an empty value marks one being read (a cycle).
    std::map<std::uint32_t, std::optional<brush>> _brushes;
    // effectOf and formatOf hand out references into their maps while further entries are added.
    // std::map keeps its elements in place; a container that moves them would leave those
    // references dangling.
    std::map<std::uint32_t, std::optional<context_effect>> _contexts;
    std::map<std::uint32_t, std::optional<inkml::affine>> _transforms;
    // Keys of the warnings and notes already given.
    std::set<std::string> _warned;
    std::vector<pending_stroke> _pending;
    double _largestForce = 0.0;
    // Infinity until a timed point is read, so that the first time becomes the minimum. It is
    // subtracted only where such a point exists.
    double _earliestMs = std::numeric_limits<double>::infinity();
    ink_document _result;
};

}  // namespace

ink_document parseInkml(std::string_view text, const std::string& name) {
    return inkml_reader(text, name).read();
}

// The path also serves as the name that messages show.
ink_document readInkml(const std::filesystem::path& path) {
    return parseInkml(readInkFileText(path), path.string());
}

}  // namespace zarn::ink::host
