#pragma once

// What every engine of ours shares: the state one engine's objects share (what its setters have
// bound and the effect begun), and the checks of the engine contract (graphics/iengine.h), made
// here once for all of them. An engine derives its device from device_core and adds only how it
// makes its objects, clears and draws; the engine object itself is engine_core (engine_core.h),
// which hands every iengine operation to the device.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engines/common/pixel_box.h"
#include "graphics/graphics.h"

namespace zarn::graphics::common {

class effect_core;
class surface_core;
class vertex_buffer_core;
class vertex_declaration;

enum class surface_format { r32f, rgba8 };

struct target_size {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Throws `Error` with the message `engineName: what`.
template <class Error>
[[noreturn]] void raise(const std::string& engineName, const std::string& what) {
    throw Error(engineName + ": " + what);
}

class device_core : public std::enable_shared_from_this<device_core> {
public:
    device_core(const device_core&) = delete;
    device_core& operator=(const device_core&) = delete;
    virtual ~device_core();

    // "ink CPU engine": the start of every message.
    const std::string& name() const { return _name; }

    // The iengine operations, checked (graphics/iengine.h says what each refuses). `engine` is
    // the one the caller named as the owner.
    std::shared_ptr<isurface> createSurface(std::uint32_t width, std::uint32_t height,
                                            std::uint32_t levels, std::uint32_t format,
                                            std::uint32_t sampleCount);
    std::shared_ptr<isurface> createColorTarget(std::uint32_t width, std::uint32_t height);
    std::shared_ptr<ivertex_buffer> createVertexBuffer(std::uint32_t byteSize,
                                                       const iengine* engine);
    std::shared_ptr<ivertex_declaration> createVertexDeclaration();
    void setVertexDeclaration(const std::shared_ptr<ivertex_declaration>& declaration);
    void setRenderState(std::size_t which, std::uint32_t value) { _states.at(which) = value; }
    void setVertexBuffer(std::uint32_t stream, const std::shared_ptr<ivertex_buffer>& buffer,
                         std::uint32_t offset, std::uint32_t stride);
    void setViewport(const render_target* target);
    void clear(std::uint32_t flags, std::uint32_t color, float depth, std::uint32_t stencil);
    void setRenderSurfaces(const std::shared_ptr<isurface>& colorSurface,
                           const std::shared_ptr<isurface>& depthSurface);
    void draw(std::uint32_t kind, std::uint32_t firstVertex, std::uint32_t primitiveCount);
    // For the resource cache: an effect of this engine's programs. Throws as createEffect.
    std::shared_ptr<ieffect2> createEffect(const effect2_description& description);

    // Whether `engine` is the engine object of this device.
    bool drives(const iengine* engine) const;

    // The effect bracket. begin ends any effect still begun, so that a draw that threw inside a
    // bracket does not keep the engine from drawing with others; end throws std::logic_error
    // unless `current` is the begun one.
    void begin(effect_core* current) { _effect = current; }
    void end(effect_core* current);
    effect_core* currentEffect() const { return _effect; }

    // Drops what the setters bound (the bound objects hold the device in turn), after drawing
    // what is pending; called when the engine object goes.
    void releaseBindings();

    // What ieffect2::getVertexShaderCode hands out for the vertex program.
    virtual std::string_view vertexProgramCode() const = 0;
    // The largest width or height of a surface.
    virtual std::uint32_t maxSurfaceSide() const = 0;

protected:
    explicit device_core(std::string name) : _name(std::move(name)) {}

    // Hooks for the engine. makeSurface: a side beyond maxSurfaceSide comes only with the other
    // side 0 (a surface without pixels). defaultTarget: the size of the target drawn
    // to while no surface is bound (a host's framebuffer), or none. clearTarget and drawStrip
    // run on a bound target (or the default one) of pixels, with a drawing area that is not
    // empty; drawStrip's vertices lie inside the bound buffer. beforeTargetChange runs before
    // another colour surface (or none) is bound; finish before the bindings are dropped.
    virtual std::shared_ptr<surface_core> makeSurface(std::uint32_t width, std::uint32_t height,
                                                      surface_format format) = 0;
    virtual std::shared_ptr<vertex_buffer_core> makeVertexBuffer(std::uint32_t byteSize) = 0;
    virtual std::shared_ptr<effect_core> makeEffect(const effect2_description& description) = 0;
    virtual std::optional<target_size> defaultTarget() const { return std::nullopt; }
    virtual void beforeTargetChange(const surface_core*) {}
    virtual void clearTarget(std::uint32_t flags, std::uint32_t color, float depth,
                             std::uint32_t stencil) = 0;
    virtual void drawStrip(std::uint32_t firstVertex, std::uint32_t vertexCount) = 0;
    virtual void finish() {}

    // What is bound.
    const std::shared_ptr<surface_core>& boundTarget() const { return _target; }
    const viewport& drawingViewport() const { return _viewport; }
    // The viewport's edges rounded to whole pixels (GL's rounding), not clipped to the target.
    pixel_box drawingArea() const;
    vertex_buffer_core* boundBuffer() const { return _buffer.get(); }
    std::uint32_t vertexOffset() const { return _bufferOffset; }
    std::uint32_t vertexStride() const { return _bufferStride; }
    const vertex_declaration& boundDeclaration() const { return *_declaration; }
    effect_core& begunEffect() const { return *_effect; }
    // Render state A (0), B (1) or C (2): any value but 0 means on.
    std::uint32_t renderState(std::size_t which) const { return _states.at(which); }
    // The whole target (or the default target) becomes the drawing area.
    void resetDrawingArea();

private:
    std::shared_ptr<isurface> checkedSurface(std::uint32_t width, std::uint32_t height,
                                             surface_format format);
    target_size boundSize() const;

    std::string _name;
    std::shared_ptr<surface_core> _target;
    viewport _viewport;
    std::shared_ptr<vertex_buffer_core> _buffer;
    std::uint32_t _bufferOffset = 0;
    std::uint32_t _bufferStride = 0;
    std::shared_ptr<const vertex_declaration> _declaration;
    std::array<std::uint32_t, 3> _states{};
    effect_core* _effect = nullptr;
};

}  // namespace zarn::graphics::common

namespace zarn::graphics::common {

// A device whose surfaces, vertex buffers and effects are of the given types, each made from
// (the device, the arguments of the hook). The types must be complete wherever the engine's
// device is made or destroyed.
template <class Surface, class VertexBuffer, class Effect>
class device_of : public device_core {
protected:
    using device_core::device_core;

private:
    std::shared_ptr<surface_core> makeSurface(std::uint32_t width, std::uint32_t height,
                                              surface_format format) final {
        return std::make_shared<Surface>(shared_from_this(), width, height, format);
    }
    std::shared_ptr<vertex_buffer_core> makeVertexBuffer(std::uint32_t byteSize) final {
        return std::make_shared<VertexBuffer>(shared_from_this(), byteSize);
    }
    std::shared_ptr<effect_core> makeEffect(const effect2_description& description) final {
        return std::make_shared<Effect>(shared_from_this(), description);
    }
};

}  // namespace zarn::graphics::common
