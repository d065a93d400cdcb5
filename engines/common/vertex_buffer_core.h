#pragma once

#include <cstdint>
#include <memory>

#include "graphics/ivertex_buffer.h"

namespace zarn::graphics::common {

class device_core;

// A vertex buffer of a fixed byte size: lock and unlock checked here, the memory the engine's.
class vertex_buffer_core : public ivertex_buffer {
public:
    // Throws std::invalid_argument for an empty `address`, std::logic_error while locked. A
    // buffer of 0 bytes hands out a null address.
    void lock(void** address, bool passThrough) final;
    // Throws std::logic_error when not locked.
    void unlock(bool passThrough) final;

    const device_core* owner() const { return _device.get(); }
    std::uint32_t byteSize() const { return _byteSize; }
    bool locked() const { return _locked; }

protected:
    vertex_buffer_core(std::shared_ptr<device_core> owner, std::uint32_t byteSize)
        : _device(std::move(owner)), _byteSize(byteSize) {}

    // The whole buffer for writing (byteSize is not 0); the old contents may be discarded.
    virtual void* map() = 0;
    // The bytes written since map are what later draws read. Throws when they were lost.
    virtual void unmap() = 0;

    device_core& owningDevice() const { return *_device; }

private:
    std::shared_ptr<device_core> _device;
    std::uint32_t _byteSize;
    bool _locked = false;
};

}  // namespace zarn::graphics::common
