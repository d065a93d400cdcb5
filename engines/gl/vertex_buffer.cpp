/*
 * Owns one GL array buffer of fixed size, written by mapping it. lock maps the whole store, the
 * caller writes through the address, and unlock ends the mapping; the two calls must alternate.
 * Since mapping discards the old contents, whatever a later draw reads has to be written again
 * after each lock.
 */
#include "engines/gl/vertex_buffer.h"

#include <stdexcept>

#include "engines/gl/device.h"

namespace zarn::graphics::gl {

vertex_buffer::vertex_buffer(std::shared_ptr<device> owner, std::uint32_t byteSize)
    : _device(std::move(owner)), _byteSize(byteSize) {
    _device->makeCurrent();
    clearGlErrors();
    glGenBuffers(1, &_buffer);
    glBindBuffer(GL_ARRAY_BUFFER, _buffer);
    // Rewritten for every bundle and read by few draws.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(byteSize), nullptr, GL_STREAM_DRAW);
    try {
        checkGl("creating a vertex buffer");
    } catch (...) {
        // No destructor runs after a throwing constructor, so the name is released here.
        glDeleteBuffers(1, &_buffer);
        throw;
    }
}

vertex_buffer::~vertex_buffer() {
    try {
        _device->makeCurrent();
    } catch (const std::exception&) {
        return;
    }
    glDeleteBuffers(1, &_buffer);  // also ends a mapping still open
}

void vertex_buffer::lock(void** address, bool) {
    if (address == nullptr) {
        throw std::invalid_argument("ink GL engine: lock without an address to fill");
    }
    if (_locked) {
        throw std::logic_error("ink GL engine: vertex buffer locked twice");
    }
    // GL refuses to map a range of length 0, so an empty buffer just tracks its lock state.
    if (_byteSize == 0) {
        *address = nullptr;
        _locked = true;
        return;
    }
    _device->makeCurrent();
    glBindBuffer(GL_ARRAY_BUFFER, _buffer);
    void* mapped = glMapBufferRange(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(_byteSize),
                                    GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
    if (mapped == nullptr) {
        // Throws GL's own error if there is one; the next line covers a null mapping without an
        // error.
        checkGl("mapping a vertex buffer");
        throw std::runtime_error("ink GL engine: mapping a vertex buffer failed");
    }
    *address = mapped;
    // Set after the mapping succeeded, so a failed lock can be repeated.
    _locked = true;
}

void vertex_buffer::unlock(bool) {
    if (!_locked) {
        throw std::logic_error("ink GL engine: vertex buffer unlocked without lock");
    }
    // Cleared before anything can throw, so after a loss the buffer can be locked and filled
    // again.
    _locked = false;
    if (_byteSize == 0) {
        return;
    }
    _device->makeCurrent();
    glBindBuffer(GL_ARRAY_BUFFER, _buffer);
    if (glUnmapBuffer(GL_ARRAY_BUFFER) == GL_FALSE) {
        // The store was lost while mapped (rare: a display mode change); what was written is
        // gone, and drawing it would show garbage.
        throw std::runtime_error("ink GL engine: vertex buffer contents lost while locked");
    }
}

}  // namespace zarn::graphics::gl
