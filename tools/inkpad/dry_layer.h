#pragma once

// The dry layer: an off-screen colour target that holds the finished ink as drawn, so that a
// frame costs one copy of it plus what moves, however many strokes are kept. It is a framebuffer
// of the pad's own, which the engine draws into as its host framebuffer
// (igl_engine::setHostFramebuffer). A second framebuffer of the same size serves as scratch:
// areas are redrawn there and copied in, and a pan copies the layer into it shifted and then
// swaps the two. An area is redrawn in the scratch's corner, so that what lies left of and above
// it falls outside the framebuffer and costs nothing. Rectangles are in pixels with row 0 at
// the top, as the engine's viewports.
// Needs the pad's GL context current whenever it is used.

#include <cstdint>

#include <epoxy/gl.h>

#include "tools/inkpad/redraw_areas.h"

namespace zarn::ink::inkpad {

class dry_layer {
public:
    dry_layer() = default;
    ~dry_layer();
    dry_layer(const dry_layer&) = delete;
    dry_layer& operator=(const dry_layer&) = delete;

    // Makes the layer width x height pixels (RGBA8); its contents are undefined afterwards.
    // Throws std::runtime_error when the framebuffers cannot be made.
    void resize(std::uint32_t width, std::uint32_t height);
    GLuint framebuffer() const { return _buffers[_front].framebuffer; }
    GLuint scratch() const { return _buffers[1 - _front].framebuffer; }
    // A third buffer of the same size for a picture drawn apart (a selection being dragged).
    GLuint pictureFramebuffer() const { return _buffers[2].framebuffer; }
    GLuint pictureTexture() const { return _buffers[2].texture; }
    // A fourth: the layer as it will be once a selection is lifted off it, made ahead.
    GLuint liftedFramebuffer() const { return _buffers[3].framebuffer; }
    // A fifth, where an area drawn over several frames is drawn (its own scratch).
    GLuint spreadFramebuffer() const { return _buffers[4].framebuffer; }
    // Copies the whole layer into the lifted buffer, and back.
    void copyToLifted() const;
    void takeLifted() const;
    std::uint32_t width() const { return _width; }
    std::uint32_t height() const { return _height; }

    // Moves the layer's pixels by (dx, dy); what comes into view is undefined until redrawn.
    void shift(int dx, int dy);
    // Copies the scratch framebuffer's corner of `area`'s size (from its pixel (0, 0)) into the
    // layer's `area`, or into that of `target` (another of the layer's framebuffers).
    void takeFromScratch(const pixel_rect& area) const { takeFromScratch(area, framebuffer()); }
    void takeFromScratch(const pixel_rect& area, GLuint target) const {
        takeCorner(scratch(), area, target);
    }
    // The same from `from`'s corner (one of the layer's framebuffers).
    void takeCorner(GLuint from, const pixel_rect& area, GLuint target) const;
    // Copies the whole layer into `target` (0 for the window) of the same size.
    void copyTo(GLuint target) const;

private:
    struct buffer {
        GLuint texture = 0;
        GLuint framebuffer = 0;
    };
    void release();
    void blit(GLuint from, GLuint to, const pixel_rect& source, int dx, int dy) const;

    buffer _buffers[5];
    int _front = 0;
    std::uint32_t _width = 0;
    std::uint32_t _height = 0;
};

}  // namespace zarn::ink::inkpad
