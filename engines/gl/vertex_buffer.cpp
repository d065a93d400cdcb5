#include "engines/gl/vertex_buffer.h"

#include <algorithm>
#include <stdexcept>

#include "engines/gl/device.h"

namespace zarn::graphics::gl {

namespace {

gl::device& glDevice(common::device_core& core) {
    return static_cast<gl::device&>(core);
}

}  // namespace

vertex_buffer::vertex_buffer(std::shared_ptr<common::device_core> owner, std::uint32_t byteSize)
    : vertex_buffer_core(std::move(owner), byteSize) {
#if defined(__EMSCRIPTEN__)
    _copy.resize(byteSize);
#endif
    glDevice(owningDevice()).makeCurrent();
    if (checksMaking) {
        clearGlErrors();
    }
    glGenBuffers(1, &_buffer);
    glBindBuffer(GL_ARRAY_BUFFER, _buffer);
    // Rewritten for every bundle and read by few draws.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(byteSize), nullptr, GL_STREAM_DRAW);
    try {
        if (checksMaking) {
            checkGl("creating a vertex buffer");
        }
    } catch (...) {
        glDeleteBuffers(1, &_buffer);
        throw;
    }
}

vertex_buffer::~vertex_buffer() {
    try {
        glDevice(owningDevice()).makeCurrent();
    } catch (const std::exception&) {
        return;
    }
    // A later buffer may take this one's name, which the vertex array no longer holds.
    glDevice(owningDevice()).forgetState();
    glDeleteBuffers(1, &_buffer);  // also ends a mapping still open
}

#if defined(__EMSCRIPTEN__)

void* vertex_buffer::map() {
    return _copy.data();
}

void vertex_buffer::unmap() {
    _uploaded = 0;
}

void vertex_buffer::prepareDraw(std::uint64_t end) {
    end = std::min<std::uint64_t>(end, byteSize());
    if (end <= _uploaded) {
        return;
    }
    glBindBuffer(GL_ARRAY_BUFFER, _buffer);
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(_uploaded),
                    static_cast<GLsizeiptr>(end - _uploaded), _copy.data() + _uploaded);
    _uploaded = end;
}

#else

void* vertex_buffer::map() {
    glDevice(owningDevice()).makeCurrent();
    glBindBuffer(GL_ARRAY_BUFFER, _buffer);
    void* mapped = glMapBufferRange(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(byteSize()),
                                    GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
    if (mapped == nullptr) {
        checkGl("mapping a vertex buffer");
        throw std::runtime_error("ink GL engine: mapping a vertex buffer failed");
    }
    return mapped;
}

void vertex_buffer::unmap() {
    glDevice(owningDevice()).makeCurrent();
    glBindBuffer(GL_ARRAY_BUFFER, _buffer);
    if (glUnmapBuffer(GL_ARRAY_BUFFER) == GL_FALSE) {
        // The store was lost while mapped (rare: a display mode change); what was written is
        // gone, and drawing it would show garbage.
        throw std::runtime_error("ink GL engine: vertex buffer contents lost while locked");
    }
}

void vertex_buffer::prepareDraw(std::uint64_t) {}

#endif

}  // namespace zarn::graphics::gl
