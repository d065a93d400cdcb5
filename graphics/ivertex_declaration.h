#pragma once

#include <cstdint>

#include "zarn/ibase.h"

namespace zarn::graphics {

// The layout of one vertex as the vertex stage reads it. Element codes follow Direct3D 9:
// type 0 = one float, 1 = two floats, 2 = three floats, 3 = four floats; usage 0 = position,
// 5 = texture coordinate.
class ivertex_declaration : public ibase {
public:
    // Hint: `count` elements will be added.
    virtual void reserve(std::uint32_t count) = 0;
    // Appends an element: read from vertex stream `stream` at byte `offset` of each vertex.
    virtual void addElement(std::uint32_t stream, std::uint32_t offset, std::uint32_t type,
                            std::uint32_t usage, std::uint32_t usageIndex) = 0;
    // Fits the declaration to the vertex program whose code is (code, size), as returned by
    // ieffect2::getVertexShaderCode/getVertexShaderCodeSize; called once, after every
    // addElement. Throws if the elements do not match the program's inputs.
    virtual void create(const void* code, std::uint32_t size) = 0;
};

}  // namespace zarn::graphics
