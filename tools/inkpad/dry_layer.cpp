/*
 * Owns a texture and the framebuffer that draws into it, and blits that framebuffer to a target of
 * the same size. A resize throws both away and builds new ones, so the framebuffer's name must be
 * asked for again afterwards. Nothing can be copied before the first successful resize, since
 * until then there is no framebuffer of its own.
 */
#include "tools/inkpad/dry_layer.h"

#include <stdexcept>
#include <string>

namespace zarn::ink::inkpad {

dry_layer::~dry_layer() {
    release();
}

// Zeroing the names makes a second call harmless, as when the destructor follows a failed resize.
void dry_layer::release() {
    if (_framebuffer != 0) {
        glDeleteFramebuffers(1, &_framebuffer);
        _framebuffer = 0;
    }
    if (_texture != 0) {
        glDeleteTextures(1, &_texture);
        _texture = 0;
    }
    _width = _height = 0;
}

void dry_layer::resize(std::uint32_t width, std::uint32_t height) {
    release();
    glGenTextures(1, &_texture);
    glBindTexture(GL_TEXTURE_2D, _texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width),
                 static_cast<GLsizei>(height), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture, 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // Unbound before the status is judged, so a failure too leaves framebuffer 0 and no 2D texture
    // bound.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        release();
        throw std::runtime_error("the dry layer's framebuffer of " + std::to_string(width) + " x " +
                                 std::to_string(height) + " cannot be made");
    }
    _width = width;
    _height = height;
}

void dry_layer::copyTo(GLuint target) const {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    // A blit is cut by the scissor rectangle. The test stays off afterwards, and `target` stays
    // bound for drawing.
    glDisable(GL_SCISSOR_TEST);
    const auto w = static_cast<GLint>(_width);
    const auto h = static_cast<GLint>(_height);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

}  // namespace zarn::ink::inkpad
