/*
 * Hands out the buffer's own bytes, with one flag making lock and unlock alternate: a second lock
 * or an unmatched unlock throws std::logic_error.
 */
#include "engines/cpu/vertex_buffer.h"

#include <stdexcept>

namespace zarn::graphics::cpu {

vertex_buffer::vertex_buffer(std::shared_ptr<device> owner, std::uint32_t byteSize)
    : _device(std::move(owner)), _bytes(byteSize) {}

void vertex_buffer::lock(void** address, bool) {
    if (address == nullptr) {
        throw std::invalid_argument("ink CPU engine: lock without an address to fill");
    }
    if (_locked) {
        throw std::logic_error("ink CPU engine: vertex buffer locked twice");
    }
    *address = _bytes.empty() ? nullptr : _bytes.data();
    // Set only after the checks pass, so a lock that throws needs no unlock.
    _locked = true;
}

void vertex_buffer::unlock(bool) {
    if (!_locked) {
        throw std::logic_error("ink CPU engine: vertex buffer unlocked without lock");
    }
    _locked = false;
}

}  // namespace zarn::graphics::cpu
