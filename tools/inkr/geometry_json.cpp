/*
 * Writes tessellated ink as one JSON object, collecting text in a string that goes to the output
 * file whenever it has grown past a limit. Vertices, blocks and bundles follow in that order, with
 * a chance to flush after each entry, and the bounds and store size close the object. Vertices
 * past the last block's end are left out, while the store size counts them too.
 */
#include "tools/inkr/geometry_json.h"

#include <algorithm>

#include "ink_renderer/ink_data/ink_data.h"
#include "tools/inkr/output_file.h"

namespace zarn::ink::inkr {

// Takes the largest end, so the blocks may be in any order; without blocks it is 0. Blocks of 10
// vertices at 0 and 6 at 10 give 16.
std::uint32_t usedVertexCount(const ink::ink_data& data) {
    std::uint32_t end = 0;
    for (const auto& block : *data.blocks) {
        end = std::max(end, block.start + block.count);
    }
    return end;
}

void writeGeometryJson(output_file& out, const ink::ink_data& data, const ink::rectangle& bounds,
                       const std::string& indent) {
    constexpr std::size_t flushSize = 1u << 20;
    std::string text;
    text.reserve(flushSize + 4096);
    auto flushIfFull = [&] {
        if (text.size() >= flushSize) {
            out.write(text);
            text.clear();
        }
    };
    const auto& vertices = *data.vertices;
    // Held to the size of the store, so that a block reaching past it cannot make the loop read
    // beyond the vector.
    const std::uint32_t used =
        std::min<std::uint32_t>(usedVertexCount(data), static_cast<std::uint32_t>(vertices.size()));
    text += "{\n" + indent + "  \"vertices\": [";
    for (std::uint32_t i = 0; i < used; ++i) {
        const auto& v = vertices[i];
        text += i == 0 ? "[" : ", [";
        appendFloat(text, v.x);
        text += ", ";
        appendFloat(text, v.y);
        text += ", ";
        appendFloat(text, v.pressure);
        text += ", ";
        appendFloat(text, v.edge);
        text += "]";
        flushIfFull();
    }
    text += "],\n" + indent + "  \"blocks\": [";
    bool first = true;
    for (const auto& block : *data.blocks) {
        text += first ? "" : ", ";
        first = false;
        text += "{\"start\": " + std::to_string(block.start) +
                ", \"count\": " + std::to_string(block.count) + ", \"id\": ";
        // The block does not own its stroke: once the stroke is gone, its id is written as null.
        auto stroke = block.stroke.lock();
        text += stroke ? std::to_string(stroke->getId()) : "null";
        text += "}";
        flushIfFull();
    }
    text += "],\n" + indent + "  \"bundles\": [";
    first = true;
    for (const auto& bundle : *data.bundles) {
        text += first ? "" : ",";
        first = false;
        text += "\n" + indent + "    {\"start\": " + std::to_string(bundle.start) +
                ", \"count\": " + std::to_string(bundle.count) + ", \"pieces\": [";
        bool firstPiece = true;
        // No flush within a bundle, so the text can pass the limit by all the pieces of one.
        for (const auto& piece : bundle.blocks) {
            text += firstPiece ? "" : ", ";
            firstPiece = false;
            text += "{\"start\": " + std::to_string(piece.start) +
                    ", \"bundleOffset\": " + std::to_string(piece.bundleOffset) +
                    ", \"count\": " + std::to_string(piece.count) + "}";
        }
        text += "]}";
        flushIfFull();
    }
    text += first ? "],\n" : "\n" + indent + "  ],\n";
    text += indent + "  \"bounds\": {\"left\": ";
    appendFloat(text, bounds.left);
    text += ", \"top\": ";
    appendFloat(text, bounds.top);
    text += ", \"right\": ";
    appendFloat(text, bounds.right);
    text += ", \"bottom\": ";
    appendFloat(text, bounds.bottom);
    text += "},\n" + indent + "  \"storeSize\": " + std::to_string(vertices.size()) + "\n" +
            indent + "}";
    // Writes what is left since the last flush. The opening brace is not indented and no newline
    // ends the text, so the object can follow a key in a larger one.
    out.write(text);
}

}  // namespace zarn::ink::inkr
