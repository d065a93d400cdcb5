/*
 * Keeps five textures of one size, each behind its own framebuffer, and copies rectangles between
 * them on the GPU. Every copy goes through blit, which turns rows counted from the top into GL's
 * and leaves framebuffer 0 bound. resize has to come before any copy, since until then the
 * framebuffer names are 0, which GL takes for the window. The first two buffers trade places as
 * layer and scratch through _front; the other three keep their roles.
 */
#include "tools/inkpad/dry_layer.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace zarn::ink::inkpad {

dry_layer::~dry_layer() {
    release();
}

// Names are zeroed once deleted, so a second call deletes nothing. resize relies on this both to
// drop the old buffers and to clear a half-made set before it throws.
void dry_layer::release() {
    for (buffer& b : _buffers) {
        if (b.framebuffer != 0) {
            glDeleteFramebuffers(1, &b.framebuffer);
            b.framebuffer = 0;
        }
        if (b.texture != 0) {
            glDeleteTextures(1, &b.texture);
            b.texture = 0;
        }
    }
    _width = _height = 0;
}

void dry_layer::resize(std::uint32_t width, std::uint32_t height) {
    release();
    for (buffer& b : _buffers) {
        glGenTextures(1, &b.texture);
        glBindTexture(GL_TEXTURE_2D, b.texture);
        // GL's default minifying filter expects mipmaps; without them a texture sampled that way
        // counts as incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width),
                     static_cast<GLsizei>(height), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &b.framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, b.framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, b.texture, 0);
        // The check applies to the bound framebuffer, so it is made before the unbinding, which in
        // turn comes before a possible throw.
        const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            release();
            throw std::runtime_error("the dry layer's framebuffer of " + std::to_string(width) +
                                     " x " + std::to_string(height) + " cannot be made");
        }
    }
    // Set only once all five buffers are complete, so a failed resize leaves the size at 0 x 0.
    _width = width;
    _height = height;
}

void dry_layer::blit(GLuint from, GLuint to, const pixel_rect& source, int dx, int dy) const {
    // GL counts rows from the bottom; the rectangles here count from the top.
    const auto h = static_cast<int>(_height);
    // With a height of 600, source rows 100 to 150 are GL's rows 450 to 500, and dy = 20 takes
    // them down the screen to GL's rows 430 to 480.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    // The scissor test clips blits as well, so one left on would cut the copy short.
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(source.x1, h - source.y2, source.x2, h - source.y1, source.x1 + dx,
                      h - source.y2 - dy, source.x2 + dx, h - source.y1 - dy, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
}

void dry_layer::shift(int dx, int dy) {
    const int w = static_cast<int>(_width), h = static_cast<int>(_height);
    // The part that stays in view, where it was.
    const pixel_rect kept{std::max(0, -dx), std::max(0, -dy), std::min(w, w - dx),
                          std::min(h, h - dy)};
    if (!kept.empty()) {
        blit(framebuffer(), scratch(), kept, dx, dy);
    }
    // The swap happens even when nothing was copied. Names taken from framebuffer() or scratch()
    // before a shift have changed roles after it.
    _front = 1 - _front;
}

void dry_layer::copyToLifted() const {
    blit(framebuffer(), liftedFramebuffer(),
         {0, 0, static_cast<int>(_width), static_cast<int>(_height)}, 0, 0);
}

void dry_layer::takeLifted() const {
    blit(liftedFramebuffer(), framebuffer(),
         {0, 0, static_cast<int>(_width), static_cast<int>(_height)}, 0, 0);
}

void dry_layer::takeCorner(GLuint from, const pixel_rect& area, GLuint target) const {
    const int w = static_cast<int>(_width), h = static_cast<int>(_height);
    if (area.x1 < 0 || area.y1 < 0 || area.x2 > w || area.y2 > h || area.empty()) {
        return;  // areas are clipped to the layer before they are drawn
    }
    blit(from, target, {0, 0, area.x2 - area.x1, area.y2 - area.y1}, area.x1, area.y1);
}

void dry_layer::copyTo(GLuint target) const {
    blit(framebuffer(), target, {0, 0, static_cast<int>(_width), static_cast<int>(_height)}, 0, 0);
}

}  // namespace zarn::ink::inkpad
