#pragma once

// Off-screen colour targets: a texture with its framebuffer, the top row in GL's row 0 (drawing
// into them is flipped).

#include <GLES3/gl3.h>

#include <cstdint>
#include <memory>

#include "graphics/isurface.h"

namespace zarn::graphics::webgl {

class device;

enum class surface_format { r32f, rgba8 };

class surface : public isurface, public itexture {
public:
    // Throws std::invalid_argument beyond the context's size limit, std::bad_alloc when GPU
    // memory is exhausted. A width or height of 0 makes a surface without pixels.
    surface(std::shared_ptr<device> owner, std::uint32_t width, std::uint32_t height,
            surface_format format);
    ~surface() override;
    surface(const surface&) = delete;
    surface& operator=(const surface&) = delete;

    // Clips to the surface; cells outside it are left as they are.
    void readPixels(std::uint32_t level, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                    std::uint32_t height, void* destination) override;

    const device* owner() const { return _device.get(); }
    GLuint framebuffer() const { return _framebuffer; }
    std::uint32_t width() const { return _width; }
    std::uint32_t height() const { return _height; }
    surface_format format() const { return _format; }
    bool empty() const { return _width == 0 || _height == 0; }

private:
    std::shared_ptr<device> _device;
    std::uint32_t _width;
    std::uint32_t _height;
    surface_format _format;
    GLuint _texture = 0;
    GLuint _framebuffer = 0;
};

}  // namespace zarn::graphics::webgl
