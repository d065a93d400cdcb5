#pragma once

// A target in memory: 32-bit cells, rows top first, RGBA8 bytes or R32F bits.

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "engines/common/surface_core.h"
#include "engines/cpu/rasterizer.h"

namespace zarn::graphics::cpu {

using common::surface_format;

class surface final : public common::surface_core {
public:
    // Throws std::bad_alloc when memory is exhausted. New surfaces hold zeros: memory asked for
    // zeroed, which for a large target the system hands out untouched, so that its pages are
    // first touched by the clear and the drawing, on every thread, instead of by zero-filling
    // on one.
    surface(std::shared_ptr<common::device_core> owner, std::uint32_t width, std::uint32_t height,
            surface_format format);

    bool belongsTo(const common::device_core& device) const { return &owningDevice() == &device; }

    target_view view() {
        return {_cells.get(), width(), height(), format() == surface_format::rgba8};
    }

private:
    // Draws what is queued for this surface first; a large rectangle is copied in bands on the
    // engine's threads.
    void readRect(std::uint32_t x, std::uint32_t y, std::uint32_t columns, std::uint32_t rows,
                  std::uint32_t* destination, std::uint32_t pitch) override;

    struct free_cells {
        void operator()(std::uint32_t* cells) const { std::free(cells); }
    };
    std::unique_ptr<std::uint32_t[], free_cells> _cells;
};

}  // namespace zarn::graphics::cpu
