/*
 * Records what the setters bind and turns it into GL calls only when a clear, draw or copy
 * happens. Clear and draw make the context current, let bindTarget choose the framebuffer and
 * viewport, then set the GL state they depend on, so nothing left by an earlier call matters to
 * them. A draw must fall between begin and end of an effect, whose apply supplies program,
 * constants and blending. Setting a target replaces the viewport, so a caller's own viewport has
 * to be set after the target.
 */
#include "engines/webgl/device.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

#include "engines/webgl/effect.h"
#include "engines/webgl/surface.h"
#include "engines/webgl/vertex_buffer.h"
#include "graphics/engine_codes.h"

namespace zarn::graphics::webgl {

namespace {

// The clamp keeps an oversized viewport edge from overflowing the cast to GLint. Halves round away
// from zero: 10.5 gives 11, -0.5 gives -1. NaN would pass through the clamp, so callers must hand
// in finite values, which setViewport ensures for viewport edges.
GLint toPixel(double value) {
    return static_cast<GLint>(std::llround(std::clamp(value, -1.0e9, 1.0e9)));
}

}  // namespace

// GL can hold several error flags at once and each glGetError takes one. The limit of 16 keeps a
// context that reports errors without end from hanging the caller.
void clearGlErrors() {
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

void checkGl(const char* what) {
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR) {
        return;
    }
    // The other pending flags go too, or the next check would blame its own step for them.
    clearGlErrors();
    if (error == GL_OUT_OF_MEMORY) {
        throw std::bad_alloc();
    }
    throw std::runtime_error(std::string("ink WebGL engine: GL error ") + std::to_string(error) +
                             " while " + what);
}

device::device(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context) : _context(context) {
    if (_context <= 0 ||
        emscripten_webgl_make_context_current(_context) != EMSCRIPTEN_RESULT_SUCCESS) {
        throw std::runtime_error("ink WebGL engine: no WebGL 2 context " +
                                 std::to_string(static_cast<long>(_context)));
    }
    // What a lost context's objects left behind when they were let go.
    clearGlErrors();
    if (!emscripten_webgl_enable_extension(_context, "EXT_color_buffer_float")) {
        // The destructor does not run when the constructor throws, so the context has to be
        // destroyed here.
        emscripten_webgl_destroy_context(_context);
        throw std::runtime_error(
            "ink WebGL engine: the browser's WebGL 2 lacks EXT_color_buffer_float, which the ids "
            "pass needs to render into a float target");
    }
    GLint textureSize = 0;
    GLint renderbufferSize = 0;
    GLint viewportSize[2] = {};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &textureSize);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbufferSize);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewportSize);
    // A surface must fit as texture, as renderbuffer and as viewport, so the smallest limit
    // counts: 16384, 16384 and a viewport of 16384 by 8192 give 8192. The max with 0 keeps a
    // negative answer from becoming a huge unsigned size.
    _maxSurfaceSize = static_cast<std::uint32_t>(
        std::max(0, std::min({textureSize, renderbufferSize, viewportSize[0], viewportSize[1]})));
    glGenVertexArrays(1, &_vertexArray);
}

// Effects share ownership of the device, so this runs after the last of them has deleted its GL
// objects in a context that still exists.
device::~device() {
    makeCurrent();
    glDeleteVertexArrays(1, &_vertexArray);
    emscripten_webgl_destroy_context(_context);
}

// GL calls go to whichever context is current, and each engine on a page has its own. Code that
// touches GL calls this first.
void device::makeCurrent() {
    if (emscripten_webgl_get_current_context() != _context) {
        emscripten_webgl_make_context_current(_context);
    }
}

// Drops the shared references, so that a bound object which itself holds the device cannot keep
// both alive in a cycle. The effect pointer owns nothing and is only forgotten.
void device::releaseBindings() {
    _target.reset();
    _buffer.reset();
    _declaration.reset();
    _effect = nullptr;
}

void device::setHostSize(std::uint32_t width, std::uint32_t height) {
    _hostWidth = width;
    _hostHeight = height;
    // With an off-screen target bound the viewport belongs to that target and stays; the new host
    // size is then used when setTarget goes back to the canvas.
    if (_target == nullptr) {
        _viewport =
            viewport{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, 1.0f};
    }
}

void device::setTarget(std::shared_ptr<surface> target) {
    const std::uint32_t width = target != nullptr ? target->width() : _hostWidth;
    const std::uint32_t height = target != nullptr ? target->height() : _hostHeight;
    // The size is read before this move, which leaves the parameter empty.
    _target = std::move(target);
    _viewport =
        viewport{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, 1.0f};
}

// A viewport with a non-finite or negative extent becomes an empty one at the origin rather than
// an error, so draws through it show nothing. A non-finite depth bound resets both bounds to 0 and
// 1, whether or not the area was accepted.
void device::setViewport(const viewport& area) {
    const bool placed = std::isfinite(area.left) && std::isfinite(area.top) &&
                        std::isfinite(area.width) && std::isfinite(area.height) &&
                        area.width >= 0.0f && area.height >= 0.0f;
    _viewport = placed ? area : viewport{0.0f, 0.0f, 0.0f, 0.0f, area.minDepth, area.maxDepth};
    if (!std::isfinite(_viewport.minDepth) || !std::isfinite(_viewport.maxDepth)) {
        _viewport.minDepth = 0.0f;
        _viewport.maxDepth = 1.0f;
    }
}

void device::setVertexBuffer(std::shared_ptr<vertex_buffer> buffer, std::uint32_t offset,
                             std::uint32_t stride) {
    _buffer = std::move(buffer);
    _bufferOffset = offset;
    _bufferStride = stride;
}

void device::setDeclaration(std::shared_ptr<gl::vertex_declaration> declaration) {
    _declaration = std::move(declaration);
}

// Ends must match the latest begin: if B begins while A is active, B replaces A and ending A
// throws.
void device::end(effect* current) {
    if (_effect != current) {
        throw std::logic_error("ink WebGL engine: end of an effect that was not begun");
    }
    _effect = nullptr;
}

// Binds the framebuffer and sets the viewport and depth range. Returns false for an empty target,
// on which callers skip their work without an error.
bool device::bindTarget() {
    std::uint32_t targetHeight = 0;
    if (_target != nullptr) {
        if (_target->empty()) {
            return false;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, _target->framebuffer());
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        targetHeight = _hostHeight;
    }
    const GLint left = toPixel(_viewport.left);
    // Edges are rounded, not the width, so that viewports sharing an edge meet without gap or
    // overlap. Left 0.4 and width 10.2 give edges 0 and 11, and a neighbour starting at 10.6 also
    // starts at pixel 11.
    const GLint right = toPixel(double{_viewport.left} + _viewport.width);
    const GLint top = toPixel(_viewport.top);
    const GLint bottom = toPixel(double{_viewport.top} + _viewport.height);
    // Off-screen targets keep the top row in GL's row 0; the canvas has it last.
    const GLint y = _target != nullptr ? top : toPixel(static_cast<double>(targetHeight) - bottom);
    glViewport(left, y, right - left, bottom - top);
    glDepthRangef(_viewport.minDepth, _viewport.maxDepth);
    return true;
}

void device::clear(std::uint32_t flags, std::uint32_t color) {
    makeCurrent();
    if (!bindTarget()) {
        return;
    }
    // glClear ignores the viewport, so the rectangle bindTarget just set is read back and used as
    // the scissor, which does limit it.
    GLint area[4] = {};
    glGetIntegerv(GL_VIEWPORT, area);
    glScissor(area[0], area[1], area[2], area[3]);
    glEnable(GL_SCISSOR_TEST);
    glDisable(GL_DITHER);
    glDisable(GL_RASTERIZER_DISCARD);
    if ((flags & codes::clear::color) != 0) {
        // Clears obey the colour mask, and an effect's apply may have closed some channels.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // The colour is packed as alpha, red, green, blue from the high byte down: 0x80ff0000 is
        // full red with alpha 128/255, about 0.5.
        glClearColor(static_cast<float>((color >> 16) & 0xffu) / 255.0f,
                     static_cast<float>((color >> 8) & 0xffu) / 255.0f,
                     static_cast<float>(color & 0xffu) / 255.0f,
                     static_cast<float>((color >> 24) & 0xffu) / 255.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
}

// Checks the recorded state before any GL call, so a draw that throws here has changed nothing.
// The effect is applied on each draw, which lets constants and blend factors change between draws
// of one begin and end.
void device::draw(std::uint32_t kind, std::uint32_t firstVertex, std::uint32_t primitiveCount) {
    if (_effect == nullptr) {
        throw std::logic_error("ink WebGL engine: draw outside an effect's begin and end");
    }
    if (kind != codes::primitive::triangleStrip) {
        throw std::invalid_argument("ink WebGL engine: primitive kind " + std::to_string(kind) +
                                    " (only 4, triangle strip, is supported)");
    }
    if (primitiveCount == 0) {
        return;
    }
    if (_buffer == nullptr || _declaration == nullptr) {
        throw std::logic_error("ink WebGL engine: draw without a vertex buffer and declaration");
    }
    if (_buffer->locked()) {
        throw std::logic_error("ink WebGL engine: draw from a locked vertex buffer");
    }
    // A strip of n triangles has n + 2 vertices: 3 triangles from vertex 0 read vertices 0 to 4.
    const std::uint64_t vertices = std::uint64_t{primitiveCount} + 2u;
    const std::uint64_t last = std::uint64_t{firstVertex} + vertices - 1u;
    const std::uint64_t room = std::uint64_t{_buffer->byteSize()};
    const std::uint64_t needed = std::uint64_t{_bufferOffset} + _declaration->vertexExtent();
    constexpr auto maxInt = static_cast<std::uint64_t>(std::numeric_limits<GLint>::max());
    // The first test guards the subtraction in the second, and dividing avoids a product that
    // could overflow. With 100 bytes, offset 0, extent 20 and stride 20, (100 - 20) / 20 = 4, so
    // vertex 4 is the last allowed.
    if (needed > room || last > (room - needed) / _bufferStride || last > maxInt) {
        throw std::out_of_range("ink WebGL engine: draw of vertices " +
                                std::to_string(firstVertex) + " to " + std::to_string(last) +
                                " beyond the bound vertex buffer");
    }
    makeCurrent();
    if (!bindTarget()) {
        return;
    }
    // Only the bytes the draw reads go to the GPU: a bundle rarely fills the whole buffer.
    _buffer->upload(_bufferOffset + (last + 1) * _bufferStride);
    // The sign tells the vertex program which way up the target is, matching the row order
    // bindTarget uses.
    _effect->apply(_target != nullptr ? -1.0f : 1.0f);

    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_DITHER);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_RASTERIZER_DISCARD);
    // Draws may be tested against depth but never write it.
    glDepthMask(GL_FALSE);
    if (_stateA != codes::render_state::off) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }

    glBindVertexArray(_vertexArray);
    // glVertexAttribPointer captures the buffer bound at the time of the call, so this must come
    // before the loop; the pointers there are byte offsets into that buffer.
    glBindBuffer(GL_ARRAY_BUFFER, _buffer->name());
    for (const auto& attribute : _declaration->attributes()) {
        const std::uintptr_t offset = std::uintptr_t{_bufferOffset} + attribute.offset;
        glEnableVertexAttribArray(attribute.location);
        glVertexAttribPointer(attribute.location, static_cast<GLint>(attribute.floats), GL_FLOAT,
                              GL_FALSE, static_cast<GLsizei>(_bufferStride),
                              reinterpret_cast<const void*>(offset));
    }
    glDrawArrays(GL_TRIANGLE_STRIP, static_cast<GLint>(firstVertex),
                 static_cast<GLsizei>(vertices));
}

void device::copy(const surface& source, const surface* destination) {
    makeCurrent();
    const auto width = static_cast<GLint>(source.width());
    const auto height = static_cast<GLint>(source.height());
    if (source.empty()) {
        return;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source.framebuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, destination != nullptr ? destination->framebuffer() : 0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_RASTERIZER_DISCARD);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (destination != nullptr) {
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
    } else {
        // The canvas keeps the top row last: flip while copying, aligned to the canvas's top.
        const auto top = static_cast<GLint>(_hostHeight);
        // The swapped vertical bounds do the flip: with a canvas 600 high and a source 100 high,
        // source row 0 lands at row 599 and row 99 at row 500.
        glBlitFramebuffer(0, 0, width, height, 0, top, width, top - height, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    checkGl("copying a surface");
}

}  // namespace zarn::graphics::webgl
