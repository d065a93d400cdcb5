/*
 * Puts the engine interface in front of the shared device: it checks that arguments are supported
 * and that objects belong to this engine, then passes them on. Surfaces and vertex buffers are
 * made with the device and recognised later by comparing their owner with it. Bindings go to the
 * device as shared pointers, so a bound object lives on even if the caller lets go of it.
 * Unsupported requests throw std::invalid_argument before anything bound has changed.
 */
#include <limits>
#include <stdexcept>
#include <string>

#include "engines/gl/vertex_declaration.h"
#include "engines/webgl/device.h"
#include "engines/webgl/engine_impl.h"
#include "engines/webgl/surface.h"
#include "engines/webgl/vertex_buffer.h"
#include "graphics/engine_codes.h"

namespace zarn::graphics::webgl {

namespace {

// A null surface fails the cast and throws like a foreign one, so callers for whom null has a
// meaning test for it first. The returned pointer owns nothing.
surface* ownSurface(const std::shared_ptr<isurface>& candidate, const device* owner) {
    auto* own = dynamic_cast<surface*>(candidate.get());
    if (own == nullptr || own->owner() != owner) {
        throw std::invalid_argument("ink WebGL engine: surface not made by this engine");
    }
    return own;
}

}  // namespace

// Null for a null engine or another implementation. Effects use this to tell whether an engine
// shares their device.
device* deviceOf(const iengine* candidate) {
    const auto* own = dynamic_cast<const engine*>(candidate);
    return own != nullptr ? own->shared() : nullptr;
}

engine::engine(std::shared_ptr<device> shared)
    : _device(std::move(shared)), _cache(std::make_shared<resource_cache>(_device)) {}

// The device can outlive the engine, since effects hold it too. Letting go of the bindings here
// frees bound objects that nobody else keeps and breaks any cycle between them and the device.
engine::~engine() {
    _device->releaseBindings();
}

std::shared_ptr<isurface> engine::createSurface(std::uint32_t width, std::uint32_t height,
                                                std::uint32_t levels, std::uint32_t,
                                                std::uint32_t format, std::uint32_t,
                                                std::uint32_t sampleCount, std::uint32_t) {
    // Levels and format must match exactly, while a sample count below the single-sample code
    // passes as well. Arguments without a name are ignored.
    if (levels != codes::surface::singleLevel || format != codes::surface::formatOneFloat ||
        sampleCount > codes::surface::singleSample) {
        throw std::invalid_argument(
            "ink WebGL engine: surfaces have 1 level, format 5 (one 32-bit float) and 1 sample; "
            "asked for " +
            std::to_string(levels) + " level(s), format " + std::to_string(format) + ", " +
            std::to_string(sampleCount) + " sample(s)");
    }
    return std::make_shared<surface>(_device, width, height, surface_format::r32f);
}

// These colour targets are the one format copySurface accepts; the float surfaces from
// createSurface cannot be copied with it.
std::shared_ptr<isurface> engine::createColorTarget(std::uint32_t width, std::uint32_t height) {
    return std::make_shared<surface>(_device, width, height, surface_format::rgba8);
}

std::shared_ptr<ivertex_buffer> engine::createVertexBuffer(std::uint32_t byteSize, std::uint32_t,
                                                           const std::shared_ptr<iengine>& owner) {
    // The owner argument is redundant but must name this very engine; null is refused too.
    if (owner.get() != this) {
        throw std::invalid_argument("ink WebGL engine: vertex buffer for another engine");
    }
    return std::make_shared<vertex_buffer>(_device, byteSize);
}

std::shared_ptr<ivertex_declaration> engine::createVertexDeclaration() {
    return std::make_shared<gl::vertex_declaration>();
}

void engine::setVertexDeclaration(const std::shared_ptr<ivertex_declaration>& declaration, bool) {
    // A null declaration is allowed and unbinds the current one, after which a draw of one or more
    // primitives throws. A failed cast also gives null, so the test looks at the argument to tell
    // the two apart.
    auto own = std::dynamic_pointer_cast<gl::vertex_declaration>(declaration);
    if (declaration != nullptr && (own == nullptr || !own->created())) {
        throw std::invalid_argument(
            "ink WebGL engine: vertex declaration not made by this engine or not created");
    }
    _device->setDeclaration(std::move(own));
}

void engine::setRenderStateA(std::uint32_t value, bool) {
    _device->setStateA(value);
}
// WebGL 2 can switch neither multisampling nor sRGB writing.
void engine::setRenderStateB(std::uint32_t, bool) {}
void engine::setRenderStateC(std::uint32_t, bool) {}

void engine::setVertexBuffer(std::uint32_t stream, const std::shared_ptr<ivertex_buffer>& buffer,
                             std::uint32_t offset, std::uint32_t stride, bool) {
    if (stream != 0) {
        throw std::invalid_argument("ink WebGL engine: vertex stream " + std::to_string(stream) +
                                    " (only stream 0 is supported)");
    }
    auto own = std::dynamic_pointer_cast<vertex_buffer>(buffer);
    if (buffer != nullptr && (own == nullptr || own->owner() != _device.get())) {
        throw std::invalid_argument("ink WebGL engine: vertex buffer not made by this engine");
    }
    // device::draw divides by the stride and casts it to a signed GL type, which rules out 0 and
    // values above the GLint maximum. When unbinding with a null buffer the stride is not used, so
    // any value passes.
    if (buffer != nullptr &&
        (stride == 0 || stride > static_cast<std::uint32_t>(std::numeric_limits<GLint>::max()))) {
        throw std::invalid_argument("ink WebGL engine: vertex stride " + std::to_string(stride));
    }
    _device->setVertexBuffer(std::move(own), offset, stride);
}

// Only the viewport is read from the target; choosing the surface is left to setRenderSurfaces.
// That call resets the viewport to the full surface, so it has to come before this one.
void engine::setViewport(const std::shared_ptr<render_target>& target, bool) {
    if (target == nullptr) {
        throw std::invalid_argument("ink WebGL engine: setViewport without a target");
    }
    _device->setViewport(target->viewport);
}

std::shared_ptr<iresource_cache> engine::getResourceCache() {
    return _cache;
}

void engine::clear(std::uint32_t flags, std::uint32_t color, float, std::uint32_t) {
    // The canvas and the engine's targets have colour only.
    _device->clear(flags, color);
}

void engine::setRenderSurfaces(const std::shared_ptr<isurface>& colorSurface,
                               const std::shared_ptr<isurface>& depthSurface, bool) {
    if (depthSurface != nullptr) {
        throw std::invalid_argument("ink WebGL engine: depth surfaces are not supported");
    }
    // No colour surface means drawing goes to the canvas, with the viewport reset to the host
    // size.
    if (colorSurface == nullptr) {
        _device->setTarget(nullptr);
        return;
    }
    // Called for its check alone; the cast below cannot fail after it and yields the shared
    // pointer the device keeps.
    ownSurface(colorSurface, _device.get());
    _device->setTarget(std::dynamic_pointer_cast<surface>(colorSurface));
}

void engine::draw(std::uint32_t kind, std::uint32_t firstVertex, std::uint32_t primitiveCount,
                  bool) {
    _device->draw(kind, firstVertex, primitiveCount);
}

// The host height is also what the device uses to turn top-down canvas coordinates into GL's
// bottom-up rows, so it has to follow each change of the canvas size.
void engine::setHostSize(std::uint32_t width, std::uint32_t height) {
    _device->setHostSize(width, height);
}

void engine::copySurface(const std::shared_ptr<isurface>& source,
                         const std::shared_ptr<isurface>& destination) {
    const surface* from = ownSurface(source, _device.get());
    // A null destination stands for the canvas, which may differ in size from the source; two
    // surfaces must match, as the device copies without scaling.
    const surface* to = destination != nullptr ? ownSurface(destination, _device.get()) : nullptr;
    if (from->format() != surface_format::rgba8 ||
        (to != nullptr && (to->format() != surface_format::rgba8 || to->width() != from->width() ||
                           to->height() != from->height()))) {
        throw std::invalid_argument(
            "ink WebGL engine: copySurface copies between colour targets of one size");
    }
    _device->copy(*from, to);
}

std::string engine::getRendererName() {
    _device->makeCurrent();
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // glGetString can return null, from which a std::string must not be built.
    return name != nullptr ? name : "";
}

void engine::setCoverageInAlpha(bool on) {
    _device->setCoverageInAlpha(on);
}

// The device takes over the context: it is destroyed along with the last owner of the device, or
// already here when it lacks float targets. The caller should not destroy it as well once this has
// succeeded.
std::shared_ptr<iwebgl_engine> createContextEngine(int handle) {
    return std::make_shared<engine>(std::make_shared<device>(handle));
}

}  // namespace zarn::graphics::webgl
