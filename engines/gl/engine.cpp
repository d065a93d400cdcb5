/*
 * Passes the engine's GL-only calls on to the device it holds, and builds that device in the
 * factories at the end. A surface copy is checked here before the device sees it, which leaves the
 * device a pair of pointers where null stands for the host's framebuffer. The factories differ in
 * where the context comes from: a WebGL handle, a new EGL context handed to the device, or the one
 * the host has made current.
 */
#include "engines/gl/engine.h"

#include <stdexcept>

#include "engines/gl/device.h"
#include "engines/gl/effect.h"
#include "engines/gl/surface.h"
#include "engines/gl/vertex_buffer.h"

#if !defined(__EMSCRIPTEN__)
#include <dlfcn.h>

#include <utility>
#endif

namespace zarn::graphics::gl {

engine::engine(std::shared_ptr<device> shared) : engine_core(std::move(shared)) {}

device& engine::shared() const {
    // The constructor accepts nothing but a GL device, so the downcast needs no run-time check.
    return static_cast<device&>(core());
}

std::shared_ptr<isurface> engine::createColorTarget(std::uint32_t width, std::uint32_t height) {
    return core().createColorTarget(width, height);
}

void engine::setHostFramebuffer(std::uint32_t framebuffer, std::uint32_t width,
                                std::uint32_t height) {
    shared().setHostFramebuffer(framebuffer, width, height);
}

std::string engine::getRendererName() {
    return shared().rendererName();
}

bool engine::isHeadless() const {
    return shared().headless();
}

void engine::copySurface(const std::shared_ptr<isurface>& source,
                         const std::shared_ptr<isurface>& destination) {
    const auto ownColorTarget = [this](const std::shared_ptr<isurface>& candidate) {
        // The cast gives null for a surface of another engine type. A surface of a second GL
        // engine passes it, so the owner is compared too, after the null test that makes the call
        // possible.
        const auto* own = dynamic_cast<const surface*>(candidate.get());
        if (own == nullptr || own->owner() != &core() ||
            own->format() != common::surface_format::rgba8) {
            throw std::invalid_argument(
                "ink GL engine: copySurface copies colour targets of this engine");
        }
        return own;
    };
    // An empty pointer skips the check and stays null, meaning the host's framebuffer.
    const surface* from = source != nullptr ? ownColorTarget(source) : nullptr;
    const surface* to = destination != nullptr ? ownColorTarget(destination) : nullptr;
    if (from == nullptr && to == nullptr) {
        throw std::invalid_argument(
            "ink GL engine: copySurface copies from or into a colour target");
    }
    // Sizes are compared only between two surfaces: 800 x 600 into 800 x 601 throws, while the
    // host's framebuffer into either goes on to the device.
    if (from != nullptr && to != nullptr &&
        (to->width() != from->width() || to->height() != from->height())) {
        throw std::invalid_argument(
            "ink GL engine: copySurface copies between targets of one size");
    }
    if ((from == nullptr || to == nullptr) && shared().headless()) {
        throw std::logic_error("ink GL engine: a headless engine has no host framebuffer");
    }
    shared().copy(from, to);
}

void engine::setCoverageInAlpha(bool on) {
    shared().setCoverageInAlpha(on);
}

void engine::setScissor(std::int32_t left, std::int32_t top, std::int32_t right,
                        std::int32_t bottom) {
    shared().setScissor(common::pixel_box{left, top, right, bottom});
}

void engine::clearScissor() {
    // No box at all lifts the limit; an empty box would instead stop drawing altogether.
    shared().setScissor(std::nullopt);
}

#if defined(__EMSCRIPTEN__)

std::shared_ptr<igl_engine> createContextEngine(int handle) {
    return std::make_shared<engine>(std::make_shared<device>(handle));
}

#else

namespace {

// Whether the calling thread has a current GLX or EGL context, asked of the libraries the host
// has loaded already, so that no GL call is made without a context.
bool hostContextCurrent() {
    using getter = void* (*)();
    // The search goes on after a null answer: a host on EGL may have libGL loaded as well, where
    // glXGetCurrentContext finds nothing.
    for (const auto& [library, symbol] : {std::pair{"libGL.so.1", "glXGetCurrentContext"},
                                          std::pair{"libGLX.so.0", "glXGetCurrentContext"},
                                          std::pair{"libEGL.so.1", "eglGetCurrentContext"}}) {
        // RTLD_NOLOAD gives null for a library not yet in the process. A handle it does return
        // counts as a reference, so it is closed before the result is acted on.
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

}  // namespace

std::shared_ptr<igl_engine> createHeadlessEngine() {
    return std::make_shared<engine>(
        std::make_shared<device>(std::make_unique<egl_context>(egl_api::desktop)));
}

std::shared_ptr<igl_engine> createHeadlessEsEngine() {
    return std::make_shared<engine>(
        std::make_shared<device>(std::make_unique<egl_context>(egl_api::es)));
}

std::shared_ptr<igl_engine> createEngineOnCurrentContext() {
    if (!hostContextCurrent()) {
        throw context_error(
            "ink GL engine: no GL context is current on this thread; make the window's context "
            "current (SDL_GL_MakeCurrent, glfwMakeContextCurrent) before creating the engine");
    }
    // The headless factories hand over an egl_context here; null is passed because this context
    // stays the host's.
    return std::make_shared<engine>(std::make_shared<device>(nullptr));
}

#endif

}  // namespace zarn::graphics::gl
