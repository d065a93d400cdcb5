/*
 * Allocates a surface's cells zeroed and copies rectangles of them out to a caller's buffer. The
 * read first has the device flush the drawing queued for this surface, then splits the rows among
 * the device's threads.
 */
#include "engines/cpu/surface.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engines/cpu/device.h"

namespace zarn::graphics::cpu {

surface::surface(std::shared_ptr<common::device_core> owner, std::uint32_t width,
                 std::uint32_t height, surface_format format)
    : surface_core(std::move(owner), width, height, format) {
    if (!empty()) {
        _cells.reset(static_cast<std::uint32_t*>(
            std::calloc(std::size_t{width} * height, sizeof(std::uint32_t))));
        if (!_cells) {
            throw std::bad_alloc();
        }
    }
}

void surface::readRect(std::uint32_t x, std::uint32_t y, std::uint32_t columns, std::uint32_t rows,
                       std::uint32_t* destination, std::uint32_t pitch) {
    auto& owner = static_cast<cpu::device&>(owningDevice());
    owner.flushFor(this);
    // Bands of about 256 KiB: the destination is often memory first touched here.
    const std::uint32_t band = std::max<std::uint32_t>(1, (64u << 10) / columns);
    const std::uint32_t bands = (rows + band - 1) / band;
    owner.inParallel(bands, [&](std::uint32_t index) {
        const std::uint32_t first = index * band;
        const std::uint32_t end = std::min(first + band, rows);
        for (std::uint32_t row = first; row < end; ++row) {
            std::memcpy(destination + std::size_t{row} * pitch,
                        _cells.get() + (std::size_t{y} + row) * width() + x,
                        std::size_t{columns} * 4u);
        }
    });
}

}  // namespace zarn::graphics::cpu
