/*
 * Creates a single-level texture with its framebuffer, clears it to zero, and copies its pixels
 * back to the caller's memory on request. A surface with a zero side owns no GL objects, and the
 * destructor and readPixels both return early for it. Rows are stored top first, so reading back
 * needs no flip. The shared device is held for the surface's whole life, because its context is
 * needed again to delete the objects.
 */
#include "engines/webgl/surface.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "engines/webgl/device.h"

namespace zarn::graphics::webgl {

surface::surface(std::shared_ptr<device> owner, std::uint32_t width, std::uint32_t height,
                 surface_format format)
    : _device(std::move(owner)), _width(width), _height(height), _format(format) {
    // Tested before the size limit, so 0 x 100000 is accepted. framebuffer() then stays 0, which
    // in GL names the canvas, so check empty() before binding it.
    if (empty()) {
        return;
    }
    if (width > _device->maxSurfaceSize() || height > _device->maxSurfaceSize()) {
        throw std::invalid_argument("ink WebGL engine: a surface of " + std::to_string(width) +
                                    " x " + std::to_string(height) +
                                    " pixels exceeds the WebGL limit of " +
                                    std::to_string(_device->maxSurfaceSize()));
    }
    _device->makeCurrent();
    clearGlErrors();
    glGenTextures(1, &_texture);
    glBindTexture(GL_TEXTURE_2D, _texture);
    // 32-bit float textures cannot be filtered linearly in plain WebGL 2, so both filters are set
    // to nearest.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    const auto glWidth = static_cast<GLsizei>(width);
    const auto glHeight = static_cast<GLsizei>(height);
    // This storage is immutable: another size or format needs a new surface.
    glTexStorage2D(GL_TEXTURE_2D, 1, format == surface_format::r32f ? GL_R32F : GL_RGBA8, glWidth,
                   glHeight);
    glBindTexture(GL_TEXTURE_2D, 0);
    try {
        // Checked before the framebuffer is built, so running out of memory is reported as
        // std::bad_alloc and not as an incomplete framebuffer.
        checkGl("creating a surface texture");
        glGenFramebuffers(1, &_framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture, 0);
        const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            throw std::runtime_error("ink WebGL engine: surface framebuffer incomplete (status " +
                                     std::to_string(status) + ")");
        }
        // glClear obeys the scissor test and the colour mask, and an effect's apply may have left
        // some channels masked.
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        checkGl("clearing a new surface");
    } catch (...) {
        // The destructor will not run after a throw here. Deleting name 0 is ignored, so this also
        // works when the framebuffer was never created.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &_framebuffer);
        glDeleteTextures(1, &_texture);
        throw;
    }
}

surface::~surface() {
    if (_texture == 0) {
        return;
    }
    _device->makeCurrent();
    glDeleteFramebuffers(1, &_framebuffer);
    glDeleteTextures(1, &_texture);
}

// `destination` is laid out as rows of `width` four-byte cells, even when the area is clipped. On
// a surface 100 wide, x = 90 and width = 20 give x1 = 100 and 10 columns; row r still starts at
// cell r * 20, and its last 10 cells are untouched.
void surface::readPixels(std::uint32_t level, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                         std::uint32_t height, void* destination) {
    // Summed in 64 bits: x = 1 with width = 0xFFFFFFFF would wrap to 0 in 32 bits and read
    // nothing.
    const std::uint64_t x0 = x;
    const std::uint64_t y0 = y;
    const std::uint64_t x1 = std::min<std::uint64_t>(x0 + width, _width);
    const std::uint64_t y1 = std::min<std::uint64_t>(y0 + height, _height);
    // Comes before the null test, so a null destination is accepted when there is nothing to read.
    if (level != 0 || x0 >= x1 || y0 >= y1) {
        return;
    }
    if (destination == nullptr) {
        throw std::invalid_argument("ink WebGL engine: readPixels into an empty destination");
    }
    _device->makeCurrent();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _framebuffer);
    // With a pack buffer bound, GL would take the pointer as an offset into that buffer.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    const auto columns = static_cast<GLsizei>(x1 - x0);
    const auto rows = static_cast<GLsizei>(y1 - y0);
    auto* cells = static_cast<std::uint32_t*>(destination);
    if (_format == surface_format::rgba8) {
        // Makes GL step `width` cells per row while writing only `columns` of them.
        glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(width));
        glReadPixels(static_cast<GLint>(x0), static_cast<GLint>(y0), columns, rows, GL_RGBA,
                     GL_UNSIGNED_BYTE, cells);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    } else {
        // WebGL 2 promises RGBA + FLOAT for float targets; RED alone is the implementation's
        // choice. Read four channels in one call (each read waits for the GPU) and keep red.
        std::vector<float> block(static_cast<std::size_t>(columns) *
                                 static_cast<std::size_t>(rows) * 4);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glReadPixels(static_cast<GLint>(x0), static_cast<GLint>(y0), columns, rows, GL_RGBA,
                     GL_FLOAT, block.data());
        // Source and destination step differently: with 10 columns and width 20, row 2 is read
        // from float 80 of the block and written from cell 40.
        for (GLsizei r = 0; r < rows; ++r) {
            auto* out = reinterpret_cast<float*>(cells + static_cast<std::size_t>(r) * width);
            const float* in = block.data() + static_cast<std::size_t>(r) * columns * 4;
            for (GLsizei c = 0; c < columns; ++c) {
                out[c] = in[static_cast<std::size_t>(c) * 4];
            }
        }
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // Checked after unbinding, so a throw leaves no framebuffer bound for reading.
    checkGl("reading pixels");
}

}  // namespace zarn::graphics::webgl
