/*
 * Forwards the iengine calls to one shared device and leaves out the unnamed arguments, such as
 * the trailing flags, so results and errors come from the device. The state set through the engine
 * lives in the device too; the engine object itself holds just the device and a resource cache
 * built on it. A derived engine passes its device to the protected constructor.
 */
#pragma once

// The engine object every engine of ours hands to the ink library: each iengine operation goes,
// checked, to the engine's device (device_core.h). An engine's public interface (icpu_engine,
// igl_engine) derives from iengine; its engine object derives from engine_core of that interface
// and adds only what the interface adds.

#include <cstdint>
#include <memory>
#include <type_traits>

#include "engines/common/device_core.h"
#include "engines/common/resource_cache.h"
#include "graphics/graphics.h"

namespace zarn::graphics::common {

// How a device recognises its engine object behind an iengine.
class engine_base {
public:
    virtual ~engine_base() = default;
    // This base is unrelated to iengine, so a dynamic_cast across the engine object can get from
    // one to the other; the virtual functions here make that possible.
    virtual device_core& core() const = 0;
};

template <class Interface>
class engine_core : public Interface, public engine_base {
    static_assert(std::is_base_of_v<iengine, Interface>);

public:
    engine_core(const engine_core&) = delete;
    engine_core& operator=(const engine_core&) = delete;
    // Buffers and surfaces built on the common cores hold a shared_ptr to the device, so a device
    // that still held a bound one would keep itself alive. The bindings are therefore let go
    // before the engine gives up its own reference.
    ~engine_core() override { _device->releaseBindings(); }

    std::shared_ptr<isurface> createSurface(std::uint32_t width, std::uint32_t height,
                                            std::uint32_t levels, std::uint32_t,
                                            std::uint32_t format, std::uint32_t,
                                            std::uint32_t sampleCount, std::uint32_t) final {
        return _device->createSurface(width, height, levels, format, sampleCount);
    }
    std::shared_ptr<ivertex_buffer> createVertexBuffer(
        std::uint32_t byteSize, std::uint32_t, const std::shared_ptr<iengine>& engine) final {
        return _device->createVertexBuffer(byteSize, engine.get());
    }
    std::shared_ptr<ivertex_declaration> createVertexDeclaration() final {
        return _device->createVertexDeclaration();
    }
    void setVertexDeclaration(const std::shared_ptr<ivertex_declaration>& declaration, bool) final {
        _device->setVertexDeclaration(declaration);
    }
    // The three render states differ just in the slot number handed to the device: A is 0, B is 1,
    // C is 2.
    void setRenderStateA(std::uint32_t value, bool) final { _device->setRenderState(0, value); }
    void setRenderStateB(std::uint32_t value, bool) final { _device->setRenderState(1, value); }
    void setRenderStateC(std::uint32_t value, bool) final { _device->setRenderState(2, value); }
    void setVertexBuffer(std::uint32_t stream, const std::shared_ptr<ivertex_buffer>& buffer,
                         std::uint32_t offset, std::uint32_t stride, bool) final {
        _device->setVertexBuffer(stream, buffer, offset, stride);
    }
    void setViewport(const std::shared_ptr<render_target>& target, bool) final {
        _device->setViewport(target.get());
    }
    // The same cache comes back on each call, so an effect registered through one result is found
    // through another.
    std::shared_ptr<iresource_cache> getResourceCache() final { return _cache; }
    void clear(std::uint32_t flags, std::uint32_t color, float depth, std::uint32_t stencil) final {
        _device->clear(flags, color, depth, stencil);
    }
    void setRenderSurfaces(const std::shared_ptr<isurface>& colorSurface,
                           const std::shared_ptr<isurface>& depthSurface, bool) final {
        _device->setRenderSurfaces(colorSurface, depthSurface);
    }
    void draw(std::uint32_t kind, std::uint32_t firstVertex, std::uint32_t primitiveCount,
              bool) final {
        _device->draw(kind, firstVertex, primitiveCount);
    }

    device_core& core() const final { return *_device; }

protected:
    // The cache is built from the member because the parameter has already been moved from; this
    // relies on _device being declared before _cache.
    explicit engine_core(std::shared_ptr<device_core> device)
        : _device(std::move(device)), _cache(std::make_shared<resource_cache>(_device)) {}

private:
    std::shared_ptr<device_core> _device;
    std::shared_ptr<resource_cache> _cache;
};

}  // namespace zarn::graphics::common
