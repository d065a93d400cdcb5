#pragma once

// Off-screen colour targets: a texture with its framebuffer. Rows are stored top row first
// (drawing into them is flipped), so GL's row 0 is the surface's top row.

#include <cstdint>
#include <memory>

#include <epoxy/gl.h>

#include "graphics/isurface.h"

namespace zarn::graphics::gl {

class device;

enum class surface_format { r32f, rgba8 };

class surface : public isurface, public itexture {
public:
    // Throws std::invalid_argument beyond the device's size limits, std::bad_alloc when the GPU
    // memory is exhausted. A width or height of 0 makes a surface without pixels, whatever
    // the other side.
    surface(std::shared_ptr<device> owner, std::uint32_t width, std::uint32_t height,
            surface_format format);
    ~surface() override;
    surface(const surface&) = delete;
    surface& operator=(const surface&) = delete;

    void readPixels(std::uint32_t level, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                    std::uint32_t height, void* destination) override;

    const device* owner() const { return _device.get(); }
    GLuint framebuffer() const { return _framebuffer; }
    std::uint32_t width() const { return _width; }
    std::uint32_t height() const { return _height; }
    bool empty() const { return _width == 0 || _height == 0; }

private:
    std::shared_ptr<device> _device;
    std::uint32_t _width;
    std::uint32_t _height;
    surface_format _format;
    GLuint _texture = 0;
    GLuint _framebuffer = 0;
};

}  // namespace zarn::graphics::gl
