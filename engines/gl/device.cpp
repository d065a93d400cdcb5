/*
 * Drives one GL context for the engine: it checks what the context offers, then clears targets,
 * draws triangle strips and copies between surfaces and the host's framebuffer. A null bound
 * target stands for that framebuffer, whose rows run bottom up, so boxes pass through windowBox()
 * before they reach GL. drawStrip() gathers everything a draw depends on into one draw_state and
 * calls setDrawState() when it differs from the last one. Clears and copies change GL state behind
 * that record, so they call forgetState() first. The entry points that issue GL commands make the
 * context current before doing so.
 */
#include "engines/gl/device.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "engines/common/vertex_declaration.h"
#include "engines/gl/effect.h"
#include "engines/gl/gl_engine.h"
#include "engines/gl/shader_programs.h"
#include "engines/gl/surface.h"
#include "engines/gl/vertex_buffer.h"
#include "graphics/engine_codes.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten/html5.h>
#endif

namespace zarn::graphics::gl {

void clearGlErrors() {
    // GL can hold several error flags, and each call takes one. The limit ends the loop where
    // glGetError keeps answering with an error, as it may without a working context.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

void checkGl(const char* what) {
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR) {
        return;
    }
    // The first error is the one reported; the rest are dropped so that a later check does not
    // blame them on its own step.
    clearGlErrors();
    if (error == GL_OUT_OF_MEMORY) {
        throw std::bad_alloc();
    }
    throw std::runtime_error(std::string("ink GL engine: GL error ") + std::to_string(error) +
                             " while " + what);
}

device::device(context_handle context) : device_of("ink GL engine"), _context(std::move(context)) {
#if defined(__EMSCRIPTEN__)
    _dialect = dialect::web;
    if (_context <= 0 ||
        emscripten_webgl_make_context_current(_context) != EMSCRIPTEN_RESULT_SUCCESS) {
        throw std::runtime_error("ink GL engine: no WebGL 2 context " + std::to_string(_context));
    }
    // What a lost context's objects left behind when they were let go.
    clearGlErrors();
    // Float targets are asked for with the first one (requireFloatTargets): in a browser hit
    // testing is geometric, and a page that never makes an ids target does without the
    // extension (and without the question, which waits for the GPU process).
    _host = host_framebuffer{};
    // The page's context is made for the surface alone.
    _ownsContext = true;
#else
    // The version and extension queries below ask the context that is current, so this has to come
    // first. With a null context the caller must already have one current.
    makeCurrent();
    // epoxy gives ten times the major version plus the minor: 33 is 3.3, which the message below
    // takes apart again with / 10 and % 10.
    const int version = epoxy_gl_version();
    _dialect = epoxy_is_desktop_gl() != 0 ? dialect::desktop : dialect::es;
    const bool enough = _dialect == dialect::desktop
                            ? version >= 33
                            : version >= 30 && epoxy_has_gl_extension("GL_EXT_color_buffer_float");
    if (!enough) {
        throw context_error(
            "ink GL engine: the context offers OpenGL " +
            std::string(_dialect == dialect::es ? "ES " : "") + std::to_string(version / 10) + "." +
            std::to_string(version % 10) +
            ", the engine needs desktop OpenGL 3.3 or OpenGL ES 3.0 with EXT_color_buffer_float; "
            "install Mesa's drivers (Debian: apt-get install libgl1-mesa-dri libegl-mesa0)");
    }
    // A null context means the host's own, where other code may change GL state between two draws.
    // drawStrip() then sets its whole state each time.
    _ownsContext = _context != nullptr;
    if (_context == nullptr) {
        GLint framebuffer = 0;
        GLint area[4] = {};
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
        glGetIntegerv(GL_VIEWPORT, area);
        // The host's size is taken from the far edges of its viewport: one at (10, 20) of 800 by
        // 600 gives 810 by 620. setHostFramebuffer() replaces this estimate.
        _host = host_framebuffer{static_cast<GLuint>(framebuffer),
                                 static_cast<std::uint32_t>(std::max(0, area[0] + area[2])),
                                 static_cast<std::uint32_t>(std::max(0, area[1] + area[3]))};
    }
#endif
    GLint textureSize = 0;
    GLint renderbufferSize = 0;
    GLint viewportSize[2] = {};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &textureSize);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbufferSize);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewportSize);
    // A side has to fit all the limits, so the smallest counts: 16384, 16384 and a viewport of
    // 32768 by 32768 give 16384. A limit whose query fails stays 0 and makes the result 0.
    _maxSurfaceSide = static_cast<std::uint32_t>(
        std::max(0, std::min({textureSize, renderbufferSize, viewportSize[0], viewportSize[1]})));
    _vertexSource = programSource(common::program_kind::vertex, _dialect);
    glGenVertexArrays(1, &_vertexArray);
    resetDrawingArea();
}

device::~device() {
    try {
        // Object names mean something only within their context; deleting them while another is
        // current could hit that one's objects. An exception must not leave a destructor, hence
        // the catch.
        makeCurrent();
    } catch (const std::exception&) {
        return;  // the context is gone; its objects went with it
    }
    glDeleteVertexArrays(1, &_vertexArray);
    if (_vertexShader != 0) {
        glDeleteShader(_vertexShader);
    }
#if defined(__EMSCRIPTEN__)
    emscripten_webgl_destroy_context(_context);
#endif
}

void device::makeCurrent() {
#if defined(__EMSCRIPTEN__)
    if (emscripten_webgl_get_current_context() != _context) {
        emscripten_webgl_make_context_current(_context);
    }
#else
    // Without a context of its own the device switches nothing: the host must have its context
    // current on the calling thread.
    if (_context != nullptr) {
        _context->makeCurrent();
    }
#endif
}

void device::requireFloatTargets() {
#if defined(__EMSCRIPTEN__)
    // Does work on the web alone; elsewhere the constructor has already checked the context. The
    // flag is set after success, so a refused request is made again at the next call.
    if (!_floatTargets) {
        makeCurrent();
        if (!emscripten_webgl_enable_extension(_context, "EXT_color_buffer_float")) {
            throw std::runtime_error(
                "ink GL engine: the browser's WebGL 2 lacks EXT_color_buffer_float, which the ids "
                "pass needs to render into a float target");
        }
        _floatTargets = true;
    }
#endif
}

GLuint device::vertexShader() {
    // Compiled at the first call and kept until the destructor deletes it. Nothing here makes the
    // context current, so the caller has to.
    if (_vertexShader == 0) {
        _vertexShader = compile(GL_VERTEX_SHADER, _vertexSource, _dialect);
    }
    return _vertexShader;
}

std::string device::rendererName() {
    makeCurrent();
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // glGetString returns null on an error, and a std::string must not be built from null.
    return name != nullptr ? name : "";
}

std::optional<common::target_size> device::defaultTarget() const {
    if (!_host.has_value()) {
        return std::nullopt;
    }
    return common::target_size{_host->width, _host->height};
}

void device::setHostFramebuffer(GLuint framebuffer, std::uint32_t width, std::uint32_t height) {
    if (headless()) {
        throw std::logic_error("ink GL engine: a headless engine has no host framebuffer");
    }
    _host = host_framebuffer{framebuffer, width, height};
    // An off-screen target's drawing area does not depend on the host's size, so it is left alone
    // while one is bound.
    if (boundTarget() == nullptr) {
        resetDrawingArea();
    }
}

std::array<GLint, 4> device::windowBox(const common::pixel_box& box) const {
    // Off-screen targets keep the top row in GL's row 0; the host's framebuffer has it last. In
    // 64 bits: a framebuffer height near 2^31 less a negative bottom exceeds GLint.
    const std::int64_t y =
        boundTarget() != nullptr ? box.top : std::int64_t{_host->height} - box.bottom;
    // With a host 600 high, a box from top 100 to bottom 150 starts at y = 600 - 150 = 450 and is
    // 50 high; off screen it starts at 100. The clamp keeps the narrowing to GLint in range.
    return {box.left, static_cast<GLint>(std::clamp<std::int64_t>(y, -1000000000, 1000000000)),
            box.right - box.left, box.bottom - box.top};
}

void device::bindTarget() {
    const auto* bound = static_cast<const surface*>(boundTarget().get());
    glBindFramebuffer(GL_FRAMEBUFFER, bound != nullptr ? bound->framebuffer() : _host->name);
    const auto [x, y, width, height] = windowBox(drawingArea());
    glViewport(x, y, width, height);
    const viewport& placed = drawingViewport();
#if defined(__EMSCRIPTEN__)
    glDepthRangef(placed.minDepth, placed.maxDepth);
#else
    // Desktop GL 3.3 has only the double version of this call; the float one is ES's and came to
    // desktop GL later. glClearDepth in clearTarget() is chosen for the same reason.
    if (_dialect == dialect::desktop) {
        glDepthRange(placed.minDepth, placed.maxDepth);
    } else {
        glDepthRangef(placed.minDepth, placed.maxDepth);
    }
#endif
}

void device::clearTarget(std::uint32_t flags, std::uint32_t color, float depth,
                         std::uint32_t stencil) {
    makeCurrent();
    forgetState();
    common::pixel_box area = drawingArea();
    if (_scissor.has_value()) {
        // Intersects the two boxes: columns 0 to 800 under a scissor of 700 to 900 leave 700 to
        // 800. An empty result returns before any target is bound.
        area = {std::max(area.left, _scissor->left), std::max(area.top, _scissor->top),
                std::min(area.right, _scissor->right), std::min(area.bottom, _scissor->bottom)};
        if (area.empty()) {
            return;
        }
    }
    bindTarget();
    const auto [x, y, width, height] = windowBox(area);
    // glClear ignores the viewport but obeys the scissor, so the drawing area has to be imposed as
    // a scissor box even when the caller set none.
    glScissor(x, y, width, height);
    glEnable(GL_SCISSOR_TEST);
    // Clears are dithered, discarded and sRGB-converted like draws; none of that is wanted.
    glDisable(GL_DITHER);
    glDisable(GL_RASTERIZER_DISCARD);
#if !defined(__EMSCRIPTEN__)
    if (_dialect == dialect::desktop) {
        glDisable(GL_FRAMEBUFFER_SRGB);
    }
#endif
    GLbitfield mask = 0;
    if ((flags & codes::clear::color) != 0) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // The color is packed as ARGB, alpha in the top byte: 0x80ff4000 gives red 1, green
        // 64/255, blue 0 and alpha 128/255. Write masks apply to clears too, which is why they are
        // opened first.
        glClearColor(static_cast<float>((color >> 16) & 0xffu) / 255.0f,
                     static_cast<float>((color >> 8) & 0xffu) / 255.0f,
                     static_cast<float>(color & 0xffu) / 255.0f,
                     static_cast<float>((color >> 24) & 0xffu) / 255.0f);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    // Only a host's framebuffer has depth and stencil.
    if ((flags & codes::clear::depth) != 0 && boundTarget() == nullptr) {
        glDepthMask(GL_TRUE);
        // NaN and infinities become 1, the far end; finite values are clamped, so 1.5 is 1 as
        // well. The depth mask must be opened above because setDrawState() leaves it closed.
        const float value = std::isfinite(depth) ? std::clamp(depth, 0.0f, 1.0f) : 1.0f;
#if defined(__EMSCRIPTEN__)
        glClearDepthf(value);
#else
        if (_dialect == dialect::desktop) {
            glClearDepth(value);
        } else {
            glClearDepthf(value);
        }
#endif
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if ((flags & codes::clear::stencil) != 0 && boundTarget() == nullptr) {
        glStencilMask(0xffffffffu);
        glClearStencil(static_cast<GLint>(stencil & 0xffu));
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    // The mask stays 0 when, for example, only depth is asked for on an off-screen target.
    if (mask != 0) {
        glClear(mask);
    }
    glDisable(GL_SCISSOR_TEST);
}

void device::setDrawState(const draw_state& state, effect& current, int pass) {
    bindTarget();
    // The sign follows the same split as windowBox(): off-screen targets and the host's
    // framebuffer store their rows in opposite order.
    current.bind(boundTarget() != nullptr ? -1.0f : 1.0f, static_cast<effect::pass>(pass));

    // Nothing the host may have left set can cull, clip or discard ink.
    glDisable(GL_CULL_FACE);
    if (state.scissor.has_value()) {
        const auto [x, y, width, height] = windowBox(*state.scissor);
        glScissor(x, y, width, height);
        glEnable(GL_SCISSOR_TEST);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_DITHER);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_RASTERIZER_DISCARD);
    // Ink may be tested against the host's depth but never writes it, so strips do not hide one
    // another through the depth buffer.
    glDepthMask(GL_FALSE);
    if (renderState(0) != codes::render_state::off) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
#if !defined(__EMSCRIPTEN__)
    if (_dialect == dialect::desktop) {
        glDisable(GL_COLOR_LOGIC_OP);
        glDisable(GL_PRIMITIVE_RESTART);
        // GL guarantees at least 8 clip distances, so these enums are valid on any desktop context
        // accepted by the constructor.
        for (GLenum plane = 0; plane < 8; ++plane) {
            glDisable(GL_CLIP_DISTANCE0 + plane);
        }
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        for (const auto& [feature, which] :
             {std::pair{GL_MULTISAMPLE, 1}, std::pair{GL_FRAMEBUFFER_SRGB, 2}}) {
            if (renderState(which) != codes::render_state::off) {
                glEnable(feature);
            } else {
                glDisable(feature);
            }
        }
    }
#endif

    // The attribute settings below are recorded in the bound vertex array, so it is bound before
    // them, which also keeps them out of the host's own.
    glBindVertexArray(_vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, state.buffer);
    for (std::size_t i = 0; i < common::vertexInputs.size(); ++i) {
        const common::vertex_input& input = common::vertexInputs[i];
        // With a buffer bound to GL_ARRAY_BUFFER the pointer argument is a byte offset into it: a
        // stream offset of 4096 and an input at byte 8 give 4104.
        const std::uintptr_t offset = std::uintptr_t{state.offset} + state.offsets[i];
        glEnableVertexAttribArray(input.location);
        glVertexAttribPointer(input.location, static_cast<GLint>(input.floats), GL_FLOAT, GL_FALSE,
                              static_cast<GLsizei>(state.stride),
                              reinterpret_cast<const void*>(offset));
    }
}

void device::drawStrip(std::uint32_t firstVertex, std::uint32_t vertexCount) {
    makeCurrent();
    auto& buffer = static_cast<vertex_buffer&>(*boundBuffer());
    // The end of the range is counted in bytes from the buffer's start: offset 0, first vertex
    // 100, 50 vertices and a stride of 16 give 2400. It is computed in 64 bits so that large
    // 32-bit values do not wrap.
    const std::uint32_t stride = vertexStride();
    // Only the bytes the draw reads go to the GPU where a buffer cannot be mapped.
    buffer.prepareDraw(std::uint64_t{vertexOffset()} +
                       (std::uint64_t{firstVertex} + vertexCount) * stride);
    auto& current = static_cast<effect&>(begunEffect());
    // Sent for every draw, outside the comparison below, because the compared state does not
    // include the constants.
    current.sendConstants();

    const auto* bound = static_cast<const surface*>(boundTarget().get());
    const viewport& placed = drawingViewport();
    draw_state state;
    state.framebuffer = bound != nullptr ? bound->framebuffer() : _host->name;
    // The host's height is part of the state because windowBox() derives y from it: a resized host
    // needs a new viewport even if the box is the same. Off-screen boxes do not use it, hence 0.
    state.framebufferHeight = bound != nullptr ? 0 : _host->height;
    state.area = drawingArea();
    state.minDepth = placed.minDepth;
    state.maxDepth = placed.maxDepth;
    state.program = &current;
    state.blendFactor = current.blendFactor();
    state.sampleMask = current.sampleMask();
    state.renderStates = {renderState(0), renderState(1), renderState(2)};
    state.buffer = buffer.name();
    state.offset = vertexOffset();
    state.stride = stride;
    state.offsets = boundDeclaration().offsets();
    state.scissor = _scissor;
    for (const effect::pass drawing : current.passes(_coverageInAlpha)) {
        state.pass = static_cast<int>(drawing);
        // The pass is compared too, so an effect with several passes is set up again for each. The
        // record is written after setDrawState() returns; if that throws, the new state is not
        // taken as set.
        if (!_ownsContext || _lastDraw != state) {
            setDrawState(state, current, state.pass);
            _lastDraw = state;
        }
        // firstVertex is passed here and not folded into the attribute offsets, so successive
        // strips from one buffer can share the same state.
        glDrawArrays(GL_TRIANGLE_STRIP, static_cast<GLint>(firstVertex),
                     static_cast<GLsizei>(vertexCount));
    }
}

void device::copy(const surface* source, const surface* destination) {
    // A target's size; a null one is the host's framebuffer.
    const surface& sized = source != nullptr ? *source : *destination;
    if (sized.empty()) {
        return;
    }
    makeCurrent();
    forgetState();
    const auto width = static_cast<GLint>(sized.width());
    const auto height = static_cast<GLint>(sized.height());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source != nullptr ? source->framebuffer() : _host->name);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER,
                      destination != nullptr ? destination->framebuffer() : _host->name);
    // A blit obeys the scissor of the framebuffer drawn to, so one left enabled would cut the
    // copy.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_RASTERIZER_DISCARD);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (source != nullptr && destination != nullptr) {
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
    } else {
        // The host's framebuffer keeps the top row last: flip while copying, aligned to its top.
        const auto top = static_cast<GLint>(_host->height);
        // Swapped y coordinates make the blit flip. A surface 200 high on a host 600 high goes to
        // y from 600 down to 400, so its row 0 lands in the host's top row, 599.
        if (source != nullptr) {
            glBlitFramebuffer(0, 0, width, height, 0, top, width, top - height,
                              GL_COLOR_BUFFER_BIT, GL_NEAREST);
        } else {
            glBlitFramebuffer(0, top, width, top - height, 0, 0, width, height,
                              GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
    }
    // GL_FRAMEBUFFER sets the read and draw bindings together, so neither stays on a surface.
    glBindFramebuffer(GL_FRAMEBUFFER, _host.has_value() ? _host->name : 0);
    if (checksMaking) {
        checkGl("copying a surface");
    }
}

}  // namespace zarn::graphics::gl
