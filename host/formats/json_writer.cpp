/*
 * Builds the whole JSON text of an ink document in memory, an optional canvas and then one line
 * per stroke, and hands it to an atomic file write.
 */
#include "host/formats/json_writer.h"

#include "host/atomic_write.h"
#include "host/formats/number_text.h"

namespace zarn::ink::host {

std::string jsonInkText(const ink_document& document) {
    std::string text = "{";
    const ink_canvas& canvas = document.canvas;
    // The form has no place for an origin, so a canvas that starts elsewhere than 0, 0, or has no
    // area, is left out; the reader then derives one from the ink.
    if (canvas.given && canvas.x == 0.0f && canvas.y == 0.0f && canvas.width > 0.0f &&
        canvas.height > 0.0f) {
        text += "\"canvas\": {\"width\": ";
        appendInkNumber(text, canvas.width, "the canvas width");
        text += ", \"height\": ";
        appendInkNumber(text, canvas.height, "the canvas height");
        text += "},\n ";
    }
    text += "\"strokes\": [";
    for (std::size_t s = 0; s < document.strokes.size(); ++s) {
        ink_stroke& stroke = *document.strokes[s];
        // Labels count from 0, as in "stroke 2, point 5: x", and match the indices in the
        // "strokes" and "points" arrays.
        const std::string where = "stroke " + std::to_string(s);
        text += s == 0 ? "\n  " : ",\n  ";
        text += "{\"id\": " + std::to_string(stroke.getId()) + ", \"width\": ";
        appendInkNumber(text, stroke.getWidth(), where + ": the width");
        text += ", \"color\": " + std::to_string(stroke.getColor());
        text += stroke.isHighlighter() ? ", \"highlighter\": true" : ", \"highlighter\": false";
        text += ", \"points\": [";
        const auto& points = stroke.points()->points();
        for (std::size_t i = 0; i < points.size(); ++i) {
            const ink_point& p = points[i];
            const std::string point = where + ", point " + std::to_string(i);
            // Every point gets exactly three values; its time is not written.
            text += i == 0 ? "[" : ", [";
            appendInkNumber(text, p.x, point + ": x");
            text += ", ";
            appendInkNumber(text, p.y, point + ": y");
            text += ", ";
            appendInkNumber(text, p.pressure, point + ": the pressure");
            text += ']';
        }
        text += "]}";
    }
    text += document.strokes.empty() ? "]}\n" : "\n ]}\n";
    return text;
}

void writeJsonInk(const std::filesystem::path& path, const ink_document& document) {
    // The text is complete before the write begins, so an exception while building it leaves the
    // file at `path` untouched.
    writeFileAtomically(path, jsonInkText(document));
}

}  // namespace zarn::ink::host
