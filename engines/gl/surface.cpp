/*
 * Allocates a texture wrapped in a framebuffer, fills it with zeros, copies rectangles of it back
 * to memory and deletes both objects at the end. The constructor either finishes with a complete
 * framebuffer or deletes what it made and throws. A surface without pixels keeps both names at 0,
 * and the destructor and readPixels then leave without touching GL. Elsewhere the device's context
 * is made current first, and since a host may share it, the texture and framebuffer bindings and
 * the pixel-pack state are put back afterwards.
 */
#include "engines/gl/surface.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

#include "engines/gl/device.h"

namespace zarn::graphics::gl {

surface::surface(std::shared_ptr<device> owner, std::uint32_t width, std::uint32_t height,
                 surface_format format)
    : _device(std::move(owner)), _width(width), _height(height), _format(format) {
    // A surface without pixels needs no GL object, so no limit applies to its other side.
    if (empty()) {
        return;
    }
    // Tested before any GL call, so this throw has nothing to release.
    if (width > _device->maxSurfaceSize() || height > _device->maxSurfaceSize()) {
        throw std::invalid_argument("ink GL engine: a surface of " + std::to_string(width) + " x " +
                                    std::to_string(height) + " pixels exceeds the GL limit of " +
                                    std::to_string(_device->maxSurfaceSize()));
    }
    _device->makeCurrent();
    // An error left over from earlier calls would otherwise be reported as a failure to create
    // this surface.
    clearGlErrors();
    // A host sharing its context keeps its bindings.
    GLint previousTexture = 0;
    // Draw and read bindings are saved separately, because binding GL_FRAMEBUFFER below replaces
    // both and they may differ.
    GLint previousFramebuffer = 0;
    GLint previousReadFramebuffer = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousReadFramebuffer);
    const auto restoreFramebuffers = [&] {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousReadFramebuffer));
    };
    glGenTextures(1, &_texture);
    glBindTexture(GL_TEXTURE_2D, _texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Level 0 is the one level allocated; with the range ending there, the texture is complete
    // without mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    const auto glWidth = static_cast<GLsizei>(width);
    const auto glHeight = static_cast<GLsizei>(height);
    // Both formats take four bytes per pixel, which lets readPixels address either one as 32-bit
    // cells.
    if (format == surface_format::r32f) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R32F, glWidth, glHeight, 0, GL_RED, GL_FLOAT, nullptr);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, glWidth, glHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
    try {
        // Checked before the framebuffer is made, so that a failed allocation is reported as such
        // and not as an incomplete framebuffer.
        checkGl("creating a surface texture");
        glGenFramebuffers(1, &_framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture, 0);
        const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            throw std::runtime_error("ink GL engine: surface framebuffer incomplete (status " +
                                     std::to_string(status) + ")");
        }
        // GL leaves new textures undefined; the engine promises zeros.
        glDisable(GL_SCISSOR_TEST);
        // glClear obeys the scissor and the colour mask; a mask left by the host could keep some
        // channels undefined.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // Restored before the check, because checkGl can throw; the handler's second restore then
        // changes nothing.
        restoreFramebuffers();
        checkGl("clearing a new surface");
    } catch (...) {
        // The destructor does not run when a constructor throws, so both names are deleted here.
        // GL ignores the name 0, which covers a failure before the framebuffer exists.
        restoreFramebuffers();
        glDeleteFramebuffers(1, &_framebuffer);
        glDeleteTextures(1, &_texture);
        throw;
    }
}

surface::~surface() {
    if (_texture == 0) {
        return;
    }
    try {
        _device->makeCurrent();
    } catch (const std::exception&) {
        return;  // the context is gone; its objects went with it
    }
    // GL names belong to a context: with another one current, these calls could delete unrelated
    // objects.
    glDeleteFramebuffers(1, &_framebuffer);
    glDeleteTextures(1, &_texture);
}

void surface::readPixels(std::uint32_t level, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                         std::uint32_t height, void* destination) {
    // Clip in 64 bits so that no sum wraps.
    const std::uint64_t x0 = x;
    const std::uint64_t y0 = y;
    const std::uint64_t x1 = std::min<std::uint64_t>(x0 + width, _width);
    const std::uint64_t y1 = std::min<std::uint64_t>(y0 + height, _height);
    // An empty or fully clipped rectangle leaves the destination untouched, and does so before the
    // null test, so null is accepted when there is nothing to copy.
    if (level != 0 || x0 >= x1 || y0 >= y1) {
        return;
    }
    if (destination == nullptr) {
        throw std::invalid_argument("ink GL engine: readPixels into an empty destination");
    }
    _device->makeCurrent();
    GLint previousRead = 0;
    GLint previousRowLength = 0;
    GLint previousAlignment = 0;
    GLint previousPackBuffer = 0;
    GLint previousSkipRows = 0;
    GLint previousSkipPixels = 0;
    GLint previousSwapBytes = 0;
    GLint previousClampRead = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glGetIntegerv(GL_PACK_ROW_LENGTH, &previousRowLength);
    glGetIntegerv(GL_PACK_ALIGNMENT, &previousAlignment);
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &previousPackBuffer);
    glGetIntegerv(GL_PACK_SKIP_ROWS, &previousSkipRows);
    glGetIntegerv(GL_PACK_SKIP_PIXELS, &previousSkipPixels);
    glGetIntegerv(GL_PACK_SWAP_BYTES, &previousSwapBytes);
    glGetIntegerv(GL_CLAMP_READ_COLOR, &previousClampRead);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _framebuffer);
    // The read buffer is stored in the bound framebuffer object, so this does not disturb the
    // host's framebuffer.
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // With a pack buffer bound, GL would take the destination pointer as an offset into that
    // buffer.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // A host sharing its context may have left skips (which would move the copy past the end of
    // `destination`), swapped bytes or clamped reads (which would change the ids).
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_SWAP_BYTES, GL_FALSE);
    glClampColor(GL_CLAMP_READ_COLOR, GL_FIXED_ONLY);
    // The rectangle starts inside the surface (its corner is unsigned), so clipping only
    // shortens it: the clipped rows land at the start of each destination row of `width` cells.
    const GLenum layout = _format == surface_format::r32f ? GL_RED : GL_RGBA;
    const GLenum type = _format == surface_format::r32f ? GL_FLOAT : GL_UNSIGNED_BYTE;
    auto* cells = static_cast<std::uint32_t*>(destination);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    if (width <= static_cast<std::uint32_t>(std::numeric_limits<GLint>::max())) {
        // The row length keeps the caller's spacing after clipping: on a surface 100 wide, x 90
        // and width 20 copy 10 cells per row, and the next row still starts at cell 20.
        glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(width));
        glReadPixels(static_cast<GLint>(x0), static_cast<GLint>(y0), static_cast<GLsizei>(x1 - x0),
                     static_cast<GLsizei>(y1 - y0), layout, type, cells);
    } else {
        // A width above 2147483647 does not fit GL's row length, so rows are read singly and the
        // 64-bit product places each one. Length 0 means tightly packed, which is enough for one
        // row.
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        for (std::uint64_t row = y0; row < y1; ++row) {
            glReadPixels(static_cast<GLint>(x0), static_cast<GLint>(row),
                         static_cast<GLsizei>(x1 - x0), 1, layout, type,
                         cells + (row - y0) * width);
        }
    }
    // The host's state goes back before checkGl, which may throw.
    glPixelStorei(GL_PACK_ROW_LENGTH, previousRowLength);
    glPixelStorei(GL_PACK_ALIGNMENT, previousAlignment);
    glPixelStorei(GL_PACK_SKIP_ROWS, previousSkipRows);
    glPixelStorei(GL_PACK_SKIP_PIXELS, previousSkipPixels);
    glPixelStorei(GL_PACK_SWAP_BYTES, previousSwapBytes);
    glClampColor(GL_CLAMP_READ_COLOR, static_cast<GLenum>(previousClampRead));
    glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(previousPackBuffer));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    checkGl("reading pixels");
}

}  // namespace zarn::graphics::gl
