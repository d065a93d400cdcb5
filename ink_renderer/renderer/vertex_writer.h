#pragma once

#include <cstdint>

#include "ink_renderer/renderer/renderer.h"

namespace zarn::ink {

// The write position for vertex `index`. Takes the capacity from the store's actual size, since
// another holder of the shared store may have grown it, and grows the store when `index` and the
// vertex after it do not both fit (a store of size 0, or counters beyond the store).
ink_renderer::ink_vertex* vertexSlot(ink_renderer& renderer, std::uint32_t index);

}  // namespace zarn::ink
