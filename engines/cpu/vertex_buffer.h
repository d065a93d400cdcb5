#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engines/common/vertex_buffer_core.h"

namespace zarn::graphics::cpu {

// Vertex bytes in memory; lock hands out their address. A draw copies what it reads, so the
// buffer can be rewritten right after. The bytes (zeros until written) are made when first
// asked for: a renderer that only tessellates never uploads, and its buffer is a megabyte.
class vertex_buffer final : public common::vertex_buffer_core {
public:
    vertex_buffer(std::shared_ptr<common::device_core> owner, std::uint32_t byteSize)
        : vertex_buffer_core(std::move(owner), byteSize), _byteSize(byteSize) {}

    // Throws std::bad_alloc when memory is exhausted.
    const std::uint8_t* data() const {
        if (_bytes.size() != _byteSize) {
            _bytes.resize(_byteSize);
        }
        return _bytes.data();
    }

private:
    void* map() override { return const_cast<std::uint8_t*>(data()); }
    void unmap() override {}

    std::uint32_t _byteSize;
    mutable std::vector<std::uint8_t> _bytes;
};

}  // namespace zarn::graphics::cpu
