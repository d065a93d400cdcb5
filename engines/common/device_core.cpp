/*
 * Checks each operation against what is bound, then passes the work to a hook of the derived
 * engine. Setters store their new binding only once their checks have passed, so a refused call
 * leaves the old one in place; clear and draw read these bindings later. Binding a surface resets
 * the viewport, so a viewport of one's own has to be set afterwards. Bound objects hold the
 * device, and releaseBindings breaks that cycle.
 */
#include "engines/common/device_core.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engines/common/effect_core.h"
#include "engines/common/engine_core.h"
#include "engines/common/surface_core.h"
#include "engines/common/vertex_buffer_core.h"
#include "engines/common/vertex_declaration.h"
#include "graphics/engine_codes.h"

namespace zarn::graphics::common {

namespace {

// Kept well inside int32 so that differences of two edges do not overflow either.
std::int32_t toPixel(double value) {
    // Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3. The clamp does not remove a
    // NaN, so the viewport must stay finite, which setViewport and resetDrawingArea see to.
    return static_cast<std::int32_t>(std::llround(std::clamp(value, -1.0e9, 1.0e9)));
}

// Held as 64 bits unsigned, so comparing it with strides and vertex numbers involves no signed
// conversion.
constexpr auto maxInt = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());

}  // namespace

device_core::~device_core() = default;

std::shared_ptr<isurface> device_core::createSurface(std::uint32_t width, std::uint32_t height,
                                                     std::uint32_t levels, std::uint32_t format,
                                                     std::uint32_t sampleCount) {
    // The sample count is tested with > only, so 0 is accepted as well.
    if (levels != codes::surface::singleLevel || format != codes::surface::formatOneFloat ||
        sampleCount > codes::surface::singleSample) {
        raise<std::invalid_argument>(
            _name, "surfaces have 1 level, format 5 (one 32-bit float) and 1 sample; asked for " +
                       std::to_string(levels) + " level(s), format " + std::to_string(format) +
                       ", " + std::to_string(sampleCount) + " sample(s)");
    }
    return checkedSurface(width, height, surface_format::r32f);
}

std::shared_ptr<isurface> device_core::createColorTarget(std::uint32_t width,
                                                         std::uint32_t height) {
    return checkedSurface(width, height, surface_format::rgba8);
}

std::shared_ptr<isurface> device_core::checkedSurface(std::uint32_t width, std::uint32_t height,
                                                      surface_format format) {
    // A surface without pixels needs nothing of the engine, so no limit applies to its other
    // side.
    const bool empty = width == 0 || height == 0;
    // With a limit of 4096, 5000 x 10 throws while 5000 x 0 goes on to makeSurface.
    if (!empty && (width > maxSurfaceSide() || height > maxSurfaceSide())) {
        raise<std::invalid_argument>(
            _name, "a surface of " + std::to_string(width) + " x " + std::to_string(height) +
                       " pixels exceeds the limit of " + std::to_string(maxSurfaceSide()));
    }
    return makeSurface(width, height, format);
}

std::shared_ptr<ivertex_buffer> device_core::createVertexBuffer(std::uint32_t byteSize,
                                                                const iengine* engine) {
    // A null engine is refused here too, since drives returns false for it.
    if (!drives(engine)) {
        raise<std::invalid_argument>(_name, "vertex buffer for another engine");
    }
    return makeVertexBuffer(byteSize);
}

std::shared_ptr<ivertex_declaration> device_core::createVertexDeclaration() {
    // The declaration is given shared ownership of the device, so the device must itself already
    // be held by a shared_ptr.
    return std::make_shared<vertex_declaration>(shared_from_this());
}

void device_core::setVertexDeclaration(const std::shared_ptr<ivertex_declaration>& declaration) {
    // The cast gives null both for a null argument and for a foreign object, so the check looks at
    // the argument as well: null unbinds, a foreign object throws.
    auto own = std::dynamic_pointer_cast<const vertex_declaration>(declaration);
    if (declaration != nullptr && (own == nullptr || own->owner() != this || !own->created())) {
        raise<std::invalid_argument>(_name,
                                     "vertex declaration not made by this engine or not created");
    }
    _declaration = std::move(own);
}

void device_core::setVertexBuffer(std::uint32_t stream,
                                  const std::shared_ptr<ivertex_buffer>& buffer,
                                  std::uint32_t offset, std::uint32_t stride) {
    if (stream != 0) {
        raise<std::invalid_argument>(
            _name, "vertex stream " + std::to_string(stream) + " (only stream 0 is supported)");
    }
    auto own = std::dynamic_pointer_cast<vertex_buffer_core>(buffer);
    if (buffer != nullptr && (own == nullptr || own->owner() != this)) {
        raise<std::invalid_argument>(_name, "vertex buffer not made by this engine");
    }
    // draw divides by the stride, so 0 must not get in with a buffer. When unbinding, the stride
    // goes unchecked, which does no harm because draw refuses a missing buffer before it divides.
    if (buffer != nullptr && (stride == 0 || stride > maxInt)) {
        raise<std::invalid_argument>(_name, "vertex stride " + std::to_string(stride));
    }
    _buffer = std::move(own);
    _bufferOffset = offset;
    _bufferStride = stride;
}

void device_core::setViewport(const render_target* target) {
    if (target == nullptr) {
        raise<std::invalid_argument>(_name, "setViewport without a target");
    }
    // The ink library hands an ids pass's viewport on as the host gave it and counts a size that
    // is not a finite, non-negative number as 0: such an area is empty here too.
    const viewport& area = target->viewport;
    // One bad number discards the whole rectangle: a width of -10 or a NaN left edge gives a 0 x 0
    // area at the origin, and clear and draw then return without doing anything.
    const bool placed = std::isfinite(area.left) && std::isfinite(area.top) &&
                        std::isfinite(area.width) && std::isfinite(area.height) &&
                        area.width >= 0.0f && area.height >= 0.0f;
    _viewport = placed ? area : viewport{0.0f, 0.0f, 0.0f, 0.0f, area.minDepth, area.maxDepth};
    // The depth range is replaced as a pair, even if only one end is not finite.
    if (!std::isfinite(_viewport.minDepth) || !std::isfinite(_viewport.maxDepth)) {
        _viewport.minDepth = 0.0f;
        _viewport.maxDepth = 1.0f;
    }
}

void device_core::setRenderSurfaces(const std::shared_ptr<isurface>& colorSurface,
                                    const std::shared_ptr<isurface>& depthSurface) {
    if (depthSurface != nullptr) {
        raise<std::invalid_argument>(_name, "depth surfaces are not supported");
    }
    auto own = std::dynamic_pointer_cast<surface_core>(colorSurface);
    if (colorSurface != nullptr && (own == nullptr || own->owner() != this)) {
        raise<std::invalid_argument>(_name, "surface not made by this engine");
    }
    // The hook runs while _target still names the old surface, and is skipped when the same
    // surface is bound again. The viewport is reset in both cases.
    if (own != _target) {
        beforeTargetChange(own.get());
    }
    _target = std::move(own);
    // Must follow the assignment, since the new size is read from _target.
    resetDrawingArea();
}

// Gives 0 x 0 when there is neither a bound surface nor a default target; clear and draw test for
// that case separately, because it is an error there and not an empty area.
target_size device_core::boundSize() const {
    if (_target != nullptr) {
        return {_target->width(), _target->height()};
    }
    return defaultTarget().value_or(target_size{});
}

void device_core::resetDrawingArea() {
    const target_size size = boundSize();
    _viewport = viewport{
        0.0f, 0.0f, static_cast<float>(size.width), static_cast<float>(size.height), 0.0f, 1.0f};
}

// Each edge is rounded by itself, not the width, so viewports that touch share an edge without gap
// or overlap. A left of 10.4 and a width of 5.4 give edges 10 and 16, thus 6 pixels. Adding as
// double keeps two large floats from overflowing to infinity.
pixel_box device_core::drawingArea() const {
    return {toPixel(_viewport.left), toPixel(_viewport.top),
            toPixel(double{_viewport.left} + _viewport.width),
            toPixel(double{_viewport.top} + _viewport.height)};
}

void device_core::clear(std::uint32_t flags, std::uint32_t color, float depth,
                        std::uint32_t stencil) {
    if (_target == nullptr && !defaultTarget().has_value()) {
        raise<std::logic_error>(_name, "clear without a colour target bound");
    }
    const target_size size = boundSize();
    // A target without pixels or an empty area is a valid request with nothing to do, unlike a
    // missing target, which throws above.
    if (size.width == 0 || size.height == 0 || drawingArea().empty()) {
        return;
    }
    clearTarget(flags, color, depth, stencil);
}

void device_core::draw(std::uint32_t kind, std::uint32_t firstVertex,
                       std::uint32_t primitiveCount) {
    if (_effect == nullptr) {
        raise<std::logic_error>(_name, "draw outside an effect's begin and end");
    }
    if (kind != codes::primitive::triangleStrip) {
        raise<std::invalid_argument>(_name, "primitive kind " + std::to_string(kind) +
                                                " (only 4, triangle strip, is supported)");
    }
    // Comes before the binding checks, so an empty draw succeeds without a buffer or declaration,
    // though it still needs a begun effect and the right kind.
    if (primitiveCount == 0) {
        return;
    }
    if (_buffer == nullptr || _declaration == nullptr) {
        raise<std::logic_error>(_name, "draw without a vertex buffer and declaration");
    }
    if (_buffer->locked()) {
        raise<std::logic_error>(_name, "draw from a locked vertex buffer");
    }
    // The strip's last vertex must lie inside the buffer; divide rather than multiply so that
    // nothing wraps.
    const std::uint64_t vertices = std::uint64_t{primitiveCount} + 2u;
    const std::uint64_t last = std::uint64_t{firstVertex} + vertices - 1u;
    const std::uint64_t room = _buffer->byteSize();
    const std::uint64_t needed = std::uint64_t{_bufferOffset} + _declaration->vertexExtent();
    // The first test keeps room - needed from wrapping below zero. The last vertex needs only its
    // extent, not a full stride: with offset 0, extent 12, stride 16 and 2 triangles from vertex
    // 0, last is 3, and 60 bytes suffice as (60 - 12) / 16 = 3, while 59 bytes give 2 and throw.
    // The bound on last also makes the vertex count fit the 32-bit cast below.
    if (needed > room || last > (room - needed) / _bufferStride || last > maxInt) {
        raise<std::out_of_range>(_name, "draw of vertices " + std::to_string(firstVertex) + " to " +
                                            std::to_string(last) +
                                            " beyond the bound vertex buffer");
    }
    if (_target == nullptr && !defaultTarget().has_value()) {
        raise<std::logic_error>(_name, "draw without a colour target bound");
    }
    const target_size size = boundSize();
    if (size.width == 0 || size.height == 0 || drawingArea().empty()) {
        return;
    }
    drawStrip(firstVertex, static_cast<std::uint32_t>(vertices));
}

std::shared_ptr<ieffect2> device_core::createEffect(const effect2_description& description) {
    return makeEffect(description);
}

// Compares the address of the engine's core with this device, so another engine of the same type
// is refused, as are null and engines not built on engine_base.
bool device_core::drives(const iengine* engine) const {
    const auto* own = dynamic_cast<const engine_base*>(engine);
    return own != nullptr && &own->core() == this;
}

// On a mismatch the begun effect stays begun.
void device_core::end(effect_core* current) {
    if (_effect != current) {
        raise<std::logic_error>(_name, "end of an effect that was not begun");
    }
    _effect = nullptr;
}

void device_core::releaseBindings() {
    try {
        // Has to run before the resets, while the target and the other bindings that pending
        // drawing may use are still there. An exception derived from std::exception does not stop
        // the resets below.
        finish();
    } catch (const std::exception&) {
        // What could not be drawn (memory ran out, the context is gone) goes with the engine.
    }
    _target.reset();
    _buffer.reset();
    _declaration.reset();
    // The device does not own the effect, so this only forgets it; an effect destroyed later finds
    // it is not the current one and leaves the device alone.
    _effect = nullptr;
}

}  // namespace zarn::graphics::common
