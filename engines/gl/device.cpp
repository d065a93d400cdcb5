/*
 * Holds what the engine's setters have bound and turns it into GL calls when a clear or draw
 * arrives. The setters only record values, so a change costs no GL work until then. Both clear and
 * draw make the context current, then call bindTarget for the framebuffer and viewport, and stop
 * quietly if the target has no pixels. A draw also needs a begun effect, whose apply sets the
 * program and blending before the device sets the remaining state and the vertex attributes.
 */
#include "engines/gl/device.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

#include "engines/gl/effect.h"
#include "engines/gl/gl_engine.h"
#include "engines/gl/surface.h"
#include "engines/gl/vertex_buffer.h"
#include "engines/gl/vertex_declaration.h"
#include "graphics/engine_codes.h"

namespace zarn::graphics::gl {

namespace {

// Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3. With both edges held to 1e9
// either way, their difference is at most 2e9, which still fits a 32-bit GLint.
GLint toPixel(double value) {
    // Viewport values are finite (setViewport checks); keep them well inside GLint.
    return static_cast<GLint>(std::llround(std::clamp(value, -1.0e9, 1.0e9)));
}

}  // namespace

void clearGlErrors() {
    // The bound of 16 keeps the loop from spinning forever if GL goes on reporting an error.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

// GL errors stay pending until read, so an earlier failure would be blamed on `what`. Call
// clearGlErrors before the GL calls to be checked and this right after them.
void checkGl(const char* what) {
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR) {
        return;
    }
    // Drops further pending errors before throwing, so that the next check does not report them as
    // its own.
    clearGlErrors();
    if (error == GL_OUT_OF_MEMORY) {
        throw std::bad_alloc();
    }
    throw std::runtime_error(std::string("ink GL engine: GL error ") + std::to_string(error) +
                             " while " + what);
}

// Queries GL, so without an owned context the host's must already be current. If this throws, the
// destructor does not run, but the context member is still released.
device::device(std::unique_ptr<egl_context> context) : _context(std::move(context)) {
    makeCurrent();
    // epoxy packs the version as major times 10 plus minor: 33 is 3.3, and 46 prints as 4.6 in the
    // message.
    if (epoxy_gl_version() < 33 || epoxy_is_desktop_gl() == 0) {
        throw context_error("ink GL engine: the GL context offers OpenGL " +
                            std::to_string(epoxy_gl_version() / 10) + "." +
                            std::to_string(epoxy_gl_version() % 10) +
                            ", the engine needs desktop OpenGL 3.3; install Mesa's drivers "
                            "(Debian: apt-get install libgl1-mesa-dri libegl-mesa0)");
    }
    GLint textureSize = 0;
    GLint renderbufferSize = 0;
    GLint viewportSize[2] = {};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &textureSize);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbufferSize);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewportSize);
    // A surface must fit every one of these limits, so the smallest counts. Clamping at 0 before
    // the cast keeps a negative value from becoming a huge unsigned one.
    _maxSurfaceSize = static_cast<std::uint32_t>(
        std::max(0, std::min({textureSize, renderbufferSize, viewportSize[0], viewportSize[1]})));
    if (!headless()) {
        GLint framebuffer = 0;
        GLint area[4] = {};
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
        glGetIntegerv(GL_VIEWPORT, area);
        _hostFramebuffer = static_cast<GLuint>(framebuffer);
        // The size is taken as the far edge of the host's viewport: x 10 and width 800 record 810.
        // setHostFramebuffer replaces these values when the host knows better.
        _hostWidth = static_cast<std::uint32_t>(std::max(0, area[0] + area[2]));
        _hostHeight = static_cast<std::uint32_t>(std::max(0, area[1] + area[3]));
        _viewport.width = static_cast<float>(_hostWidth);
        _viewport.height = static_cast<float>(_hostHeight);
    }
    glGenVertexArrays(1, &_vertexArray);
}

device::~device() {
    try {
        // If the context cannot be made current, nothing is deleted: the name could belong to an
        // unrelated object in whichever context is current. The exception must not leave the
        // destructor either.
        makeCurrent();
    } catch (const std::exception&) {
        return;
    }
    glDeleteVertexArrays(1, &_vertexArray);
}

// Does nothing when the context is the host's, so the host must have it current before calling
// anything that reaches GL.
void device::makeCurrent() {
    if (_context != nullptr) {
        _context->makeCurrent();
    }
}

// Without this, device and bound objects would keep each other alive through their shared
// pointers. The effect is held by a plain pointer and is merely forgotten.
void device::releaseBindings() {
    _target.reset();
    _buffer.reset();
    _declaration.reset();
    _effect = nullptr;
}

void device::setHostFramebuffer(GLuint framebuffer, std::uint32_t width, std::uint32_t height) {
    if (headless()) {
        throw std::logic_error("ink GL engine: a headless engine has no host framebuffer");
    }
    _hostFramebuffer = framebuffer;
    _hostWidth = width;
    _hostHeight = height;
    // While an off-screen target is bound its viewport stays as it is; the new host size takes
    // effect when setTarget next gets an empty pointer.
    if (_target == nullptr) {
        _viewport =
            viewport{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, 1.0f};
    }
}

void device::setTarget(std::shared_ptr<surface> target) {
    // The size must be read before `target` is moved from below. A headless device has a host size
    // of 0 by 0, so unbinding leaves an empty drawing area.
    const std::uint32_t width = target != nullptr ? target->width() : _hostWidth;
    const std::uint32_t height = target != nullptr ? target->height() : _hostHeight;
    _target = std::move(target);
    _viewport =
        viewport{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, 1.0f};
}

void device::setViewport(const viewport& area) {
    // The ink library hands an ids pass's viewport on as the host gave it and counts a size that
    // is not a finite, non-negative number as 0: such an area is empty here too.
    const bool placed = std::isfinite(area.left) && std::isfinite(area.top) &&
                        std::isfinite(area.width) && std::isfinite(area.height) &&
                        area.width >= 0.0f && area.height >= 0.0f;
    _viewport = placed ? area : viewport{0.0f, 0.0f, 0.0f, 0.0f, area.minDepth, area.maxDepth};
    // One bad depth bound resets both, so a finite bound is not paired with a default it was not
    // meant for.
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

void device::setDeclaration(std::shared_ptr<vertex_declaration> declaration) {
    _declaration = std::move(declaration);
}

void device::begin(effect* current) {
    // A begin ends an effect still begun: a draw that threw between a begin and its end must
    // not leave the engine refusing every other effect.
    _effect = current;
}

// Only the begun effect may end itself. After a second begin, the first effect's end throws and
// the second one stays begun.
void device::end(effect* current) {
    if (_effect != current) {
        throw std::logic_error("ink GL engine: end of an effect that was not begun");
    }
    _effect = nullptr;
}

// Needs the context current. It sets the whole viewport anew, since a host sharing the context may
// have changed it.
bool device::bindTarget() {
    std::uint32_t targetHeight = 0;
    if (_target != nullptr) {
        if (_target->empty()) {
            return false;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, _target->framebuffer());
    } else {
        if (headless()) {
            throw std::logic_error(
                "ink GL engine: no colour target bound (a headless engine has no framebuffer of "
                "its own)");
        }
        glBindFramebuffer(GL_FRAMEBUFFER, _hostFramebuffer);
        targetHeight = _hostHeight;
    }
    // Rounds the edges and not the size, so areas that share an edge neither overlap nor leave a
    // gap. Left 0.4 and width 10.2 give edges 0 and 11, hence a width of 11.
    const GLint left = toPixel(_viewport.left);
    const GLint right = toPixel(double{_viewport.left} + _viewport.width);
    const GLint top = toPixel(_viewport.top);
    const GLint bottom = toPixel(double{_viewport.top} + _viewport.height);
    // Off-screen targets keep the top row in GL's row 0; the host's framebuffer has it last.
    // In double: a framebuffer height near 2^31 less a negative bottom exceeds GLint.
    const GLint y = _target != nullptr ? top : toPixel(static_cast<double>(targetHeight) - bottom);
    glViewport(left, y, right - left, bottom - top);
    glDepthRange(_viewport.minDepth, _viewport.maxDepth);
    return true;
}

void device::clear(std::uint32_t flags, std::uint32_t color, float depth, std::uint32_t stencil) {
    makeCurrent();
    if (!bindTarget()) {
        return;
    }
    // glClear ignores the viewport but obeys the scissor box, so the viewport is copied into it.
    // It is read back from GL because GL may have clamped the size it was given.
    GLint area[4] = {};
    glGetIntegerv(GL_VIEWPORT, area);
    glScissor(area[0], area[1], area[2], area[3]);
    glEnable(GL_SCISSOR_TEST);
    // Clears are dithered, discarded and sRGB-converted like draws; none of that is wanted.
    glDisable(GL_DITHER);
    glDisable(GL_RASTERIZER_DISCARD);
    glDisable(GL_FRAMEBUFFER_SRGB);
    GLbitfield mask = 0;
    if ((flags & codes::clear::color) != 0) {
        // glClear obeys the write masks, and a previous effect may have left channels switched
        // off.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // The colour is packed as alpha, red, green, blue from the high byte down: 0x80ff0000 is
        // full red with alpha 128/255, about 0.5.
        glClearColor(static_cast<float>((color >> 16) & 0xffu) / 255.0f,
                     static_cast<float>((color >> 8) & 0xffu) / 255.0f,
                     static_cast<float>(color & 0xffu) / 255.0f,
                     static_cast<float>((color >> 24) & 0xffu) / 255.0f);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    // Depth and stencil are cleared only in the host's framebuffer; for an off-screen target those
    // flags are ignored. The depth mask must be switched on first, because draw leaves it off.
    if ((flags & codes::clear::depth) != 0 && _target == nullptr) {
        glDepthMask(GL_TRUE);
        glClearDepth(std::isfinite(depth) ? std::clamp(depth, 0.0f, 1.0f) : 1.0f);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if ((flags & codes::clear::stencil) != 0 && _target == nullptr) {
        glStencilMask(0xffffffffu);
        glClearStencil(static_cast<GLint>(stencil & 0xffu));
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    if (mask != 0) {
        glClear(mask);
    }
    glDisable(GL_SCISSOR_TEST);
}

void device::draw(std::uint32_t kind, std::uint32_t firstVertex, std::uint32_t primitiveCount) {
    if (_effect == nullptr) {
        throw std::logic_error("ink GL engine: draw outside an effect's begin and end");
    }
    if (kind != codes::primitive::triangleStrip) {
        throw std::invalid_argument("ink GL engine: primitive kind " + std::to_string(kind) +
                                    " (only 4, triangle strip, is supported)");
    }
    // An empty draw returns before the buffer and declaration are looked at, yet it still needs a
    // begun effect and a supported kind.
    if (primitiveCount == 0) {
        return;
    }
    if (_buffer == nullptr || _declaration == nullptr) {
        throw std::logic_error("ink GL engine: draw without a vertex buffer and declaration");
    }
    if (_buffer->locked()) {
        throw std::logic_error("ink GL engine: draw from a locked vertex buffer");
    }
    // The strip's last vertex must lie inside the buffer; divide rather than multiply so that
    // nothing wraps.
    const std::uint64_t vertices = std::uint64_t{primitiveCount} + 2u;
    // A strip of n triangles has n + 2 vertices: 2 triangles from vertex 4 use vertices 4 to 7.
    // The 64-bit sums cannot wrap.
    const std::uint64_t last = std::uint64_t{firstVertex} + vertices - 1u;
    const std::uint64_t room = std::uint64_t{_buffer->byteSize()};
    // Bytes from the buffer's start to the end of what vertex 0 reads. The last vertex needs only
    // its extent, not a full stride: with 92 bytes, offset 0, extent 20 and stride 24, (92 - 20) /
    // 24 = 3, so vertex 3 still fits. Testing `needed` first keeps the subtraction from wrapping.
    const std::uint64_t needed = std::uint64_t{_bufferOffset} + _declaration->vertexExtent();
    constexpr auto maxInt = static_cast<std::uint64_t>(std::numeric_limits<GLint>::max());
    if (needed > room || last > (room - needed) / _bufferStride || last > maxInt) {
        throw std::out_of_range("ink GL engine: draw of vertices " + std::to_string(firstVertex) +
                                " to " + std::to_string(last) + " beyond the bound vertex buffer");
    }
    makeCurrent();
    if (!bindTarget()) {
        return;
    }
    // The sign follows the row order that bindTarget uses: -1 for off-screen targets, 1 for the
    // host's framebuffer. apply issues GL calls, so it must follow makeCurrent.
    _effect->apply(_target != nullptr ? -1.0f : 1.0f);

    // Nothing the host may have left set can cull, clip or discard ink.
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_DITHER);
    glDisable(GL_COLOR_LOGIC_OP);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_RASTERIZER_DISCARD);
    glDisable(GL_PRIMITIVE_RESTART);
    for (GLenum plane = 0; plane < 8; ++plane) {
        glDisable(GL_CLIP_DISTANCE0 + plane);
    }
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // Ink may be tested against the depth buffer but does not write to it, so later strokes are
    // not hidden by earlier ones at the same place.
    glDepthMask(GL_FALSE);
    if (_stateA != codes::render_state::off) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    if (_stateB != codes::render_state::off) {
        glEnable(GL_MULTISAMPLE);
    } else {
        glDisable(GL_MULTISAMPLE);
    }
    if (_stateC != codes::render_state::off) {
        glEnable(GL_FRAMEBUFFER_SRGB);
    } else {
        glDisable(GL_FRAMEBUFFER_SRGB);
    }

    // The attribute settings below are stored in the bound vertex array, so using the engine's own
    // leaves the host's untouched.
    glBindVertexArray(_vertexArray);
    // Must precede glVertexAttribPointer, which records the buffer bound at that moment and takes
    // `offset` as a byte position inside it.
    glBindBuffer(GL_ARRAY_BUFFER, _buffer->name());
    for (const vertex_declaration::attribute& attribute : _declaration->attributes()) {
        const std::uintptr_t offset = std::uintptr_t{_bufferOffset} + attribute.offset;
        glEnableVertexAttribArray(attribute.location);
        glVertexAttribPointer(attribute.location, static_cast<GLint>(attribute.floats), GL_FLOAT,
                              GL_FALSE, static_cast<GLsizei>(_bufferStride),
                              reinterpret_cast<const void*>(offset));
    }
    glDrawArrays(GL_TRIANGLE_STRIP, static_cast<GLint>(firstVertex),
                 static_cast<GLsizei>(vertices));
}

}  // namespace zarn::graphics::gl
