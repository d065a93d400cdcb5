/*
 * Puts a checking layer over a shared device: arguments the engine itself can judge are tested
 * here before the call is passed on, so a call rejected here does not reach the device. Objects
 * handed back by the caller are cast to this engine's own types, and surfaces and vertex buffers
 * must also belong to the same device. The two factories differ in the context: one gives the
 * device a new egl_context, the other gives it none and relies on the host's.
 */
#include <dlfcn.h>

#include <limits>
#include <stdexcept>
#include <string>

#include "engines/gl/device.h"
#include "engines/gl/engine_impl.h"
#include "engines/gl/resource_cache.h"
#include "engines/gl/surface.h"
#include "engines/gl/vertex_buffer.h"
#include "engines/gl/vertex_declaration.h"
#include "graphics/engine_codes.h"

namespace zarn::graphics::gl {

namespace {

// Whether the calling thread has a current GLX or EGL context, asked of the libraries the host
// has loaded already, so that no GL call is made without a context.
bool hostContextCurrent() {
    using getter = void* (*)();
    // glXGetCurrentContext is asked of both libGL and libGLX, since a host may have loaded just
    // one. RTLD_NOLOAD makes dlopen return null for a library not yet in the process, so a host
    // that loaded only EGL skips the first two entries and the third decides.
    for (const auto& [library, symbol] : {std::pair{"libGL.so.1", "glXGetCurrentContext"},
                                          std::pair{"libGLX.so.0", "glXGetCurrentContext"},
                                          std::pair{"libEGL.so.1", "eglGetCurrentContext"}}) {
        void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
        if (handle == nullptr) {
            continue;
        }
        auto* current = reinterpret_cast<getter>(dlsym(handle, symbol));
        const bool found = current != nullptr && current() != nullptr;
        dlclose(handle);  // only drops the reference taken above: the host keeps it loaded
        if (found) {
            return true;
        }
    }
    return false;
}

// Null is rejected too, as its cast gives null. The result is borrowed and does not keep the
// surface alive.
surface* ownSurface(const std::shared_ptr<isurface>& candidate, const device* owner) {
    auto* own = dynamic_cast<surface*>(candidate.get());
    if (own == nullptr || own->owner() != owner) {
        throw std::invalid_argument("ink GL engine: surface not made by this engine");
    }
    return own;
}

}  // namespace

// Null or an engine of another class yields null, which lets resource_cache compare devices
// without a cast of its own.
device* deviceOf(const iengine* candidate) {
    const auto* own = dynamic_cast<const engine*>(candidate);
    return own != nullptr ? own->shared() : nullptr;
}

// The cache is given _device because shared has already been moved from; this needs _device to be
// declared before _cache.
engine::engine(std::shared_ptr<device> shared)
    : _device(std::move(shared)), _cache(std::make_shared<resource_cache>(_device)) {}

// An effect holds a shared_ptr to the device and may keep it alive after the engine is gone, so
// the bindings are released here and not left to the device's destruction.
engine::~engine() {
    _device->releaseBindings();
}

std::shared_ptr<isurface> engine::createSurface(std::uint32_t width, std::uint32_t height,
                                                std::uint32_t levels, std::uint32_t,
                                                std::uint32_t format, std::uint32_t,
                                                std::uint32_t sampleCount, std::uint32_t) {
    if (levels != codes::surface::singleLevel || format != codes::surface::formatOneFloat ||
        sampleCount > codes::surface::singleSample) {
        throw std::invalid_argument(
            "ink GL engine: surfaces have 1 level, format 5 (one 32-bit float) and 1 sample; "
            "asked for " +
            std::to_string(levels) + " level(s), format " + std::to_string(format) + ", " +
            std::to_string(sampleCount) + " sample(s)");
    }
    return std::make_shared<surface>(_device, width, height, surface_format::r32f);
}

std::shared_ptr<isurface> engine::createColorTarget(std::uint32_t width, std::uint32_t height) {
    return std::make_shared<surface>(_device, width, height, surface_format::rgba8);
}

std::shared_ptr<ivertex_buffer> engine::createVertexBuffer(std::uint32_t byteSize, std::uint32_t,
                                                           const std::shared_ptr<iengine>& owner) {
    if (owner.get() != this) {
        throw std::invalid_argument("ink GL engine: vertex buffer for another engine");
    }
    return std::make_shared<vertex_buffer>(_device, byteSize);
}

std::shared_ptr<ivertex_declaration> engine::createVertexDeclaration() {
    return std::make_shared<vertex_declaration>();
}

void engine::setVertexDeclaration(const std::shared_ptr<ivertex_declaration>& declaration, bool) {
    auto own = std::dynamic_pointer_cast<vertex_declaration>(declaration);
    // A null declaration is allowed and passed on as null; a non-null one whose cast gives null is
    // of a foreign class and throws.
    if (declaration != nullptr && (own == nullptr || !own->created())) {
        throw std::invalid_argument(
            "ink GL engine: vertex declaration not made by this engine or not created");
    }
    _device->setDeclaration(std::move(own));
}

void engine::setRenderStateA(std::uint32_t value, bool) {
    _device->setStateA(value);
}
void engine::setRenderStateB(std::uint32_t value, bool) {
    _device->setStateB(value);
}
void engine::setRenderStateC(std::uint32_t value, bool) {
    _device->setStateC(value);
}

void engine::setVertexBuffer(std::uint32_t stream, const std::shared_ptr<ivertex_buffer>& buffer,
                             std::uint32_t offset, std::uint32_t stride, bool) {
    if (stream != 0) {
        throw std::invalid_argument("ink GL engine: vertex stream " + std::to_string(stream) +
                                    " (only stream 0 is supported)");
    }
    auto own = std::dynamic_pointer_cast<vertex_buffer>(buffer);
    if (buffer != nullptr && (own == nullptr || own->owner() != _device.get())) {
        throw std::invalid_argument("ink GL engine: vertex buffer not made by this engine");
    }
    // GL reads a stride of 0 as tightly packed and takes the stride as a signed integer, so
    // 2147483647 is the largest accepted and 2147483648 throws. With a null buffer the stride is
    // not checked and may be 0.
    if (buffer != nullptr &&
        (stride == 0 || stride > static_cast<std::uint32_t>(std::numeric_limits<GLint>::max()))) {
        throw std::invalid_argument("ink GL engine: vertex stride " + std::to_string(stride));
    }
    _device->setVertexBuffer(std::move(own), offset, stride);
}

void engine::setViewport(const std::shared_ptr<render_target>& target, bool) {
    if (target == nullptr) {
        throw std::invalid_argument("ink GL engine: setViewport without a target");
    }
    // Only the viewport is read from the target; no surface is bound. Call this after
    // setRenderSurfaces, which resets the drawing area to the whole target.
    _device->setViewport(target->viewport);
}

std::shared_ptr<iresource_cache> engine::getResourceCache() {
    return _cache;
}

void engine::clear(std::uint32_t flags, std::uint32_t color, float depth, std::uint32_t stencil) {
    _device->clear(flags, color, depth, stencil);
}

void engine::setRenderSurfaces(const std::shared_ptr<isurface>& colorSurface,
                               const std::shared_ptr<isurface>& depthSurface, bool) {
    // Tested before anything is bound, so the old target stays in place when this throws.
    if (depthSurface != nullptr) {
        throw std::invalid_argument("ink GL engine: depth surfaces are not supported");
    }
    if (colorSurface == nullptr) {
        _device->setTarget(nullptr);
        return;
    }
    // Called for its check alone. The cast below gives the device a pointer that shares ownership,
    // and cannot fail once the check has passed.
    ownSurface(colorSurface, _device.get());
    _device->setTarget(std::dynamic_pointer_cast<surface>(colorSurface));
}

void engine::draw(std::uint32_t kind, std::uint32_t firstVertex, std::uint32_t primitiveCount,
                  bool) {
    _device->draw(kind, firstVertex, primitiveCount);
}

void engine::setHostFramebuffer(std::uint32_t framebuffer, std::uint32_t width,
                                std::uint32_t height) {
    _device->setHostFramebuffer(framebuffer, width, height);
}

std::string engine::getRendererName() {
    // glGetString needs a current context. A null result becomes an empty string, because
    // std::string cannot be built from a null pointer.
    _device->makeCurrent();
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return name != nullptr ? name : "";
}

bool engine::isHeadless() const {
    return _device->headless();
}

std::shared_ptr<igl_engine> createHeadlessEngine() {
    // The egl_context constructor leaves its context current, so the device is built with one in
    // place.
    return std::make_shared<engine>(std::make_shared<device>(std::make_unique<egl_context>()));
}

std::shared_ptr<igl_engine> createEngineOnCurrentContext() {
    if (!hostContextCurrent()) {
        throw context_error(
            "ink GL engine: no GL context is current on this thread; make the window's context "
            "current (SDL_GL_MakeCurrent, glfwMakeContextCurrent) before creating the engine");
    }
    return std::make_shared<engine>(std::make_shared<device>(nullptr));
}

}  // namespace zarn::graphics::gl
