#pragma once

// The state every object of one engine shares: the context (owned when headless), the host's
// framebuffer, and what the engine's setters have bound. GL state itself is set again on every
// draw and clear, because a host that shares its context changes it between calls.

#include <cstdint>
#include <memory>

#include <epoxy/gl.h>

#include "engines/gl/egl_context.h"
#include "graphics/records.h"

namespace zarn::graphics::gl {

class effect;
class surface;
class vertex_buffer;
class vertex_declaration;

class device {
public:
    // With a context: headless. Without: the host's current context, whose framebuffer and
    // viewport size are recorded now.
    explicit device(std::unique_ptr<egl_context> context);
    ~device();
    device(const device&) = delete;
    device& operator=(const device&) = delete;

    bool headless() const { return _context != nullptr; }
    // Makes the engine's context current (headless); the host's context is its own business.
    void makeCurrent();
    // Drops what the engine's setters bound (they hold the device in turn).
    void releaseBindings();

    void setHostFramebuffer(GLuint framebuffer, std::uint32_t width, std::uint32_t height);
    // Binds the colour target, or the host's framebuffer when `target` is empty; the drawing
    // area becomes the whole target.
    void setTarget(std::shared_ptr<surface> target);
    void setViewport(const viewport& area);
    void setVertexBuffer(std::shared_ptr<vertex_buffer> buffer, std::uint32_t offset,
                         std::uint32_t stride);
    void setDeclaration(std::shared_ptr<vertex_declaration> declaration);
    void setStateA(std::uint32_t value) { _stateA = value; }
    void setStateB(std::uint32_t value) { _stateB = value; }
    void setStateC(std::uint32_t value) { _stateC = value; }

    // Makes `current` the begun effect, ending any other; end throws std::logic_error unless
    // `current` is the begun one.
    void begin(effect* current);
    void end(effect* current);
    effect* currentEffect() const { return _effect; }

    void clear(std::uint32_t flags, std::uint32_t color, float depth, std::uint32_t stencil);
    void draw(std::uint32_t kind, std::uint32_t firstVertex, std::uint32_t primitiveCount);

    // Largest width or height of a surface.
    std::uint32_t maxSurfaceSize() const { return _maxSurfaceSize; }

private:
    // Binds the target and the drawing area; false when the target has no pixels.
    bool bindTarget();

    std::unique_ptr<egl_context> _context;
    GLuint _vertexArray = 0;
    std::uint32_t _maxSurfaceSize = 0;

    GLuint _hostFramebuffer = 0;
    std::uint32_t _hostWidth = 0;
    std::uint32_t _hostHeight = 0;

    std::shared_ptr<surface> _target;
    viewport _viewport;
    std::shared_ptr<vertex_buffer> _buffer;
    std::uint32_t _bufferOffset = 0;
    std::uint32_t _bufferStride = 0;
    std::shared_ptr<vertex_declaration> _declaration;
    std::uint32_t _stateA = 0;
    std::uint32_t _stateB = 0;
    std::uint32_t _stateC = 0;
    effect* _effect = nullptr;
};

// Throws std::runtime_error naming `what` when GL reports an error, std::bad_alloc for
// GL_OUT_OF_MEMORY. clearGlErrors drops errors left pending (by a host sharing the context)
// before a step that is checked.
void checkGl(const char* what);
void clearGlErrors();

}  // namespace zarn::graphics::gl
