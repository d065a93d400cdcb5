#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engines/common/programs.h"
#include "graphics/ivertex_declaration.h"

namespace zarn::graphics::common {

class device_core;

// A vertex layout: Direct3D 9 elements, fitted by create() to the inputs of the engine's vertex
// program (programs.h). The same for every engine of ours.
class vertex_declaration final : public ivertex_declaration {
public:
    explicit vertex_declaration(std::shared_ptr<const device_core> owner);

    void reserve(std::uint32_t count) override;
    // Throws std::invalid_argument for a stream other than 0, a type above 3 or a usage above
    // 13, std::logic_error after create.
    void addElement(std::uint32_t stream, std::uint32_t offset, std::uint32_t type,
                    std::uint32_t usage, std::uint32_t usageIndex) override;
    // Throws std::invalid_argument when the code is not the engine's vertex program, an input
    // has no element of its usage, index and type, or two elements feed one input;
    // std::logic_error when already created.
    void create(const void* code, std::uint32_t size) override;

    const device_core* owner() const { return _owner.get(); }
    bool created() const { return _created; }
    // The byte offset inside a vertex of each input, in vertexInputs' order.
    const std::array<std::uint32_t, vertexInputs.size()>& offsets() const { return _offsets; }
    // Bytes of a vertex that the inputs read, counted from the vertex's start.
    std::uint64_t vertexExtent() const { return _extent; }

private:
    struct element {
        std::uint32_t offset;
        std::uint32_t type;
        std::uint32_t usage;
        std::uint32_t usageIndex;
    };
    std::shared_ptr<const device_core> _owner;
    std::vector<element> _elements;
    std::array<std::uint32_t, vertexInputs.size()> _offsets{};
    std::uint64_t _extent = 0;
    bool _created = false;
};

}  // namespace zarn::graphics::common
