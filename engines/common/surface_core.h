#pragma once

#include <cstdint>
#include <memory>

#include "engines/common/device_core.h"
#include "graphics/isurface.h"

namespace zarn::graphics::common {

// A target of an engine: its size and format, and readPixels clipped here. A width or height of 0
// is a surface without pixels.
class surface_core : public isurface, public itexture {
public:
    // Clips the rectangle to the surface: cells of `destination` whose pixels lie outside it (or
    // any cell for a level other than 0) are left as they are. Throws std::invalid_argument for
    // an empty destination when there is a pixel to copy.
    void readPixels(std::uint32_t level, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                    std::uint32_t height, void* destination) final;

    const device_core* owner() const { return _device.get(); }
    std::uint32_t width() const { return _width; }
    std::uint32_t height() const { return _height; }
    surface_format format() const { return _format; }
    bool empty() const { return _width == 0 || _height == 0; }

protected:
    surface_core(std::shared_ptr<device_core> owner, std::uint32_t width, std::uint32_t height,
                 surface_format format)
        : _device(std::move(owner)), _width(width), _height(height), _format(format) {}

    // Copies `columns` x `rows` pixels (at least one each, inside the surface) whose top-left is
    // (x, y) into `destination`, whose rows are `pitch` cells apart.
    virtual void readRect(std::uint32_t x, std::uint32_t y, std::uint32_t columns,
                          std::uint32_t rows, std::uint32_t* destination, std::uint32_t pitch) = 0;

    device_core& owningDevice() const { return *_device; }

private:
    std::shared_ptr<device_core> _device;
    std::uint32_t _width;
    std::uint32_t _height;
    surface_format _format;
};

}  // namespace zarn::graphics::common
