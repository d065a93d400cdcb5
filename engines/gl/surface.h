#pragma once

// Off-screen colour targets: a texture with its framebuffer. Rows are stored top row first
// (drawing into them is flipped), so GL's row 0 is the surface's top row.

#include <cstdint>
#include <memory>

#include "engines/common/surface_core.h"
#include "engines/gl/dialect.h"

namespace zarn::graphics::gl {

class surface final : public common::surface_core {
public:
    // Throws std::bad_alloc when GPU memory is exhausted. New surfaces hold zeros.
    surface(std::shared_ptr<common::device_core> owner, std::uint32_t width, std::uint32_t height,
            common::surface_format format);
    ~surface() override;

    GLuint framebuffer() const { return _framebuffer; }

private:
    void readRect(std::uint32_t x, std::uint32_t y, std::uint32_t columns, std::uint32_t rows,
                  std::uint32_t* destination, std::uint32_t pitch) override;

    GLuint _texture = 0;
    GLuint _framebuffer = 0;
};

}  // namespace zarn::graphics::gl
