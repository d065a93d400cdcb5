/*
 * Fronts the shared device with the engine interface: it checks arguments, turns interface
 * pointers into this engine's own classes and passes the result on. Surfaces, vertex buffers and
 * the cache are created with the same _device, and comparing that device is how objects of another
 * engine are told apart. Bindings, viewport and drawing are all left to the device, so this class
 * keeps no drawing state itself. The setters check before they call the device, so a refused
 * argument leaves the earlier binding in place.
 */
#include "engines/cpu/engine.h"

#include <stdexcept>
#include <string>

#include "engines/cpu/device.h"
#include "engines/cpu/resource_cache.h"
#include "engines/cpu/surface.h"
#include "engines/cpu/vertex_buffer.h"
#include "engines/cpu/vertex_declaration.h"
#include "graphics/engine_codes.h"

namespace zarn::graphics::cpu {

// dynamic_cast yields null both for a null candidate and for another iengine class, so callers can
// compare the result without testing first.
device* deviceOf(const iengine* candidate) {
    const auto* own = dynamic_cast<const engine*>(candidate);
    return own != nullptr ? own->shared() : nullptr;
}

engine::engine(std::uint32_t threads)
    : _device(std::make_shared<device>(threads)),
      _cache(std::make_shared<resource_cache>(_device)) {}

// Effects hold the device through a shared_ptr, so it can live longer than the engine. Its
// bindings are therefore released here and do not wait for the device's own end.
engine::~engine() {
    _device->releaseBindings();
}

std::shared_ptr<isurface> engine::createSurface(std::uint32_t width, std::uint32_t height,
                                                std::uint32_t levels, std::uint32_t,
                                                std::uint32_t format, std::uint32_t,
                                                std::uint32_t sampleCount, std::uint32_t) {
    // Levels and format must match exactly, while the sample count only has an upper bound, so 0
    // passes as well. Usage, pool and sample quality are not looked at.
    if (levels != codes::surface::singleLevel || format != codes::surface::formatOneFloat ||
        sampleCount > codes::surface::singleSample) {
        throw std::invalid_argument(
            "ink CPU engine: surfaces have 1 level, format 5 (one 32-bit float) and 1 sample; "
            "asked for " +
            std::to_string(levels) + " level(s), format " + std::to_string(format) + ", " +
            std::to_string(sampleCount) + " sample(s)");
    }
    return std::make_shared<surface>(_device, width, height, surface_format::r32f);
}

// The way to an RGBA8 target; createSurface makes r32f surfaces only.
std::shared_ptr<isurface> engine::createColorTarget(std::uint32_t width, std::uint32_t height) {
    return std::make_shared<surface>(_device, width, height, surface_format::rgba8);
}

std::shared_ptr<ivertex_buffer> engine::createVertexBuffer(std::uint32_t byteSize, std::uint32_t,
                                                           const std::shared_ptr<iengine>& owner) {
    // The caller names the engine it believes it is calling, and a mismatch or null is refused
    // before anything is allocated.
    if (owner.get() != this) {
        throw std::invalid_argument("ink CPU engine: vertex buffer for another engine");
    }
    return std::make_shared<vertex_buffer>(_device, byteSize);
}

std::shared_ptr<ivertex_declaration> engine::createVertexDeclaration() {
    return std::make_shared<vertex_declaration>();
}

void engine::setVertexDeclaration(const std::shared_ptr<ivertex_declaration>& declaration, bool) {
    auto own = std::dynamic_pointer_cast<vertex_declaration>(declaration);
    // Null is allowed and unbinds. Otherwise the cast must succeed and created() must hold; a
    // declaration is made without a device, so there is no owner to compare.
    if (declaration != nullptr && (own == nullptr || !own->created())) {
        throw std::invalid_argument(
            "ink CPU engine: vertex declaration not made by this engine or not created");
    }
    _device->setDeclaration(std::move(own));
}

// Depth test, multisampling and sRGB writes: nothing to act on (see cpu_engine.h).
void engine::setRenderStateA(std::uint32_t, bool) {}
void engine::setRenderStateB(std::uint32_t, bool) {}
void engine::setRenderStateC(std::uint32_t, bool) {}

void engine::setVertexBuffer(std::uint32_t stream, const std::shared_ptr<ivertex_buffer>& buffer,
                             std::uint32_t offset, std::uint32_t stride, bool) {
    if (stream != 0) {
        throw std::invalid_argument("ink CPU engine: vertex stream " + std::to_string(stream) +
                                    " (only stream 0 is supported)");
    }
    auto own = std::dynamic_pointer_cast<vertex_buffer>(buffer);
    // Null unbinds the stream. The cast alone would accept a buffer from another instance of this
    // engine, so the owning device is compared too.
    if (buffer != nullptr && (own == nullptr || own->owner() != _device.get())) {
        throw std::invalid_argument("ink CPU engine: vertex buffer not made by this engine");
    }
    // Stride matters only with a buffer; unbinding with stride 0 is fine.
    if (buffer != nullptr && stride == 0) {
        throw std::invalid_argument("ink CPU engine: vertex stride 0");
    }
    _device->setVertexBuffer(std::move(own), offset, stride);
}

void engine::setViewport(const std::shared_ptr<render_target>& target, bool) {
    // The viewport is read through the pointer, so null has to be caught first.
    if (target == nullptr) {
        throw std::invalid_argument("ink CPU engine: setViewport without a target");
    }
    _device->setViewport(target->viewport);
}

std::shared_ptr<iresource_cache> engine::getResourceCache() {
    return _cache;
}

// Depth and stencil values are dropped, as setRenderSurfaces accepts no depth surface they could
// apply to.
void engine::clear(std::uint32_t flags, std::uint32_t color, float, std::uint32_t) {
    _device->clear(flags, color);
}

void engine::setRenderSurfaces(const std::shared_ptr<isurface>& colorSurface,
                               const std::shared_ptr<isurface>& depthSurface, bool) {
    // Tested before the colour surface, so a call with a depth surface changes nothing, even when
    // it would otherwise unbind the target.
    if (depthSurface != nullptr) {
        throw std::invalid_argument("ink CPU engine: depth surfaces are not supported");
    }
    // A null colour surface unbinds the target and is no error.
    if (colorSurface == nullptr) {
        _device->setTarget(nullptr);
        return;
    }
    auto own = std::dynamic_pointer_cast<surface>(colorSurface);
    // Both tests are needed: the cast rejects other surface classes, the owner test rejects
    // surfaces of another device.
    if (own == nullptr || own->owner() != _device.get()) {
        throw std::invalid_argument("ink CPU engine: surface not made by this engine");
    }
    _device->setTarget(std::move(own));
}

void engine::draw(std::uint32_t kind, std::uint32_t firstVertex, std::uint32_t primitiveCount,
                  bool) {
    _device->draw(kind, firstVertex, primitiveCount);
}

void engine::setThreadCount(std::uint32_t count) {
    _device->setThreadCount(count);
}

std::uint32_t engine::threadCount() const {
    return _device->threadCount();
}

std::shared_ptr<icpu_engine> createCpuEngine(std::uint32_t threadCount) {
    return std::make_shared<engine>(threadCount);
}

}  // namespace zarn::graphics::cpu
