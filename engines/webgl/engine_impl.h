/*
 * Declares the WebGL 2 implementation of iwebgl_engine and the resource cache that goes with it.
 * Engine, cache, surface and vertex_buffer each hold a shared_ptr to a device, so a device lives
 * until the last of these holders lets go, whatever order the host releases them in. Code that has
 * only an iengine pointer gets back to the device through deviceOf, which gives null for an engine
 * of another kind.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engines/common/named_resource_cache.h"
#include "engines/webgl/webgl_engine.h"

namespace zarn::graphics::webgl {

// A forward declaration is enough here, because shared_ptr and raw pointers can name an incomplete
// type.
class device;

// The engine's named cache of effects and vertex declarations.
class resource_cache final : public common::named_resource_cache {
public:
    explicit resource_cache(std::shared_ptr<device> owner);

private:
    // These overrides are private, so outside code reaches them only by way of the base class's
    // virtual calls.
    bool ownsEngine(const iengine* engine) const override;
    std::shared_ptr<ieffect2> makeEffect(const effect2_description& description) override;

    // Holds the device and not the engine: the engine owns its cache, so a shared_ptr back to the
    // engine would form a cycle that never frees either.
    std::shared_ptr<device> _device;
};

class engine : public iwebgl_engine {
public:
    explicit engine(std::shared_ptr<device> shared);
    ~engine() override;

    std::shared_ptr<isurface> createSurface(std::uint32_t width, std::uint32_t height,
                                            std::uint32_t levels, std::uint32_t usage,
                                            std::uint32_t format, std::uint32_t pool,
                                            std::uint32_t sampleCount,
                                            std::uint32_t sampleQuality) override;
    std::shared_ptr<ivertex_buffer> createVertexBuffer(
        std::uint32_t byteSize, std::uint32_t usage,
        const std::shared_ptr<iengine>& engine) override;
    std::shared_ptr<ivertex_declaration> createVertexDeclaration() override;
    void setVertexDeclaration(const std::shared_ptr<ivertex_declaration>& declaration,
                              bool passThrough) override;
    void setRenderStateA(std::uint32_t value, bool passThrough) override;
    void setRenderStateB(std::uint32_t value, bool passThrough) override;
    void setVertexBuffer(std::uint32_t stream, const std::shared_ptr<ivertex_buffer>& buffer,
                         std::uint32_t offset, std::uint32_t stride, bool passThrough) override;
    void setViewport(const std::shared_ptr<render_target>& target, bool passThrough) override;
    void setRenderStateC(std::uint32_t value, bool passThrough) override;
    std::shared_ptr<iresource_cache> getResourceCache() override;
    void clear(std::uint32_t flags, std::uint32_t color, float depth,
               std::uint32_t stencil) override;
    void setRenderSurfaces(const std::shared_ptr<isurface>& colorSurface,
                           const std::shared_ptr<isurface>& depthSurface,
                           bool passThrough) override;
    void draw(std::uint32_t kind, std::uint32_t firstVertex, std::uint32_t primitiveCount,
              bool passThrough) override;

    std::shared_ptr<isurface> createColorTarget(std::uint32_t width, std::uint32_t height) override;
    void setHostSize(std::uint32_t width, std::uint32_t height) override;
    void copySurface(const std::shared_ptr<isurface>& source,
                     const std::shared_ptr<isurface>& destination) override;
    std::string getRendererName() override;
    void setCoverageInAlpha(bool on) override;

    // Gives no ownership: the pointer is good only while some shared_ptr still holds the device.
    device* shared() const { return _device.get(); }

private:
    std::shared_ptr<device> _device;
    // Declared after _device, so the engine drops its reference to the cache before its reference
    // to the device.
    std::shared_ptr<resource_cache> _cache;
};

// The device behind `engine` when it is one of these engines, else null.
device* deviceOf(const iengine* engine);

}  // namespace zarn::graphics::webgl
