/*
 * Builds an ink_file from a parsed tldraw document, with a part for each wanted page and a stroke
 * for each non-empty segment of a visible draw or highlight shape. The schema versions are checked
 * first, because they decide how segment text is decoded. One pass over the records then gathers
 * pages and shapes, and a second stage follows each shape's parents up to its page and places its
 * points through that chain. Malformed fields end the whole read with an ink_file_error naming a
 * path into the JSON, while unknown colours, hidden shapes and other shape types leave a message
 * and go on.
 */
#include "host/formats/tldraw_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "host/color_codes.h"
#include "host/formats/part_selection.h"
#include "host/formats/stroke_widths.h"
#include "host/formats/tldraw_paths.h"

namespace zarn::ink::host {

namespace {

struct tldraw_color {
    const char* name;
    const char* hex;
};

// tldraw's palette as its light theme draws strokes.
constexpr std::array<tldraw_color, 13> palette{{
    {"black", "#1d1d1d"},
    {"grey", "#9fa8b2"},
    {"light-violet", "#e085f4"},
    {"violet", "#ae3ec9"},
    {"blue", "#4465e9"},
    {"light-blue", "#4ba1f1"},
    {"yellow", "#f1ac4b"},
    {"orange", "#e16919"},
    {"green", "#099268"},
    {"light-green", "#4cb05e"},
    {"light-red", "#f87777"},
    {"red", "#e03131"},
    {"white", "#ffffff"},
}};

// The tip's width of each size, in the page's units.
float strokeSize(std::string_view size) {
    if (size == "s") {
        return 2.0f;
    }
    if (size == "l") {
        return 5.0f;
    }
    if (size == "xl") {
        return 10.0f;
    }
    return 3.5f;  // "m", and what a file does not say
}

// How much thinner a point gets at no pressure, as tldraw's freehand strokes of a pen thin.
constexpr double penThinning = 0.65;
// A highlight of size "m" at scale 1 is 3.5 x 5 = 17.5 units wide.
constexpr double highlightSizeFactor = 5.0;

// Where a shape's own coordinates land on its parent: scaled, turned, then moved.
struct placement {
    double x = 0.0, y = 0.0, rotation = 0.0;
    // rotation is in radians, as std::cos takes it. The turned x and y are both worked out before
    // px and py are overwritten, since each needs the two old values. Point (1, 0) with rotation
    // pi/2, x = 10 and y = 0 lands on (10, 1).
    void apply(double& px, double& py) const {
        const double c = std::cos(rotation), s = std::sin(rotation);
        const double rx = px * c - py * s, ry = px * s + py * c;
        px = rx + x;
        py = ry + y;
    }
};

// A shape as the first pass leaves it: the JSON for the later stage, with its placement already
// read and range-checked. The parent is kept as an id because its record may come later in the
// file.
struct shape_record {
    json_value value;
    std::size_t index;  // in "records", for messages
    std::string parent;
    placement place;
};

class tldraw_reader {
public:
    // options is held by reference and so has to outlive the reader; the name is copied.
    tldraw_reader(const std::string& name, const read_options& options)
        : _name(name), _options(options) {}

    // Call it once per object: _shapes and _order are filled here and not emptied. checkVersions
    // comes first because segmentPoints relies on the versions it stores, and all the records are
    // gathered before readPage because a chain may lead through shapes listed after their
    // children.
    ink_file read(const json_value& root) {
        checkVersions(root);
        const auto records = root.find("records");
        if (!records || !records->isArray()) {
            fail("/records", "expected an array of records");
        }
        struct page {
            std::string id, name, order;
        };
        std::vector<page> pages;
        for (std::size_t i = 0; i < records->size(); ++i) {
            const json_value record = records->element(i);
            if (!record.isObject()) {
                continue;
            }
            const std::string type = text(record, "typeName");
            const std::string id = text(record, "id");
            if (type == "page") {
                pages.push_back({id, text(record, "name"), text(record, "index")});
            } else if (type == "shape") {
                shape_record shape{record, i, text(record, "parentId"), {}};
                shape.place.x = number(record, "x", i, 0.0);
                shape.place.y = number(record, "y", i, 0.0);
                shape.place.rotation = number(record, "rotation", i, 0.0);
                _shapes.emplace(id, shape);
                _order.push_back(id);
            }
        }
        if (pages.empty()) {
            pages.push_back({"page:page", "Page 1", "a1"});  // files of one page may leave it out
        }
        // Page order comes from the index strings, compared byte by byte; pages of equal index
        // keep their file order. The part numbers below are positions in this sorted list, so
        // sorting has to come first.
        std::stable_sort(pages.begin(), pages.end(),
                         [](const page& a, const page& b) { return a.order < b.order; });
        ink_file file;
        file.format = "tldraw";
        file.kind = part_kind::page;
        file.partCount = static_cast<std::uint32_t>(
            std::min<std::size_t>(pages.size(), std::numeric_limits<std::uint32_t>::max()));
        for (std::uint32_t p = 0; p < file.partCount; ++p) {
            // Segments on a page that is not wanted are not decoded, so malformed ones there raise
            // no error.
            if (!partWanted(_options, p + 1)) {
                continue;
            }
            ink_part part;
            part.number = p + 1;
            part.label = pages[p].name.empty() ? "page-" + std::to_string(p + 1) : pages[p].name;
            part.document = readPage(pages[p].id);
            file.parts.push_back(std::move(part));
        }
        checkPartRange(_options, file, _name);
        return file;
    }

private:
    [[noreturn]] void fail(const std::string& place, const std::string& message) const {
        throw ink_file_error(_name, place, message);
    }

    static std::string text(const json_value& object, std::string_view key) {
        const auto value = object.find(key);
        return value && value->isString() ? std::string(value->string()) : std::string();
    }

    // A missing key takes the fallback, but a present value of the wrong kind or size is an error.
    // record is the index shown in the error's path, also for values found under props. NaN is
    // refused too, because it fails the <= that is negated.
    double number(const json_value& object, std::string_view key, std::size_t record,
                  double fallback) const {
        const auto value = object.find(key);
        if (!value) {
            return fallback;
        }
        if (!value->isNumber() || !(std::fabs(value->number()) <= maxInkValue)) {
            fail("/records/" + std::to_string(record) + "/" + std::string(key),
                 "expected a number of at most 1e7 in magnitude");
        }
        return value->number();
    }

    // The version a schema gives a shape type: schemaVersion 2 lists sequences, 1 record
    // versions; a file without a schema is of the oldest.
    static std::optional<unsigned> shapeVersion(const json_value& schema, const std::string& type) {
        std::optional<json_value> version;
        // The newer form has a flat key such as com.tldraw.shape.draw; the older one nests the
        // type under shape and subTypeVersions. Where sequences is an object the older form is not
        // tried.
        if (auto sequences = schema.find("sequences"); sequences && sequences->isObject()) {
            version = sequences->find("com.tldraw.shape." + type);
        } else if (auto records = schema.find("recordVersions"); records && records->isObject()) {
            if (auto shape = records->find("shape"); shape && shape->isObject()) {
                if (auto sub = shape->find("subTypeVersions"); sub && sub->isObject()) {
                    version = sub->find(type);
                }
            }
        }
        if (!version || !version->isNumber()) {
            return std::nullopt;
        }
        const double v = version->number();
        // The range is tested before the cast, since converting a double that unsigned cannot hold
        // is undefined.
        return v >= 0.0 && v <= 1.0e6 ? std::optional<unsigned>(static_cast<unsigned>(v))
                                      : std::nullopt;
    }

    // Refuses shape versions newer than the decoders know and stores the ones segmentPoints
    // chooses by. Without a schema both stay 0, the form with points as an array.
    void checkVersions(const json_value& root) {
        const auto format = root.find("tldrawFileFormatVersion");
        if (!format || !format->isNumber() || format->number() != 1.0) {
            fail("/tldrawFileFormatVersion",
                 "a tldraw file of a format version other than 1, which is the one read");
        }
        const auto schema = root.find("schema");
        if (!schema || !schema->isObject()) {
            return;
        }
        // version is a reference to a member, so writing k.version in the loop sets _drawVersion
        // or _highlightVersion even though k is const.
        const struct {
            const char* type;
            const tldraw_shape_versions& read;
            unsigned& version;
        } known[] = {{"draw", tldrawDrawVersions, _drawVersion},
                     {"highlight", tldrawHighlightVersions, _highlightVersion}};
        for (const auto& k : known) {
            const auto version = shapeVersion(*schema, k.type);
            if (version && *version > k.read.newest) {
                fail("/schema", std::string("a tldraw file whose ") + k.type +
                                    " shapes are of version " + std::to_string(*version) +
                                    ", of a schema not read here (versions up to " +
                                    std::to_string(k.read.newest) + " are)");
            }
            k.version = version.value_or(0);
        }
    }

    // The page a shape is on, through the groups and frames it sits in; empty when the chain
    // does not reach a page (or loops).
    std::string pageOf(const std::string& id, std::vector<const shape_record*>& chain) const {
        // Each id found adds its record to chain, innermost shape first, which is the order
        // readShape applies the placements in.
        std::string at = id;
        // A chain without a loop holds each shape once at most and needs one more turn to find the
        // page, so size() + 1 turns are enough; a loop of parents uses them up and gives an empty
        // result.
        for (std::size_t depth = 0; depth <= _shapes.size(); ++depth) {
            const auto found = _shapes.find(at);
            if (found == _shapes.end()) {
                return at.rfind("page:", 0) == 0 ? at : std::string();
            }
            chain.push_back(&found->second);
            at = found->second.parent;
        }
        return {};
    }

    ink_document readPage(const std::string& pageId) {
        ink_document document;
        std::map<std::string, std::size_t> skipped;
        std::size_t skippedCount = 0;
        // Cleared for each page because the messages it holds back go into that page's document;
        // another page gets its own.
        _noted.clear();
        for (const std::string& id : _order) {
            const shape_record& shape = _shapes.at(id);
            std::vector<const shape_record*> chain;
            if (pageOf(id, chain) != pageId) {
                continue;
            }
            const std::string type = text(shape.value, "type");
            if (type != "draw" && type != "highlight") {
                // Groups and frames add no strokes themselves; their placement still counts
                // through the chains of the shapes inside them, so they are not reported as
                // skipped.
                if (type != "group" && type != "frame") {
                    ++skippedCount;
                    ++skipped[type.empty() ? "untyped" : type];
                }
                continue;
            }
            readShape(shape, chain, type == "highlight", document);
        }
        if (skippedCount > 0) {
            std::string types;
            for (const auto& [type, count] : skipped) {
                types += (types.empty() ? "" : ", ") + type;
            }
            document.warnings.push_back(_name + ":/records: " + std::to_string(skippedCount) +
                                        " shape" + (skippedCount == 1 ? "" : "s") +
                                        " other than draw and highlight skipped (" + types +
                                        "): only freehand drawing is ink");
        }
        document.canvas = canvasAroundInk(document.strokes);
        return document;
    }

    // A segment's points as its shape type's version writes them (host/formats/tldraw_paths.h).
    std::vector<tldraw_point> segmentPoints(const json_value& segment, bool highlight,
                                            const std::string& place) const {
        const tldraw_shape_versions& versions =
            highlight ? tldrawHighlightVersions : tldrawDrawVersions;
        const unsigned version = highlight ? _highlightVersion : _drawVersion;
        const auto path = segment.find("path");
        const auto points = segment.find("points");
        // An array is read as objects whatever the version says, and even if a path is present.
        if (points && points->isArray()) {
            std::vector<tldraw_point> out;
            out.reserve(points->size());
            for (std::size_t i = 0; i < points->size(); ++i) {
                const json_value p = points->element(i);
                const std::string at = place + "/points/" + std::to_string(i);
                if (!p.isObject()) {
                    fail(at, "expected a point {x, y, z}");
                }
                // A negative fallback marks the coordinate as required, so x and y fail when
                // missing while z becomes 0.5, the value for no reported pressure.
                auto coordinate = [&](const char* key, double fallback) {
                    const auto v = p.find(key);
                    if (!v) {
                        if (fallback < 0.0) {
                            fail(at, std::string("missing \"") + key + "\" in a point");
                        }
                        return fallback;
                    }
                    if (!v->isNumber() || !(std::fabs(v->number()) <= maxInkValue)) {
                        fail(at + "/" + key, "expected a number of at most 1e7 in magnitude");
                    }
                    return v->number();
                };
                out.push_back({coordinate("x", -1.0), coordinate("y", -1.0), coordinate("z", 0.5)});
            }
            return out;
        }
        const std::string key = path ? "path" : "points";
        const auto encoded = path ? path : points;
        if (!encoded) {
            fail(place, "expected a segment with a path or points");
        }
        if (!encoded->isString()) {
            fail(place + "/" + key,
                 std::string("expected points, an array or a base64 string, found ") +
                     encoded->typeName());
        }
        // A file without a schema has version 0 and so fails here when its segments are text.
        if (version < versions.text) {
            fail(place + "/" + key,
                 "points written as text in a file whose schema says they are objects");
        }
        unsigned dim = 3;
        if (const auto d = segment.find("dim")) {
            if (!d->isNumber() || (d->number() != 2.0 && d->number() != 3.0)) {
                fail(place + "/dim", "expected a dimension of 2 or 3");
            }
            dim = static_cast<unsigned>(d->number());
        }
        std::optional<std::vector<tldraw_point>> out;
        const char* expected;
        if (!path) {
            out = tldrawHalfTriples(encoded->string());
            expected = "base64 of float16 x, y, z triples";
        } else if (version >= versions.residuals) {
            out = tldrawResidualPath(encoded->string(), dim, maxInkValue);
            expected = "a path of predicted points within 1e7";
        } else {
            out = tldrawDeltaPath(encoded->string(), dim);
            expected = "base64 of a float32 point and float16 steps";
        }
        if (!out) {
            fail(place + "/" + key, std::string("not ") + expected);
        }
        return *std::move(out);
    }

    void readShape(const shape_record& shape, const std::vector<const shape_record*>& chain,
                   bool highlight, ink_document& document) {
        const std::string place = "/records/" + std::to_string(shape.index);
        const auto props = shape.value.find("props");
        if (!props || !props->isObject()) {
            fail(place, "a shape without props");
        }
        // scale changes the thickness alone, scaleX and scaleY the points alone.
        const double scale = number(*props, "scale", shape.index, 1.0);
        const double scaleX = number(*props, "scaleX", shape.index, 1.0);
        const double scaleY = number(*props, "scaleY", shape.index, 1.0);
        const auto isPen = props->find("isPen");
        const bool pen = isPen && isPen->isBoolean() && isPen->boolean();
        // The magnitude of scale is taken because applyPointHalfWidths wants widths that are not
        // negative.
        const double size = strokeSize(text(*props, "size")) * std::fabs(scale) *
                            (highlight ? highlightSizeFactor : 1.0);
        std::optional<rgba> color;
        const std::string colorName = text(*props, "color");
        for (const tldraw_color& c : palette) {
            if (colorName == c.name) {
                color = parseColorWithAlpha(c.hex);
            }
        }
        if (!color) {
            // insert reports true just the first time, so an unknown colour is mentioned once a
            // page; a shape that names no colour is drawn black without a message.
            if (!colorName.empty() && _noted.insert("color:" + colorName).second) {
                document.warnings.push_back(_name + ":" + place + "/props/color: colour \"" +
                                            colorName + "\" not known; drawn black");
            }
            color = rgba{0.0f, 0.0f, 0.0f, 1.0f};
        }
        const double opacity = number(shape.value, "opacity", shape.index, 1.0);
        const ink_look look = inkLook(*color, whitePage, static_cast<float>(opacity), highlight);
        // Decided before the segments are looked at, so a hidden shape is not checked further.
        if (look.hidden) {
            if (_noted.insert("hidden").second) {
                document.notes.push_back(_name + ":" + place +
                                         ": white or clear shapes left out (the page hides them)");
            }
            return;
        }
        const auto segments = props->find("segments");
        if (!segments || !segments->isArray()) {
            fail(place + "/props/segments", "expected an array of segments");
        }
        for (std::size_t s = 0; s < segments->size(); ++s) {
            const json_value segment = segments->element(s);
            const std::string at = place + "/props/segments/" + std::to_string(s);
            if (!segment.isObject()) {
                fail(at, "expected a segment with a path or points");
            }
            const std::vector<tldraw_point> local = segmentPoints(segment, highlight, at);
            if (local.empty()) {
                continue;
            }
            std::vector<ink_point> points;
            std::vector<float> halfWidths;
            points.reserve(local.size());
            for (const tldraw_point& p : local) {
                // Scaling happens in the shape's own axes, before the turn and move. The chain
                // then runs outward: a shape at x = 10 in a group at x = 100, neither turned, puts
                // local x = 1 at 11 and then at 111.
                double x = p.x * scaleX, y = p.y * scaleY;
                for (const shape_record* level : chain) {
                    level->place.apply(x, y);
                }
                // Tested again here since values within the limit can add up past it.
                if (!(std::fabs(x) <= maxInkValue) || !(std::fabs(y) <= maxInkValue)) {
                    fail(at, "a point lies beyond 1e7 once its shape is placed on the page");
                }
                // Pressure 1 lets a stroke not made by a pen draw at exactly its width; for a pen
                // it is replaced below.
                points.push_back({static_cast<float>(x), static_cast<float>(y), 1.0f, 0, 0});
                // At size 3.5 a pen's half width runs from 0.175 x 3.5 = 0.6125 at pressure 0 to
                // 0.825 x 3.5 = 2.8875 at 1, with 1.75, half the size, at 0.5.
                const double pressure = pen ? std::clamp(p.z, 0.0, 1.0) : 0.5;
                halfWidths.push_back(
                    static_cast<float>(size * (0.5 - penThinning * (0.5 - pressure))));
            }
            // Strokes are numbered from 0 by their position, in a std::uint32_t that this test
            // keeps from wrapping.
            if (document.strokes.size() >= std::numeric_limits<std::uint32_t>::max()) {
                fail(at, "more strokes on a page than 2^32 - 1");
            }
            float width = static_cast<float>(size / 2.0);
            // Has to run before points is moved into the stroke, as it rewrites the pressures in
            // place.
            if (pen) {
                width = applyPointHalfWidths(points, halfWidths);
            }
            auto stroke =
                std::make_shared<ink_stroke>(static_cast<std::uint32_t>(document.strokes.size()),
                                             std::make_shared<ink_point_list>(std::move(points)));
            stroke->setWidth(width);
            stroke->setColor(look.color);
            stroke->setHighlighter(look.highlighter);
            document.strokes.push_back(std::move(stroke));
        }
    }

    std::string _name;
    const read_options& _options;
    unsigned _drawVersion = 0, _highlightVersion = 0;
    std::map<std::string, shape_record> _shapes;
    std::vector<std::string> _order;  // shapes in file order
    // Keys of messages already given on the current page: "color:" with the colour's name, or
    // "hidden".
    std::set<std::string> _noted;
};

}  // namespace

// Looks for the key and not its value, so a file of another format version is recognised here and
// then refused with a message of its own by checkVersions.
bool isTldrawJson(const json_value& root) {
    return root.isObject() && root.find("tldrawFileFormatVersion").has_value();
}

ink_file readTldraw(const json_value& root, const std::string& name, const read_options& options) {
    return tldraw_reader(name, options).read(root);
}

}  // namespace zarn::ink::host
