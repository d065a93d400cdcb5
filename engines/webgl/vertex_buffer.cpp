/*
 * Keeps vertex bytes in CPU memory and sends them to a GL array buffer in pieces. Callers fill the
 * copy between lock and unlock. Unlock moves the uploaded mark back to 0, so the next upload
 * starts from the first byte, and later ones extend the prefix the GPU holds.
 */
#include "engines/webgl/vertex_buffer.h"

#include <algorithm>
#include <stdexcept>

#include "engines/webgl/device.h"

namespace zarn::graphics::webgl {

vertex_buffer::vertex_buffer(std::shared_ptr<device> owner, std::uint32_t byteSize)
    : _device(std::move(owner)), _byteSize(byteSize), _copy(byteSize) {
    _device->makeCurrent();
    clearGlErrors();
    glGenBuffers(1, &_buffer);
    glBindBuffer(GL_ARRAY_BUFFER, _buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(byteSize), nullptr, GL_STREAM_DRAW);
    try {
        checkGl("creating a vertex buffer");
    } catch (...) {
        // No destructor runs for a constructor that throws, so the GL name must be deleted here.
        glDeleteBuffers(1, &_buffer);
        throw;
    }
}

vertex_buffer::~vertex_buffer() {
    _device->makeCurrent();
    glDeleteBuffers(1, &_buffer);
}

void vertex_buffer::lock(void** address, bool) {
    if (address == nullptr) {
        throw std::invalid_argument("ink WebGL engine: lock without an address to fill");
    }
    if (_locked) {
        throw std::logic_error("ink WebGL engine: vertex buffer locked twice");
    }
    *address = _copy.empty() ? nullptr : _copy.data();
    _locked = true;
}

void vertex_buffer::unlock(bool) {
    if (!_locked) {
        throw std::logic_error("ink WebGL engine: vertex buffer unlocked without lock");
    }
    _locked = false;
    _uploaded = 0;
}

void vertex_buffer::upload(std::uint64_t end) {
    end = std::min<std::uint64_t>(end, _byteSize);
    // After upload(64), upload(100) sends bytes 64 to 99, and upload(40) then sends nothing.
    if (end <= _uploaded) {
        return;
    }
    glBindBuffer(GL_ARRAY_BUFFER, _buffer);
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(_uploaded),
                    static_cast<GLsizeiptr>(end - _uploaded), _copy.data() + _uploaded);
    _uploaded = end;
}

}  // namespace zarn::graphics::webgl
