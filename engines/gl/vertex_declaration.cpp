/*
 * Collects descriptions of vertex elements and fits them to the inputs of a built-in vertex
 * program. Elements are added first; create then finds the program by its code and derives the
 * attribute list and the extent in bytes, after which no element may be added. If create throws,
 * the declaration stays open with its elements kept.
 */
#include "engines/gl/vertex_declaration.h"

#include <stdexcept>
#include <string>

#include "engines/gl/shader_programs.h"
#include "graphics/engine_codes.h"

namespace zarn::graphics::gl {

void vertex_declaration::reserve(std::uint32_t count) {
    // A hint only: a bad count must not cost more than the elements really added.
    if (count <= 64) {
        _elements.reserve(count);
    }
}

void vertex_declaration::addElement(std::uint32_t stream, std::uint32_t offset, std::uint32_t type,
                                    std::uint32_t usage, std::uint32_t usageIndex) {
    if (_created) {
        throw std::logic_error("ink GL engine: element added to a created vertex declaration");
    }
    if (stream != 0) {
        throw std::invalid_argument("ink GL engine: vertex stream " + std::to_string(stream) +
                                    " (only stream 0 is supported)");
    }
    // The value is unsigned, so the upper bound alone limits it to 0 to 3.
    if (type > codes::element_type::fourFloats) {
        throw std::invalid_argument("ink GL engine: vertex element type " + std::to_string(type) +
                                    " (supported: 0 to 3, floats)");
    }
    if (usage > codes::element_usage::last) {
        throw std::invalid_argument("ink GL engine: vertex element usage " + std::to_string(usage));
    }
    _elements.push_back({offset, type, usage, usageIndex});
}

void vertex_declaration::create(const void* code, std::uint32_t size) {
    if (_created) {
        throw std::logic_error("ink GL engine: vertex declaration created twice");
    }
    // The match is byte for byte with the exact length, so even a copy that includes the
    // terminator is not found.
    const shader_program* program = findVertexProgramByCode(code, size);
    if (program == nullptr) {
        throw std::invalid_argument(
            "ink GL engine: vertex declaration fitted to code that is not one of the engine's "
            "vertex programs");
    }
    std::vector<attribute> attributes;
    std::uint64_t extent = 0;
    // The program's inputs lead the search: the order of the elements does not matter, and
    // elements the program does not use are ignored.
    for (const vertex_input& input : program->inputs) {
        const element* match = nullptr;
        for (const element& candidate : _elements) {
            if (candidate.usage != input.usage || candidate.usageIndex != input.usageIndex) {
                continue;
            }
            // The scan goes on after a match, because a second element for the same input would
            // make the choice ambiguous.
            if (match != nullptr) {
                throw std::invalid_argument("ink GL engine: two vertex elements of usage " +
                                            std::to_string(input.usage) + " index " +
                                            std::to_string(input.usageIndex));
            }
            match = &candidate;
        }
        // The float count must be equal, not just sufficient: a position of three floats is
        // refused where the program reads two.
        if (match == nullptr || codes::element_type::floatCount(match->type) != input.floats) {
            throw std::invalid_argument(
                "ink GL engine: the vertex program needs an element of usage " +
                std::to_string(input.usage) + " index " + std::to_string(input.usageIndex) +
                " with " + std::to_string(input.floats) + " float(s)" +
                (match == nullptr ? "; there is none" : "; its type differs"));
        }
        attributes.push_back({input.location, input.floats, match->offset});
        // The extent is the end of the furthest input within a vertex: two floats at 0, one at 8
        // and one at 12 give max(8, 12, 16) = 16. The 64-bit sum cannot wrap for offsets near the
        // 32-bit limit.
        extent = std::max<std::uint64_t>(extent, std::uint64_t{match->offset} + 4u * input.floats);
    }
    // Stored once all inputs have matched, so a failure leaves no partial result.
    _attributes = std::move(attributes);
    _extent = extent;
    _created = true;
}

}  // namespace zarn::graphics::gl
