#pragma once

// A target in memory: 32-bit cells, rows top first, RGBA8 bytes or R32F bits.

#include <cstdint>
#include <memory>
#include <vector>

#include "engines/common/surface_core.h"
#include "engines/cpu/rasterizer.h"

namespace zarn::graphics::cpu {

using common::surface_format;

class surface final : public common::surface_core {
public:
    // Throws std::bad_alloc when memory is exhausted. New surfaces hold zeros.
    surface(std::shared_ptr<common::device_core> owner, std::uint32_t width, std::uint32_t height,
            surface_format format);

    target_view view() {
        return {_cells.data(), width(), height(), format() == surface_format::rgba8};
    }

private:
    // Draws what is queued for this surface first.
    void readRect(std::uint32_t x, std::uint32_t y, std::uint32_t columns, std::uint32_t rows,
                  std::uint32_t* destination, std::uint32_t pitch) override;

    std::vector<std::uint32_t> _cells;
};

}  // namespace zarn::graphics::cpu
