#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "graphics/graphics.h"
#include "ink_renderer/ink_ids_map/ink_ids_map.h"
#include "ink_renderer/renderer/renderer.h"

namespace zarn::ink {

std::shared_ptr<iink_ids_map> ink_renderer::getIdsMap(std::uint32_t width, std::uint32_t height,
                                                      std::uint32_t /*reserved*/) {
    auto map = std::make_shared<ink_ids_map>();
    float* cells = nullptr;
    map->populate(0, 0, width, height, 1, &cells);  // every cell starts at 0: no stroke
    if (!_idTarget) {
        return map;  // no ids pass yet: nothing to find
    }
    auto texture = std::dynamic_pointer_cast<graphics::itexture>(_idTarget->colorSurface);
    if (!texture) {
        throw std::runtime_error("the id target's surface cannot be read back as a texture");
    }

    // Only the part of the request that lies on the surface; the rest of the map stays 0.
    const std::uint32_t columns = std::min(width, _idTargetWidth);
    const std::uint32_t rows = std::min(height, _idTargetHeight);
    if (columns == 0 || rows == 0) {
        return map;
    }
    if (columns == width) {
        texture->readPixels(0, 0, 0, columns, rows, cells);
        return map;
    }
    // The surface packs its rows at `columns` pixels, the map at `width` cells.
    std::vector<float> pixels(std::size_t{columns} * rows);
    texture->readPixels(0, 0, 0, columns, rows, pixels.data());
    for (std::size_t r = 0; r < rows; ++r) {
        std::copy_n(pixels.data() + r * columns, columns, cells + r * width);
    }
    return map;
}

}  // namespace zarn::ink
