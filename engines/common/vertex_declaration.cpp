/*
 * Collects vertex elements and then fits them to the fixed inputs of the vertex program. Elements
 * are added first; create then checks the program code, finds the one element for each input and
 * records its offset and how far into a vertex the inputs read. After a successful create the
 * declaration takes no more elements.
 */
#include "engines/common/vertex_declaration.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "engines/common/device_core.h"
#include "graphics/engine_codes.h"

namespace zarn::graphics::common {

vertex_declaration::vertex_declaration(std::shared_ptr<const device_core> owner)
    : _owner(std::move(owner)) {}

void vertex_declaration::reserve(std::uint32_t count) {
    // A hint only: a bad count must not cost more than the elements really added.
    if (count <= 64) {
        _elements.reserve(count);
    }
}

// The checks here concern one element by itself; duplicates and missing inputs come to light in
// create.
void vertex_declaration::addElement(std::uint32_t stream, std::uint32_t offset, std::uint32_t type,
                                    std::uint32_t usage, std::uint32_t usageIndex) {
    const std::string& name = _owner->name();
    if (_created) {
        raise<std::logic_error>(name, "element added to a created vertex declaration");
    }
    if (stream != 0) {
        raise<std::invalid_argument>(
            name, "vertex stream " + std::to_string(stream) + " (only stream 0 is supported)");
    }
    if (type > codes::element_type::fourFloats) {
        raise<std::invalid_argument>(
            name, "vertex element type " + std::to_string(type) + " (supported: 0 to 3, floats)");
    }
    if (usage > codes::element_usage::last) {
        raise<std::invalid_argument>(name, "vertex element usage " + std::to_string(usage));
    }
    _elements.push_back({offset, type, usage, usageIndex});
}

void vertex_declaration::create(const void* code, std::uint32_t size) {
    const std::string& name = _owner->name();
    if (_created) {
        raise<std::logic_error>(name, "vertex declaration created twice");
    }
    const std::string_view program = _owner->vertexProgramCode();
    // The size is compared before memcmp, so no more bytes are read than the program has.
    if (code == nullptr || size != program.size() || std::memcmp(code, program.data(), size) != 0) {
        raise<std::invalid_argument>(
            name, "vertex declaration fitted to code that is not the engine's vertex program");
    }
    std::array<std::uint32_t, vertexInputs.size()> offsets{};
    std::uint64_t extent = 0;
    for (std::size_t i = 0; i < vertexInputs.size(); ++i) {
        const vertex_input& input = vertexInputs[i];
        const element* match = nullptr;
        // The scan goes on after a match so that a second element for the same input is noticed.
        // Elements that match no input are passed over and do not count towards the extent.
        for (const element& candidate : _elements) {
            if (candidate.usage != input.usage || candidate.usageIndex != input.usageIndex) {
                continue;
            }
            if (match != nullptr) {
                raise<std::invalid_argument>(name, "two vertex elements of usage " +
                                                       std::to_string(input.usage) + " index " +
                                                       std::to_string(input.usageIndex));
            }
            match = &candidate;
        }
        if (match == nullptr || codes::element_type::floatCount(match->type) != input.floats) {
            raise<std::invalid_argument>(
                name, "the vertex program needs an element of usage " +
                          std::to_string(input.usage) + " index " +
                          std::to_string(input.usageIndex) + " with " +
                          std::to_string(input.floats) + " float(s)" +
                          (match == nullptr ? "; there is none" : "; its type differs"));
        }
        offsets[i] = match->offset;
        // The sum is taken in 64 bits because an offset near the 32-bit limit would wrap:
        // 4294967292 + 4 would become 0. With position at 0, pressure at 8 and edge at 12, the
        // extent grows to 8, 12 and then 16.
        extent = std::max<std::uint64_t>(extent, std::uint64_t{match->offset} + 4u * input.floats);
    }
    // Stored once all inputs have matched, so a failed create changes nothing and can be tried
    // again after a missing element is added.
    _offsets = offsets;
    _extent = extent;
    _created = true;
}

}  // namespace zarn::graphics::common
