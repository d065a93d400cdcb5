#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/ivertex_buffer.h"

namespace zarn::graphics::cpu {

class device;

// Vertex bytes in memory; lock hands out their address. A draw copies what it reads, so the
// buffer can be rewritten right after.
class vertex_buffer : public ivertex_buffer {
public:
    // Throws std::bad_alloc when memory is exhausted.
    vertex_buffer(std::shared_ptr<device> owner, std::uint32_t byteSize);

    // Throws std::invalid_argument for an empty `address`, std::logic_error while locked. A
    // buffer of 0 bytes hands out a null address.
    void lock(void** address, bool passThrough) override;
    // Throws std::logic_error when not locked.
    void unlock(bool passThrough) override;

    const device* owner() const { return _device.get(); }
    const std::uint8_t* data() const { return _bytes.data(); }
    std::uint32_t byteSize() const { return static_cast<std::uint32_t>(_bytes.size()); }
    bool locked() const { return _locked; }

private:
    std::shared_ptr<device> _device;
    std::vector<std::uint8_t> _bytes;
    bool _locked = false;
};

}  // namespace zarn::graphics::cpu
