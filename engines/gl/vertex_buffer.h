#pragma once

#include <cstdint>
#include <memory>

#include <epoxy/gl.h>

#include "graphics/ivertex_buffer.h"

namespace zarn::graphics::gl {

class device;

// A GL array buffer; lock maps all of it for writing and discards the old contents.
class vertex_buffer : public ivertex_buffer {
public:
    // Throws std::bad_alloc when the GPU memory is exhausted.
    vertex_buffer(std::shared_ptr<device> owner, std::uint32_t byteSize);
    ~vertex_buffer() override;
    vertex_buffer(const vertex_buffer&) = delete;
    vertex_buffer& operator=(const vertex_buffer&) = delete;

    // Throws std::invalid_argument for an empty `address`, std::logic_error while locked. A
    // buffer of 0 bytes hands out a null address.
    void lock(void** address, bool passThrough) override;
    // Throws std::logic_error when not locked.
    void unlock(bool passThrough) override;

    const device* owner() const { return _device.get(); }
    GLuint name() const { return _buffer; }
    std::uint32_t byteSize() const { return _byteSize; }
    bool locked() const { return _locked; }

private:
    std::shared_ptr<device> _device;
    std::uint32_t _byteSize;
    GLuint _buffer = 0;
    bool _locked = false;
};

}  // namespace zarn::graphics::gl
