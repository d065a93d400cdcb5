#pragma once

#include <GLES3/gl3.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/ivertex_buffer.h"

namespace zarn::graphics::webgl {

class device;

// A GL array buffer with a CPU copy: WebGL 2 cannot map buffers, so lock hands out the copy and
// the bytes go to the GPU when a draw first reads them, only as far as it reads.
class vertex_buffer : public ivertex_buffer {
public:
    vertex_buffer(std::shared_ptr<device> owner, std::uint32_t byteSize);
    ~vertex_buffer() override;
    vertex_buffer(const vertex_buffer&) = delete;
    vertex_buffer& operator=(const vertex_buffer&) = delete;

    // Throws std::invalid_argument for an empty `address`, std::logic_error while locked.
    void lock(void** address, bool passThrough) override;
    // Throws std::logic_error when not locked.
    void unlock(bool passThrough) override;

    // Sends the bytes below `end` that the GPU does not hold yet.
    void upload(std::uint64_t end);

    const device* owner() const { return _device.get(); }
    GLuint name() const { return _buffer; }
    std::uint32_t byteSize() const { return _byteSize; }
    bool locked() const { return _locked; }

private:
    std::shared_ptr<device> _device;
    std::uint32_t _byteSize;
    std::vector<std::uint8_t> _copy;
    std::uint64_t _uploaded = 0;  // bytes of _copy the GPU holds
    GLuint _buffer = 0;
    bool _locked = false;
};

}  // namespace zarn::graphics::webgl
