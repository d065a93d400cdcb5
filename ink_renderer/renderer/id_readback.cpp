#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "graphics/graphics.h"
#include "ink_renderer/ink_ids_map/ink_ids_map.h"
#include "ink_renderer/renderer/renderer.h"
#include "ink_renderer/renderer/renderer_operation.h"

namespace zarn::ink {

std::shared_ptr<iink_ids_map> ink_renderer::getIdsMap(std::uint32_t width, std::uint32_t height,
                                                      std::uint32_t /*reserved*/) {
    const renderer_operation operation(*this);
    auto map = std::make_shared<ink_ids_map>();
    float* cells = nullptr;
    // The cells are left unset and each one is written exactly once below, either from the id
    // target or with 0 (no stroke): a map far larger than the target then costs no pass over
    // cells that are about to be overwritten.
    map->populate(0, 0, width, height, 1, &cells, ink_ids_map::initial_cells::unset);
    const std::size_t cellCount = std::size_t{width} * height;
    std::shared_ptr<graphics::itexture> texture;
    const auto& target = _resources.idTarget();
    if (target) {
        texture = std::dynamic_pointer_cast<graphics::itexture>(target->colorSurface);
        if (!texture) {
            throw std::runtime_error("the id target's surface cannot be read back as a texture");
        }
    }

    // Only the part of the request that lies on the surface; the rest of the map is 0.
    const std::uint32_t columns = texture ? std::min(width, _resources.idTargetWidth()) : 0u;
    const std::uint32_t rows = texture ? std::min(height, _resources.idTargetHeight()) : 0u;
    if (columns == 0 || rows == 0) {
        std::fill_n(cells, cellCount, 0.0f);
        return map;
    }
    const std::size_t readCells = std::size_t{width} * rows;
    if (columns == width) {
        texture->readPixels(0, 0, 0, columns, rows, cells);
    } else {
        // The surface packs its rows at `columns` pixels, the map at `width` cells.
        std::vector<float> pixels(std::size_t{columns} * rows);
        texture->readPixels(0, 0, 0, columns, rows, pixels.data());
        for (std::size_t r = 0; r < rows; ++r) {
            float* row = cells + r * width;
            std::copy_n(pixels.data() + r * columns, columns, row);
            std::fill(row + columns, row + width, 0.0f);
        }
    }
    std::fill(cells + readCells, cells + cellCount, 0.0f);
    return map;
}

}  // namespace zarn::ink
