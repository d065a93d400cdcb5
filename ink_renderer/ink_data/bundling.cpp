#include "ink_renderer/ink_data/bundling.h"

#include <algorithm>

namespace zarn::ink {

// Minimal form so that the renderer can size its vertex buffer; bundling itself follows.
std::uint32_t effectiveBundleCapacity(iink_renderer_configuration& configuration) {
    return std::max(configuration.getMaxVerticesPerBundle(), std::uint32_t{3});
}

}  // namespace zarn::ink
