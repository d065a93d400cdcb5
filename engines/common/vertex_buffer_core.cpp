/*
 * Guards the engine's map and unmap with a locked flag, so they run in pairs and are skipped for
 * an empty buffer.
 */
#include "engines/common/vertex_buffer_core.h"

#include <stdexcept>

#include "engines/common/device_core.h"

namespace zarn::graphics::common {

void vertex_buffer_core::lock(void** address, bool) {
    if (address == nullptr) {
        raise<std::invalid_argument>(_device->name(), "lock without an address to fill");
    }
    if (_locked) {
        raise<std::logic_error>(_device->name(), "vertex buffer locked twice");
    }
    *address = _byteSize == 0 ? nullptr : map();
    // Set after map, so a map that throws leaves the buffer unlocked.
    _locked = true;
}

void vertex_buffer_core::unlock(bool) {
    if (!_locked) {
        raise<std::logic_error>(_device->name(), "vertex buffer unlocked without lock");
    }
    // Cleared before unmap, so the buffer can be locked again even when unmap throws.
    _locked = false;
    if (_byteSize != 0) {
        unmap();
    }
}

}  // namespace zarn::graphics::common
