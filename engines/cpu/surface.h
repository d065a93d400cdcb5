#pragma once

// A target in memory: 32-bit cells, rows top first, RGBA8 bytes or R32F bits.

#include <cstdint>
#include <memory>
#include <vector>

#include "engines/cpu/rasterizer.h"
#include "graphics/isurface.h"

namespace zarn::graphics::cpu {

class device;

enum class surface_format { r32f, rgba8 };

class surface : public isurface, public itexture {
public:
    // Throws std::invalid_argument for a side above maxSurfaceSide (unless the other is 0),
    // std::bad_alloc when memory is exhausted. New surfaces hold zeros.
    surface(std::shared_ptr<device> owner, std::uint32_t width, std::uint32_t height,
            surface_format format);
    surface(const surface&) = delete;
    surface& operator=(const surface&) = delete;

    // Draws what is queued for this surface first.
    void readPixels(std::uint32_t level, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                    std::uint32_t height, void* destination) override;

    const device* owner() const { return _device.get(); }
    std::uint32_t width() const { return _width; }
    std::uint32_t height() const { return _height; }
    bool empty() const { return _width == 0 || _height == 0; }
    target_view view() {
        return {_cells.data(), _width, _height, _format == surface_format::rgba8};
    }

private:
    std::shared_ptr<device> _device;
    std::uint32_t _width;
    std::uint32_t _height;
    surface_format _format;
    std::vector<std::uint32_t> _cells;
};

}  // namespace zarn::graphics::cpu
