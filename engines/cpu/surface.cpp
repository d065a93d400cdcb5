/*
 * Keeps a target's pixels as one zeroed array of 32-bit cells and copies rectangles of it out to
 * callers. Reading first clips the rectangle to the surface, then has the device flush work for
 * this surface, then copies row by row.
 */
#include "engines/cpu/surface.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "engines/cpu/cpu_engine.h"
#include "engines/cpu/device.h"

namespace zarn::graphics::cpu {

surface::surface(std::shared_ptr<device> owner, std::uint32_t width, std::uint32_t height,
                 surface_format format)
    : _device(std::move(owner)), _width(width), _height(height), _format(format) {
    // Tested before the side limit, so a 0-wide surface of any height is accepted and holds no
    // cells.
    if (empty()) {
        return;
    }
    if (width > maxSurfaceSide || height > maxSurfaceSide) {
        throw std::invalid_argument("ink CPU engine: a surface of " + std::to_string(width) +
                                    " x " + std::to_string(height) +
                                    " pixels exceeds the limit of " +
                                    std::to_string(maxSurfaceSide));
    }
    _cells.assign(std::size_t{width} * height, 0u);
}

void surface::readPixels(std::uint32_t level, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                         std::uint32_t height, void* destination) {
    // Clip in 64 bits so that no sum wraps.
    const std::uint64_t x0 = x;
    const std::uint64_t y0 = y;
    const std::uint64_t x1 = std::min<std::uint64_t>(x0 + width, _width);
    const std::uint64_t y1 = std::min<std::uint64_t>(y0 + height, _height);
    if (level != 0 || x0 >= x1 || y0 >= y1) {
        return;
    }
    if (destination == nullptr) {
        throw std::invalid_argument("ink CPU engine: readPixels into an empty destination");
    }
    // Must precede the copy, or draws still queued would be absent from it.
    _device->flushFor(this);
    auto* cells = static_cast<std::uint8_t*>(destination);
    const std::size_t rowBytes = static_cast<std::size_t>(x1 - x0) * 4u;
    for (std::uint64_t row = y0; row < y1; ++row) {
        // Destination rows are spaced by the requested width, not the clipped one: reading 4 cells
        // from x = 8 of a 10-wide surface copies 8 bytes per row at a 16-byte spacing.
        std::memcpy(cells + static_cast<std::size_t>((row - y0) * width) * 4u,
                    _cells.data() + static_cast<std::size_t>(row * _width + x0), rowBytes);
    }
}

}  // namespace zarn::graphics::cpu
