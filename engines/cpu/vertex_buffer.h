#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engines/common/vertex_buffer_core.h"

namespace zarn::graphics::cpu {

// Vertex bytes in memory; lock hands out their address. A draw copies what it reads, so the
// buffer can be rewritten right after.
class vertex_buffer final : public common::vertex_buffer_core {
public:
    // Throws std::bad_alloc when memory is exhausted.
    vertex_buffer(std::shared_ptr<common::device_core> owner, std::uint32_t byteSize)
        : vertex_buffer_core(std::move(owner), byteSize), _bytes(byteSize) {}

    const std::uint8_t* data() const { return _bytes.data(); }

private:
    void* map() override { return _bytes.data(); }
    void unmap() override {}

    std::vector<std::uint8_t> _bytes;
};

}  // namespace zarn::graphics::cpu
