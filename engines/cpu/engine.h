/*
 * Declares the engine class that implements the CPU engine interface over a shared device, and
 * deviceOf, which gets from an interface pointer back to that device.
 */
#pragma once

#include <cstdint>
#include <memory>

#include "engines/cpu/cpu_engine.h"

namespace zarn::graphics::cpu {

// Declarations are enough for the shared_ptr members; engine.cpp includes the full types, which it
// needs to create them.
class device;
class resource_cache;

class engine : public icpu_engine {
public:
    explicit engine(std::uint32_t threads);
    ~engine() override;
    // A copy would share the device, and the first of the two to be destroyed would release the
    // bindings the other still uses.
    engine(const engine&) = delete;
    engine& operator=(const engine&) = delete;

    // Only sizes, levels, format and sampleCount have an effect; the other arguments are accepted
    // and ignored.
    std::shared_ptr<isurface> createSurface(std::uint32_t width, std::uint32_t height,
                                            std::uint32_t levels, std::uint32_t usage,
                                            std::uint32_t format, std::uint32_t pool,
                                            std::uint32_t sampleCount,
                                            std::uint32_t sampleQuality) override;
    // engine must be this very object, or the call throws std::invalid_argument.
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
    // Throws for any depthSurface other than null; a null colorSurface unbinds the target.
    void setRenderSurfaces(const std::shared_ptr<isurface>& colorSurface,
                           const std::shared_ptr<isurface>& depthSurface,
                           bool passThrough) override;
    void draw(std::uint32_t kind, std::uint32_t firstVertex, std::uint32_t primitiveCount,
              bool passThrough) override;

    std::shared_ptr<isurface> createColorTarget(std::uint32_t width, std::uint32_t height) override;
    void setThreadCount(std::uint32_t count) override;
    std::uint32_t threadCount() const override;

    // Non-owning: the pointer serves to compare identities and must not be kept beyond the
    // engine's life unless something else holds the device.
    device* shared() const { return _device.get(); }

private:
    // Must stay declared before _cache: members are initialised in declaration order and _cache is
    // built from _device.
    std::shared_ptr<device> _device;
    std::shared_ptr<resource_cache> _cache;
};

// The device behind `engine` when it is one of these engines, else null.
device* deviceOf(const iengine* engine);

}  // namespace zarn::graphics::cpu
