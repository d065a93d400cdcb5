/*
 * Makes, clears, reads back and deletes the texture and framebuffer behind an off-screen colour
 * target. Each of these steps first makes the device's context current and calls forgetState,
 * because the GL calls here change state directly. Creation and read-back put back the bindings
 * they replace, since the context may be shared with a host. A surface without pixels keeps both
 * GL names at 0 and skips creation and deletion.
 */
#include "engines/gl/surface.h"

#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "engines/gl/device.h"

namespace zarn::graphics::gl {

namespace {

// Unchecked: a surface must be constructed with a GL device as its owner.
gl::device& glDevice(common::device_core& core) {
    return static_cast<gl::device&>(core);
}

// The pack state a host sharing its context may have left: skips would move the copy past the
// end of the destination, a pack buffer would take it; on desktop GL swapped bytes and clamped
// reads would change the ids too. Set for the read-back and restored after it.
class pack_state {
public:
    explicit pack_state([[maybe_unused]] dialect spoken) {
        // The read framebuffer is saved along with the pack state, so this object must be made
        // before readRect binds its own. The row length is saved but not set, as each read path
        // needs a different one.
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &_readFramebuffer);
        glGetIntegerv(GL_PACK_ROW_LENGTH, &_rowLength);
        glGetIntegerv(GL_PACK_ALIGNMENT, &_alignment);
        glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &_packBuffer);
        glGetIntegerv(GL_PACK_SKIP_ROWS, &_skipRows);
        glGetIntegerv(GL_PACK_SKIP_PIXELS, &_skipPixels);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        glPixelStorei(GL_PACK_SKIP_ROWS, 0);
        glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
        // Pixels here take 4 or 16 bytes, so rows end on a multiple of 4 and this alignment adds
        // no padding.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
#if !defined(__EMSCRIPTEN__)
        // GLES has neither of these two settings and would raise a GL error, so the destructor
        // needs the flag to touch them only where they were saved.
        _desktop = spoken == dialect::desktop;
        if (_desktop) {
            glGetIntegerv(GL_PACK_SWAP_BYTES, &_swapBytes);
            glGetIntegerv(GL_CLAMP_READ_COLOR, &_clampRead);
            glPixelStorei(GL_PACK_SWAP_BYTES, GL_FALSE);
            // Clamping stays on for fixed-point buffers only. With full clamping a stored 42.0
            // would be read as 1.0.
            glClampColor(GL_CLAMP_READ_COLOR, GL_FIXED_ONLY);
        }
#endif
    }
    ~pack_state() {
        // Runs also when the check at the end of readRect throws, so the host gets its state back
        // after a failed read.
        glPixelStorei(GL_PACK_ROW_LENGTH, _rowLength);
        glPixelStorei(GL_PACK_ALIGNMENT, _alignment);
        glPixelStorei(GL_PACK_SKIP_ROWS, _skipRows);
        glPixelStorei(GL_PACK_SKIP_PIXELS, _skipPixels);
#if !defined(__EMSCRIPTEN__)
        if (_desktop) {
            glPixelStorei(GL_PACK_SWAP_BYTES, _swapBytes);
            glClampColor(GL_CLAMP_READ_COLOR, static_cast<GLenum>(_clampRead));
        }
#endif
        glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(_packBuffer));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(_readFramebuffer));
    }
    // A copy would restore the saved state a second time, perhaps over newer settings.
    pack_state(const pack_state&) = delete;
    pack_state& operator=(const pack_state&) = delete;

private:
    GLint _readFramebuffer = 0;
    GLint _rowLength = 0;
    GLint _alignment = 4;
    GLint _packBuffer = 0;
    GLint _skipRows = 0;
    GLint _skipPixels = 0;
#if !defined(__EMSCRIPTEN__)
    bool _desktop = false;
    GLint _swapBytes = 0;
    GLint _clampRead = 0;
#endif
};

}  // namespace

surface::surface(std::shared_ptr<common::device_core> owner, std::uint32_t width,
                 std::uint32_t height, common::surface_format format)
    : surface_core(std::move(owner), width, height, format) {
    // A surface without pixels needs no GL object.
    if (empty()) {
        return;
    }
    if (format == common::surface_format::r32f) {
        // Comes before any GL object exists, so an exception here leaves nothing to delete.
        glDevice(owningDevice()).requireFloatTargets();
    }
    glDevice(owningDevice()).makeCurrent();
    glDevice(owningDevice()).forgetState();
    if (checksMaking) {
        // Errors raised earlier would otherwise be reported by checkGl as this surface's own.
        clearGlErrors();
    }
    // A host sharing its context keeps its bindings.
    GLint previousTexture = 0;
    GLint previousFramebuffer = 0;
    GLint previousReadFramebuffer = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousReadFramebuffer);
    // Binding GL_FRAMEBUFFER replaces the draw and the read binding together, and the host may
    // have had two different ones.
    const auto restoreFramebuffers = [&] {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousReadFramebuffer));
    };
    glGenTextures(1, &_texture);
    glBindTexture(GL_TEXTURE_2D, _texture);
    // GL's default minification filter expects mipmaps; with level 0 alone the texture would be
    // incomplete for sampling.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    const auto glWidth = static_cast<GLsizei>(width);
    const auto glHeight = static_cast<GLsizei>(height);
    if (format == common::surface_format::r32f) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R32F, glWidth, glHeight, 0, GL_RED, GL_FLOAT, nullptr);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, glWidth, glHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
    }
    // Put back before the first check that can throw, so the catch block has only framebuffers to
    // restore.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
    try {
        if (checksMaking) {
            checkGl("creating a surface texture");
        }
        glGenFramebuffers(1, &_framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture, 0);
        // WebGL 2 renders into RGBA8 always, and into R32F with EXT_color_buffer_float, which
        // requireFloatTargets enabled.
        const GLenum status =
            checksMaking ? glCheckFramebufferStatus(GL_FRAMEBUFFER) : GL_FRAMEBUFFER_COMPLETE;
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            throw std::runtime_error("ink GL engine: surface framebuffer incomplete (status " +
                                     std::to_string(status) + ")");
        }
        // GL leaves new textures undefined; the engine promises zeros.
        glDisable(GL_SCISSOR_TEST);
        // The colour mask and the scissor test both limit glClear; left as they were, they could
        // keep some pixels undefined.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        restoreFramebuffers();
        if (checksMaking) {
            checkGl("clearing a new surface");
        }
    } catch (...) {
        // The destructor does not run when a constructor throws, so both objects are deleted here.
        // If the texture check failed, _framebuffer is still 0, which GL ignores on deletion.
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
        glDevice(owningDevice()).makeCurrent();
    } catch (const std::exception&) {
        return;  // the context is gone; its objects went with it
    }
    // Deleting a bound framebuffer binds GL's default one.
    glDevice(owningDevice()).forgetState();
    glDeleteFramebuffers(1, &_framebuffer);
    glDeleteTextures(1, &_texture);
}

// Writes one 32-bit word per pixel, with row starts `pitch` words apart: 3 columns, 2 rows and a
// pitch of 10 fill words 0 to 2 and 10 to 12. Nothing is bounds-checked here, so the destination
// must reach the last of these. y needs no flip, as GL's row 0 is the top row.
void surface::readRect(std::uint32_t x, std::uint32_t y, std::uint32_t columns, std::uint32_t rows,
                       std::uint32_t* destination, std::uint32_t pitch) {
    gl::device& shared = glDevice(owningDevice());
    shared.makeCurrent();
    shared.forgetState();
    const pack_state pack(shared.spoken());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _framebuffer);
    // The read buffer belongs to the bound framebuffer, so after the bind above this changes the
    // surface's own and not the host's.
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    const auto left = static_cast<GLint>(x);
    const auto width = static_cast<GLsizei>(columns);
    if (format() == common::surface_format::r32f && shared.spoken() != dialect::desktop) {
        // GLES promises RGBA + FLOAT for float targets; RED alone is the implementation's
        // choice. Four channels in one call (each read waits for the GPU), red kept.
        std::vector<float> block(std::size_t{columns} * rows * 4);
        // The block is tightly packed, whatever row length the host had set.
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glReadPixels(left, static_cast<GLint>(y), width, static_cast<GLsizei>(rows), GL_RGBA,
                     GL_FLOAT, block.data());
        for (std::size_t r = 0; r < rows; ++r) {
            // With 100 columns, row 2 starts at float 800 and the red of its column 3 is float
            // 812. The size_t counters keep these products from wrapping at 32 bits.
            const float* in = block.data() + r * columns * 4;
            for (std::size_t c = 0; c < columns; ++c) {
                // Copies the float's bits, as the desktop path does: 42.0 arrives as 0x42280000,
                // not as the integer 42.
                std::memcpy(destination + r * pitch + c, in + c * 4, sizeof(float));
            }
        }
    } else {
        const GLenum layout = format() == common::surface_format::r32f ? GL_RED : GL_RGBA;
        const GLenum type = format() == common::surface_format::r32f ? GL_FLOAT : GL_UNSIGNED_BYTE;
        // The row length is a signed GLint, so a larger pitch would turn negative and be refused.
        // Such rows are read one at a time, each placed by 64-bit arithmetic where size_t has that
        // width.
        if (pitch <= static_cast<std::uint32_t>(std::numeric_limits<GLint>::max())) {
            glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(pitch));
            glReadPixels(left, static_cast<GLint>(y), width, static_cast<GLsizei>(rows), layout,
                         type, destination);
        } else {
            glPixelStorei(GL_PACK_ROW_LENGTH, 0);
            for (std::uint32_t r = 0; r < rows; ++r) {
                glReadPixels(left, static_cast<GLint>(y + r), width, 1, layout, type,
                             destination + std::size_t{r} * pitch);
            }
        }
    }
    checkGl("reading pixels");
}

}  // namespace zarn::graphics::gl
