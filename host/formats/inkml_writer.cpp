/*
 * Turns a document's strokes into InkML text and can write that text to a file. The text is built
 * in two passes over the strokes: the first gathers the distinct pens into brush definitions and
 * notes which brush each stroke uses, the second writes one trace per stroke pointing at that
 * brush. Both passes go by position in document.strokes, so the list must stay unchanged between
 * them. Bad values surface as exceptions while the text is still in memory.
 */
#include "host/formats/inkml_writer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <tuple>

#include "host/atomic_write.h"
#include "host/formats/number_text.h"

namespace zarn::ink::host {

namespace {

// The solid colour the reader maps back to each code (nearestColorCode).
const char* colorText(std::uint32_t code) {
    switch (code) {
        case 2:
            return "#FF0000";
        case 3:
            return "#FFFF00";
        case 4:  // blue to red by pressure has no solid colour
        case 5:
            return "#0000FF";
        case 6:
            return "#008000";
        case 7:
            return "#FF00FF";
        // Code 1 lands here together with 0 and anything above 7.
        default:
            return "#000000";
    }
}

using pen = std::tuple<float, std::uint32_t, bool>;  // half width, colour code, highlighter

std::string widthText(float halfWidth, const std::string& where) {
    const double width = static_cast<double>(halfWidth) * 2.0;
    // The limit applies to the doubled width, while the message states it for the half width the
    // caller set. A width of 0 passes. NaN needs the isfinite test, since both comparisons are
    // false for it.
    if (!std::isfinite(width) || width < 0.0 || width > maxInkValue) {
        throw std::invalid_argument(where + ": the width is not a finite number from 0 to 5e6");
    }
    // Twice a float is exact in double and halves back to the same float.
    std::string text;
    appendShortestDouble(text, width);
    return text;
}

}  // namespace

std::string inkmlText(const ink_document& document) {
    std::map<pen, std::size_t> brushes;
    std::vector<std::size_t> brushOf;
    std::string definitions;
    for (std::size_t s = 0; s < document.strokes.size(); ++s) {
        ink_stroke& stroke = *document.strokes[s];
        const pen key{stroke.getWidth(), stroke.getColor(), stroke.isHighlighter()};
        // The size is taken before the insertion, so ids count up from 0 in order of first use:
        // pens A, B, A give brushes 0, 1 and brushOf {0, 1, 0}. The map's own sort order never
        // reaches the text.
        auto [slot, added] = brushes.emplace(key, brushes.size());
        if (added) {
            const std::string id = std::to_string(slot->second);
            definitions += "    <brush xml:id=\"b" + id + "\">\n";
            definitions += "      <brushProperty name=\"width\" value=\"" +
                           widthText(std::get<0>(key), "stroke " + std::to_string(s)) + "\"/>\n";
            definitions += "      <brushProperty name=\"color\" value=\"" +
                           std::string(colorText(std::get<1>(key))) + "\"/>\n";
            if (std::get<1>(key) == 4) {
                // No solid colour says "blue to red by pressure": other readers take the blue,
                // ours the code.
                definitions += "      <brushProperty name=\"colorCode\" value=\"4\"/>\n";
            }
            if (std::get<2>(key)) {
                definitions += "      <brushProperty name=\"transparency\" value=\"128\"/>\n";
            }
            definitions += "    </brush>\n";
        }
        // Runs for repeated pens too, keeping one entry per stroke for the trace loop to index.
        brushOf.push_back(slot->second);
    }

    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<ink xmlns=\"http://www.w3.org/2003/InkML\">\n"
        "  <definitions>\n"
        "    <traceFormat xml:id=\"xyf\">\n"
        "      <channel name=\"X\" type=\"decimal\"/>\n"
        "      <channel name=\"Y\" type=\"decimal\"/>\n"
        "      <channel name=\"F\" type=\"decimal\" min=\"0\" max=\"1\"/>\n"
        "    </traceFormat>\n" +
        definitions +
        "    <context xml:id=\"ctx\" traceFormatRef=\"#xyf\"/>\n"
        "  </definitions>\n"
        "  <traceGroup contextRef=\"#ctx\">\n";
    for (std::size_t s = 0; s < document.strokes.size(); ++s) {
        const std::string where = "stroke " + std::to_string(s);
        // The "b" prefix and number must match the xml:id written in the definitions. A stroke
        // without points still gets its empty trace, so later traces keep their positions.
        text += "    <trace brushRef=\"#b" + std::to_string(brushOf[s]) + "\">";
        const auto& points = document.strokes[s]->points()->points();
        for (std::size_t i = 0; i < points.size(); ++i) {
            const ink_point& p = points[i];
            const std::string point = where + ", point " + std::to_string(i);
            // Commas separate points and spaces separate values, in the channel order X, Y, F
            // declared above: two points read "1 2 0.5, 3 4 1".
            if (i != 0) {
                text += ", ";
            }
            appendInkNumber(text, p.x, point + ": x");
            text += ' ';
            appendInkNumber(text, p.y, point + ": y");
            text += ' ';
            // A NaN pressure clamps to 0, as the reader clamps forces.
            const float force = std::isnan(p.pressure) ? 0.0f : std::clamp(p.pressure, 0.0f, 1.0f);
            appendInkNumber(text, force, point + ": the pressure");
        }
        text += "</trace>\n";
    }
    text += "  </traceGroup>\n</ink>\n";
    return text;
}

void writeInkml(const std::filesystem::path& path, const ink_document& document) {
    // The whole text is built as an argument, before the write begins.
    writeFileAtomically(path, inkmlText(document));
}

}  // namespace zarn::ink::host
