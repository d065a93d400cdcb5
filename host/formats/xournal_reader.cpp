/*
 * Reads a Xournal document into pages of strokes with colours, widths and points. readXournal
 * makes one xournal_reader for one call of read(), which walks the root's children and hands each
 * wanted page to readPage, which in turn passes strokes to readStroke. A page's background sets
 * the paper colour that later strokes are judged against, so elements are taken in document order.
 * Oddities that need not stop the reading go through warn and note, which share _noted to report
 * each kind once per page; unusable sizes, widths or coordinates throw with the line. read() moves
 * _file out, so a reader serves once.
 */
#include "host/formats/xournal_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <set>

#include "host/color_codes.h"
#include "host/formats/number_text.h"
#include "host/formats/part_selection.h"
#include "host/formats/stroke_widths.h"
#include "host/formats/xml_reading.h"

namespace zarn::ink::host {

namespace {

// One palette entry; the name must match the file's spelling exactly, case included.
struct named_color {
    const char* name;
    rgba color;
};

// Xournal's own palette, which its files name: pens, then the page colours of its backgrounds.
constexpr std::array<named_color, 11> penColors{{
    {"black", {0.0f, 0.0f, 0.0f, 1.0f}},
    {"blue", {channel(0x33), channel(0x33), channel(0xcc), 1.0f}},
    {"red", {1.0f, 0.0f, 0.0f, 1.0f}},
    {"green", {0.0f, channel(0x80), 0.0f, 1.0f}},
    {"gray", {channel(0x80), channel(0x80), channel(0x80), 1.0f}},
    {"lightblue", {0.0f, channel(0xc0), 1.0f, 1.0f}},
    {"lightgreen", {0.0f, 1.0f, 0.0f, 1.0f}},
    {"magenta", {1.0f, 0.0f, 1.0f, 1.0f}},
    {"orange", {1.0f, channel(0x80), 0.0f, 1.0f}},
    {"yellow", {1.0f, 1.0f, 0.0f, 1.0f}},
    {"white", {1.0f, 1.0f, 1.0f, 1.0f}},
}};
// The same name can mean another colour here: "blue" is a dark pen but a pale page, so the two
// palettes must stay apart.
constexpr std::array<named_color, 6> pageColors{{
    {"white", {1.0f, 1.0f, 1.0f, 1.0f}},
    {"yellow", {1.0f, 1.0f, channel(0x80), 1.0f}},
    {"pink", {1.0f, channel(0xc0), channel(0xd4), 1.0f}},
    {"orange", {1.0f, channel(0xc0), channel(0x80), 1.0f}},
    {"blue", {channel(0xa0), channel(0xe8), 1.0f, 1.0f}},
    {"green", {channel(0x80), 1.0f, channel(0xc0), 1.0f}},
}};

template <std::size_t N>
std::optional<rgba> xournalColor(std::string_view text, const std::array<named_color, N>& names) {
    for (const named_color& named : names) {
        if (text == named.name) {
            return named.color;
        }
    }
    // Text that is no palette name is tried as a colour code; the result is empty when that fails
    // too, and callers choose the fallback.
    return parseColorWithAlpha(text);
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The numbers of a list separated by white space, up to the first word that is not one.
std::vector<double> leadingNumbers(std::string_view text) {
    std::vector<double> values;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isSpace(text[i])) {
            ++i;
        }
        std::size_t end = i;
        while (end < text.size() && !isSpace(text[end])) {
            ++end;
        }
        // An empty word means that only white space was left, so the list ends here.
        if (end == i) {
            break;
        }
        const parsed_number parsed = parseDecimal(text.substr(i, end - i));
        // The words after the first bad one are not looked at: "2 x 3" gives only 2, which
        // allNumbers() then detects.
        if (parsed.status != number_status::ok) {
            break;
        }
        values.push_back(parsed.value);
        i = end;
    }
    return values;
}

// Whether the list holds `count` words in all, so that every one was a number.
bool allNumbers(std::string_view text, std::size_t count) {
    // Counts the words and compares them with how many numbers leadingNumbers() got from the same
    // text: "2 x 3" has three words against one number, so the answer is false.
    std::size_t words = 0;
    bool inWord = false;
    for (char c : text) {
        if (isSpace(c)) {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++words;
        }
    }
    return words == count;
}

// The numbers of a list separated by white space; nothing when one is not a number.
std::optional<std::vector<double>> numbers(std::string_view text) {
    // An empty or blank text gives an empty list, not a failure, since zero words match zero
    // numbers.
    std::vector<double> values = leadingNumbers(text);
    if (!allNumbers(text, values.size())) {
        return std::nullopt;
    }
    return values;
}

class xournal_reader {
public:
    xournal_reader(std::string_view text, const std::string& name, const read_options& options)
        : _text(text), _name(name), _options(options) {}

    ink_file read() {
        // The tree must live until read() returns, because the nodes and the names taken from it
        // are views into it and into _text.
        const xml_tree tree = parseInkXml(_text, _name);
        const xml_node root = tree.root();
        if (root.name() != "xournal") {
            throw ink_file_error(_name, _lines.lineOf(root),
                                 "expected a <xournal> element at the top, found <" +
                                     std::string(root.name()) + ">");
        }
        _file.format = "xournal";
        _file.kind = part_kind::page;
        std::uint32_t pages = 0;
        for (xml_node child : root.children()) {
            if (!child.isElement()) {
                continue;
            }
            const std::string_view kind = child.name();
            if (kind == "page") {
                // The test comes before the increment, so the 32-bit page count cannot wrap to 0.
                if (pages == std::numeric_limits<std::uint32_t>::max()) {
                    fail(child, "more pages than 2^32 - 1");
                }
                // Pages are counted whether wanted or not, so their numbers are places in the
                // file. A page that is not wanted is never read, and faults inside it do not
                // surface.
                ++pages;
                if (partWanted(_options, pages)) {
                    _file.parts.push_back(readPage(child, pages));
                }
            } else if (kind != "title" && kind != "preview") {
                // These warnings belong to no page, so they are held back until all parts are
                // read.
                _fileWarnings.push_back(_name + ":" + _lines.lineOf(child) + ": element <" +
                                        std::string(kind) + "> ignored");
            }
        }
        _file.partCount = pages;
        if (pages == 0) {
            throw ink_file_error(_name, "", "a Xournal document without pages");
        }
        checkPartRange(_options, _file, _name);
        // Every page read gets the file's warnings ahead of its own, since warnings are kept per
        // document.
        for (ink_part& part : _file.parts) {
            part.document.warnings.insert(part.document.warnings.begin(), _fileWarnings.begin(),
                                          _fileWarnings.end());
        }
        // A member is not moved implicitly on return; without std::move the whole file would be
        // copied.
        return std::move(_file);
    }

private:
    [[noreturn]] void fail(const xml_node& node, const std::string& message) {
        throw ink_file_error(_name, _lines.lineOf(node), message);
    }

    double pageSide(const xml_node& page, const char* attribute) {
        const parsed_number side = parseDecimal(page.attribute(attribute));
        // Written as !(value > 0) so that a NaN, for which every comparison is false, is refused
        // as well.
        if (side.status != number_status::ok || !(side.value > 0.0) || side.value > maxCanvasSide) {
            fail(page, std::string("a page whose ") + attribute +
                           " is not a number greater than 0 and at most 1e6");
        }
        return side.value;
    }

    ink_part readPage(const xml_node& page, std::uint32_t number) {
        ink_part part;
        part.number = number;
        part.label = "page-" + std::to_string(number);
        ink_document& document = part.document;
        document.canvas = {0.0f, 0.0f, static_cast<float>(pageSide(page, "width")),
                           static_cast<float>(pageSide(page, "height")), true};
        // White holds until a background element is met; strokes that stand before it are judged
        // against white.
        rgb paper = whitePage;
        std::size_t notInk = 0;
        std::set<std::string> notInkKinds;
        // Starting afresh lets each page report its own first case of a kind, even if an earlier
        // page had the same.
        _noted.clear();
        for (xml_node child : page.children()) {
            if (!child.isElement()) {
                continue;
            }
            const std::string_view kind = child.name();
            if (kind == "background") {
                paper = background(child, document);
            } else if (kind == "layer") {
                for (xml_node item : child.children()) {
                    if (!item.isElement()) {
                        continue;
                    }
                    if (item.name() == "stroke") {
                        readStroke(item, paper, document);
                    } else {
                        ++notInk;
                        // The set keeps each kind once and in order: two <text> and one <image>
                        // give "3 elements other than strokes skipped (image, text)".
                        notInkKinds.emplace(item.name());
                    }
                }
            } else {
                // The element's name is part of the key, so each unknown kind gets one note on the
                // page.
                note(document, "element:" + std::string(kind), child,
                     "element <" + std::string(kind) + "> of a page ignored");
            }
        }
        if (notInk > 0) {
            std::string kinds;
            for (const std::string& k : notInkKinds) {
                kinds += (kinds.empty() ? "" : ", ") + k;
            }
            document.warnings.push_back(_name + ":" + _lines.lineOf(page) + ": page " +
                                        std::to_string(number) + ": " + std::to_string(notInk) +
                                        " element" + (notInk == 1 ? "" : "s") + " other than " +
                                        "strokes skipped (" + kinds + "): only strokes are ink");
        }
        return part;
    }

    // Only a solid background with a readable colour returns that colour; anything else falls
    // through to a note and white paper.
    rgb background(const xml_node& node, ink_document& document) {
        const std::string_view type = node.attribute("type");
        if (type == "solid") {
            if (auto color = xournalColor(node.attribute("color"), pageColors)) {
                return color->opaque();
            }
        }
        note(document, "background", node,
             "page background (ruling, PDF or image) not drawn; the page is taken as " +
                 std::string(type == "solid" ? "white" : "white paper"));
        return whitePage;
    }

    void readStroke(const xml_node& node, const rgb& paper, ink_document& document) {
        const std::string_view tool = node.attribute("tool");
        if (tool == "eraser") {
            note(document, "eraser", node, "eraser strokes are not ink; left out");
            return;
        }
        // A stroke without a tool is a pen and needs no warning. An unknown tool continues below
        // as a pen, because only "highlighter" sets the flag given to inkLook.
        if (!tool.empty() && tool != "pen" && tool != "highlighter") {
            warn(document, "tool:" + std::string(tool), node,
                 "stroke of tool \"" + std::string(tool) + "\" drawn as a pen");
        }
        // A missing colour means black without a warning; a colour that is present but unreadable
        // leaves this empty, which warns and then falls back to black.
        const auto color = node.hasAttribute("color")
                               ? xournalColor(node.attribute("color"), penColors)
                               : std::optional<rgba>(rgba{0.0f, 0.0f, 0.0f, 1.0f});
        if (!color) {
            warn(document, "color:" + std::string(node.attribute("color")), node,
                 "stroke colour \"" + std::string(node.attribute("color")) +
                     "\" not understood; drawn black");
        }
        const ink_look look = inkLook(color.value_or(rgba{0.0f, 0.0f, 0.0f, 1.0f}), paper, 1.0f,
                                      tool == "highlighter");
        if (node.hasAttribute("fill") || node.hasAttribute("style")) {
            note(document, "style", node, "fill and dash styles of strokes not drawn");
        }
        // The first number is the stroke's width and the rest are widths of points: "2 1.5 1.8"
        // gives width 2 and point widths 1.5 and 1.8.
        std::vector<double> widths = leadingNumbers(node.attribute("width"));
        if (widths.empty() || !(widths[0] >= 0.0) || widths[0] > maxInkValue) {
            fail(node, "a stroke whose width is not a number from 0 to 1e7");
        }
        std::vector<double> pointWidths(widths.begin() + 1, widths.end());
        // A pressures attribute replaces the widths taken from the list, even when it is empty;
        // the stroke then keeps one constant width.
        if (node.hasAttribute("pressures")) {
            pointWidths = leadingNumbers(node.attribute("pressures"));
        }
        if (!allNumbers(node.attribute("width"), widths.size()) ||
            (node.hasAttribute("pressures") &&
             !allNumbers(node.attribute("pressures"), pointWidths.size()))) {
            // The application writes "nan" where a device failed to report; such widths say
            // nothing of the others.
            warn(document, "nan", node,
                 "a stroke whose pressure widths are not all numbers; drawn at its width");
            // With no point widths left, the block that varies the width is skipped and the first
            // width holds throughout.
            pointWidths.clear();
        }
        // Coordinates are read strictly, unlike widths: one bad word or an odd count would shift x
        // against y for the points after it.
        const auto coordinates = numbers(node.childText());
        if (!coordinates || coordinates->size() % 2 != 0) {
            fail(node, "a stroke whose coordinates are not pairs of numbers");
        }
        // This comes after the checks of the width and of the pairs, so a hidden stroke that
        // breaks those is still refused; the limit on point values below is not applied to it.
        if (look.hidden) {
            note(document, "hidden", node,
                 "strokes in the page's own colour left out (the page hides them)");
            return;
        }
        std::vector<ink_point> points;
        points.reserve(coordinates->size() / 2);
        for (std::size_t i = 0; i + 1 < coordinates->size(); i += 2) {
            const double x = (*coordinates)[i], y = (*coordinates)[i + 1];
            // The negated form also refuses a NaN coordinate.
            if (!(std::fabs(x) <= maxInkValue) || !(std::fabs(y) <= maxInkValue)) {
                fail(node, "a stroke point beyond 1e7 in magnitude");
            }
            points.push_back({static_cast<float>(x), static_cast<float>(y), 1.0f, 0, 0});
        }
        // A stroke without coordinates is dropped silently.
        if (points.empty()) {
            return;
        }
        if (document.strokes.size() >= std::numeric_limits<std::uint32_t>::max()) {
            fail(node, "more strokes on a page than 2^32 - 1");
        }
        // Strokes carry half widths, so a width of 3 is stored as 1.5.
        float halfWidth = static_cast<float>(widths[0] / 2.0);
        if (!pointWidths.empty()) {
            // One width a point but the last, which keeps the one before it. The application
            // does not draw where the width is not above 0: those points are left out.
            std::vector<ink_point> drawn;
            // Runs parallel to `drawn`: both grow together, so entry i of each belongs to the same
            // point.
            std::vector<float> halfWidths;
            for (std::size_t i = 0; i < points.size(); ++i) {
                // Four points with widths 2, 3, 1 get 2, 3, 1, 1. The list is not empty here, so
                // its last entry exists.
                const double w =
                    i < pointWidths.size() ? pointWidths[i] : pointWidths[pointWidths.size() - 1];
                if (w > 0.0) {
                    // A left-out point does not split the stroke; the points on either side of it
                    // become neighbours.
                    drawn.push_back(points[i]);
                    halfWidths.push_back(static_cast<float>(std::min(w, maxInkValue) / 2.0));
                }
            }
            // Both size tests need the full list of points, so they must come before it is
            // replaced by `drawn`.
            if (drawn.size() != points.size()) {
                warn(document, "nonpositive", node,
                     "points of a stroke whose pressure width is not above 0 left out, as the "
                     "application leaves them");
            }
            if (pointWidths.size() + 1 != points.size()) {
                warn(document, "pressures", node,
                     "a stroke whose widths do not number one a point but the last; the last "
                     "width holds for the points without one");
            }
            points = std::move(drawn);
            if (points.empty()) {
                return;
            }
            // The half width derived from the points replaces the one taken from the first width.
            halfWidth = applyPointHalfWidths(points, halfWidths);
        }
        auto stroke =
            std::make_shared<ink_stroke>(static_cast<std::uint32_t>(document.strokes.size()),
                                         std::make_shared<ink_point_list>(std::move(points)));
        stroke->setWidth(halfWidth);
        stroke->setColor(look.color);
        stroke->setHighlighter(look.highlighter);
        document.strokes.push_back(std::move(stroke));
    }

    void warn(ink_document& document, const std::string& key, const xml_node& node,
              const std::string& message) {
        // insert() reports true only for a new key, so the first case on the page is told, with
        // its line, and later ones are silent. The "w:" keeps a note with the same key from
        // silencing a warning.
        if (_noted.insert("w:" + key).second) {
            document.warnings.push_back(_name + ":" + _lines.lineOf(node) + ": " + message);
        }
    }

    // Works as warn() does, but fills the document's notes, which are kept apart from its
    // warnings.
    void note(ink_document& document, const std::string& key, const xml_node& node,
              const std::string& message) {
        if (_noted.insert("n:" + key).second) {
            document.notes.push_back(_name + ":" + _lines.lineOf(node) + ": " + message);
        }
    }

    std::string_view _text;
    std::string _name;
    // A reference, so the caller's options must outlive the reader.
    const read_options& _options;
    // Built from _text, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    text_lines _lines{_text};
    std::set<std::string> _noted;  // per page
    std::vector<std::string> _fileWarnings;
    ink_file _file;
};

}  // namespace

ink_file readXournal(std::string_view text, const std::string& name, const read_options& options) {
    return xournal_reader(text, name, options).read();
}

}  // namespace zarn::ink::host
