#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engines/common/vertex_buffer_core.h"
#include "engines/gl/dialect.h"

namespace zarn::graphics::gl {

// A GL array buffer. Desktop GL and GLES map all of it for writing (the old contents
// discarded); WebGL cannot map buffers, so there lock hands out a copy in memory, whose bytes go
// to the GPU when a draw first reads them, only as far as it reads.
class vertex_buffer final : public common::vertex_buffer_core {
public:
    // Throws std::bad_alloc when GPU memory is exhausted.
    vertex_buffer(std::shared_ptr<common::device_core> owner, std::uint32_t byteSize);
    ~vertex_buffer() override;

    GLuint name() const { return _buffer; }
    // Before a draw that reads the bytes below `end`: they are on the GPU afterwards.
    void prepareDraw(std::uint64_t end);

private:
    void* map() override;
    void unmap() override;

    GLuint _buffer = 0;
#if defined(__EMSCRIPTEN__)
    std::vector<std::uint8_t> _copy;
    std::uint64_t _uploaded = 0;  // bytes of _copy the GPU holds
#endif
};

}  // namespace zarn::graphics::gl
