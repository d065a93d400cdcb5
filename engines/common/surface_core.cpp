#include "engines/common/surface_core.h"

#include <algorithm>
#include <stdexcept>

namespace zarn::graphics::common {

void surface_core::readPixels(std::uint32_t level, std::uint32_t x, std::uint32_t y,
                              std::uint32_t width, std::uint32_t height, void* destination) {
    // Clip in 64 bits so that no sum wraps. The corner is unsigned, so clipping only shortens
    // the rectangle: the clipped rows land at the start of each destination row.
    const std::uint64_t x1 = std::min<std::uint64_t>(std::uint64_t{x} + width, _width);
    const std::uint64_t y1 = std::min<std::uint64_t>(std::uint64_t{y} + height, _height);
    if (level != 0 || x >= x1 || y >= y1) {
        return;
    }
    if (destination == nullptr) {
        raise<std::invalid_argument>(_device->name(), "readPixels into an empty destination");
    }
    readRect(x, y, static_cast<std::uint32_t>(x1 - x), static_cast<std::uint32_t>(y1 - y),
             static_cast<std::uint32_t*>(destination), width);
}

}  // namespace zarn::graphics::common
