#pragma once

// The state every object of one WebGL engine shares: the canvas's context and what the engine's
// setters have bound. GL state is set again on every draw and clear.

#include <GLES3/gl3.h>
#include <emscripten/html5.h>

#include <cstdint>
#include <memory>

#include "engines/gl/vertex_declaration.h"
#include "graphics/records.h"

namespace zarn::graphics::webgl {

class effect;
class surface;
class vertex_buffer;

class device {
public:
    // Throws std::runtime_error when the handle names no context, or one without float targets.
    explicit device(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context);
    ~device();
    device(const device&) = delete;
    device& operator=(const device&) = delete;

    void makeCurrent();
    void releaseBindings();

    void setHostSize(std::uint32_t width, std::uint32_t height);
    void setTarget(std::shared_ptr<surface> target);
    void setViewport(const viewport& area);
    void setVertexBuffer(std::shared_ptr<vertex_buffer> buffer, std::uint32_t offset,
                         std::uint32_t stride);
    void setDeclaration(std::shared_ptr<gl::vertex_declaration> declaration);
    void setStateA(std::uint32_t value) { _stateA = value; }
    void setCoverageInAlpha(bool on) { _coverageInAlpha = on; }
    bool coverageInAlpha() const { return _coverageInAlpha; }

    void begin(effect* current) { _effect = current; }
    void end(effect* current);
    effect* currentEffect() const { return _effect; }

    void clear(std::uint32_t flags, std::uint32_t color);
    void draw(std::uint32_t kind, std::uint32_t firstVertex, std::uint32_t primitiveCount);
    // Copies `source` into `destination` (empty: the canvas); both keep row 0 at the top.
    void copy(const surface& source, const surface* destination);

    std::uint32_t maxSurfaceSize() const { return _maxSurfaceSize; }
    GLuint vertexArray() const { return _vertexArray; }

private:
    bool bindTarget();

    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE _context = 0;
    GLuint _vertexArray = 0;
    std::uint32_t _maxSurfaceSize = 0;
    std::uint32_t _hostWidth = 0;
    std::uint32_t _hostHeight = 0;

    std::shared_ptr<surface> _target;
    viewport _viewport;
    std::shared_ptr<vertex_buffer> _buffer;
    std::uint32_t _bufferOffset = 0;
    std::uint32_t _bufferStride = 0;
    std::shared_ptr<gl::vertex_declaration> _declaration;
    std::uint32_t _stateA = 0;
    bool _coverageInAlpha = false;
    effect* _effect = nullptr;
};

// Throws std::runtime_error naming `what` when GL reports an error, std::bad_alloc for
// GL_OUT_OF_MEMORY.
void checkGl(const char* what);
void clearGlErrors();

}  // namespace zarn::graphics::webgl
