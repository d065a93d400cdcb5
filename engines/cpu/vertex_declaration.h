#pragma once

#include <cstdint>
#include <vector>

#include "graphics/ivertex_declaration.h"

namespace zarn::graphics::cpu {

// A vertex layout: Direct3D 9 elements, fitted by create() to the vertex program's three inputs.
class vertex_declaration : public ivertex_declaration {
public:
    void reserve(std::uint32_t count) override;
    // Throws std::invalid_argument for a stream other than 0, a type above 3 or a usage above
    // 13, std::logic_error after create.
    void addElement(std::uint32_t stream, std::uint32_t offset, std::uint32_t type,
                    std::uint32_t usage, std::uint32_t usageIndex) override;
    // Throws std::invalid_argument when the code is not the engine's vertex program, an input
    // has no element of its usage, index and type, or two elements feed one input;
    // std::logic_error when already created.
    void create(const void* code, std::uint32_t size) override;

    bool created() const { return _created; }
    // Byte offsets of the inputs inside a vertex.
    std::uint32_t positionOffset() const { return _position; }
    std::uint32_t pressureOffset() const { return _pressure; }
    std::uint32_t edgeOffset() const { return _edge; }
    // Bytes of a vertex that the inputs read, counted from the vertex's start.
    std::uint64_t vertexExtent() const { return _extent; }

private:
    struct element {
        std::uint32_t offset;
        std::uint32_t type;
        std::uint32_t usage;
        std::uint32_t usageIndex;
    };
    std::vector<element> _elements;
    std::uint32_t _position = 0;
    std::uint32_t _pressure = 0;
    std::uint32_t _edge = 0;
    std::uint64_t _extent = 0;
    bool _created = false;
};

}  // namespace zarn::graphics::cpu
