#include "engines/cpu/surface.h"

#include <algorithm>
#include <cstring>

#include "engines/cpu/device.h"

namespace zarn::graphics::cpu {

surface::surface(std::shared_ptr<common::device_core> owner, std::uint32_t width,
                 std::uint32_t height, surface_format format)
    : surface_core(std::move(owner), width, height, format) {
    if (!empty()) {
        _cells.assign(std::size_t{width} * height, 0u);
    }
}

void surface::readRect(std::uint32_t x, std::uint32_t y, std::uint32_t columns, std::uint32_t rows,
                       std::uint32_t* destination, std::uint32_t pitch) {
    static_cast<cpu::device&>(owningDevice()).flushFor(this);
    for (std::uint32_t row = 0; row < rows; ++row) {
        std::memcpy(destination + std::size_t{row} * pitch,
                    _cells.data() + (std::size_t{y} + row) * width() + x,
                    std::size_t{columns} * 4u);
    }
}

}  // namespace zarn::graphics::cpu
