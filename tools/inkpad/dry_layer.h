#pragma once

// The dry layer: an off-screen colour target that holds the finished ink as drawn, so that a
// frame costs one copy of it plus the stroke under the pen, however many strokes are kept. It
// is a framebuffer of the pad's own, which the engine draws into as its host framebuffer
// (igl_engine::setHostFramebuffer), and which is copied into the window each frame.
// Needs the pad's GL context current whenever it is used.

#include <cstdint>

#include <epoxy/gl.h>

namespace zarn::ink::inkpad {

class dry_layer {
public:
    dry_layer() = default;
    ~dry_layer();
    dry_layer(const dry_layer&) = delete;
    dry_layer& operator=(const dry_layer&) = delete;

    // Makes the layer width x height pixels (RGBA8); its contents are undefined afterwards.
    // Throws std::runtime_error when the framebuffer cannot be made.
    void resize(std::uint32_t width, std::uint32_t height);
    GLuint framebuffer() const { return _framebuffer; }
    std::uint32_t width() const { return _width; }
    std::uint32_t height() const { return _height; }

    // Copies the whole layer into `target` (0 for the window) of the same size.
    void copyTo(GLuint target) const;

private:
    void release();

    GLuint _texture = 0;
    GLuint _framebuffer = 0;
    std::uint32_t _width = 0;
    std::uint32_t _height = 0;
};

}  // namespace zarn::ink::inkpad
