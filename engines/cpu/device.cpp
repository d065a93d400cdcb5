/*
 * Keeps what one engine has bound, validates draws and clears against it, and defers the drawing
 * itself. draw copies the vertices into the queue together with the mapping, shading and clip
 * rectangle of that moment; flush later hands the queue to the thread pool. The queue serves one
 * target at a time, so work for another target is drawn before new work is added, and clear draws
 * pending work on its target first. Binding a target resets the viewport, so setViewport has to
 * follow setTarget.
 */
#include "engines/cpu/device.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>

#include "engines/cpu/effect.h"
#include "engines/cpu/surface.h"
#include "engines/cpu/vertex_buffer.h"
#include "engines/cpu/vertex_declaration.h"
#include "graphics/engine_codes.h"

namespace zarn::graphics::cpu {

namespace {

// Resolves 0 to the hardware's thread count, or to 1 when the library cannot tell and reports 0.
// Both paths stop at 256, so a request for 1000 gives 256.
std::uint32_t resolvedThreads(std::uint32_t threads) {
    if (threads != 0) {
        return std::min<std::uint32_t>(threads, 256);
    }
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware == 0 ? 1u : std::min(hardware, 256u);
}

// Viewport edges rounded to whole pixels as the GL engine rounds them, kept well inside int32.
std::int32_t toPixel(double value) {
    // Clamping first keeps the narrowing cast in range. llround takes halves away from zero: 2.5
    // becomes 3 and -2.5 becomes -3.
    return static_cast<std::int32_t>(std::llround(std::clamp(value, -1.0e9, 1.0e9)));
}

// Copies the bytes instead of casting the pointer, because vertex offsets and strides come from
// the caller and need not be aligned for a float.
float readFloat(const std::uint8_t* bytes) {
    float value = 0.0f;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

}  // namespace

device::device(std::uint32_t threads)
    : _pool(std::make_unique<thread_pool>(resolvedThreads(threads))) {}

device::~device() = default;

void device::releaseBindings() {
    try {
        flush();
    } catch (const std::exception&) {
        // Memory ran out while binning; what could not be drawn is dropped with the engine.
    }
    // Reached even when the flush failed: the bound objects hold the device, so keeping them here
    // would leave a cycle that frees neither side.
    _target.reset();
    _buffer.reset();
    _declaration.reset();
    _effect = nullptr;
}

void device::setThreadCount(std::uint32_t threads) {
    // Pending work is drawn on the old pool before it is replaced.
    flush();
    _pool = std::make_unique<thread_pool>(resolvedThreads(threads));
}

void device::setTarget(std::shared_ptr<surface> target) {
    // Compares with the queue's target rather than the bound one, so binding again the target that
    // pending draws belong to does not break up the batch.
    if (target != _queue.target()) {
        flush();
    }
    // The sizes are read before the move below, which leaves target empty.
    const auto width = static_cast<float>(target != nullptr ? target->width() : 0u);
    const auto height = static_cast<float>(target != nullptr ? target->height() : 0u);
    _target = std::move(target);
    _viewport = viewport{0.0f, 0.0f, width, height, 0.0f, 1.0f};
}

void device::setViewport(const viewport& area) {
    // As the GL engine: a position or size that is not finite, or a negative size, is an empty
    // drawing area.
    const bool placed = std::isfinite(area.left) && std::isfinite(area.top) &&
                        std::isfinite(area.width) && std::isfinite(area.height) &&
                        area.width >= 0.0f && area.height >= 0.0f;
    // The zero size makes drawingArea empty, so draw and clear return without touching pixels.
    _viewport = placed ? area : viewport{0.0f, 0.0f, 0.0f, 0.0f, area.minDepth, area.maxDepth};
}

void device::setVertexBuffer(std::shared_ptr<vertex_buffer> buffer, std::uint32_t offset,
                             std::uint32_t stride) {
    // Only stored here; draw checks stride and range, since the number of vertices is known only
    // then.
    _buffer = std::move(buffer);
    _bufferOffset = offset;
    _bufferStride = stride;
}

void device::setDeclaration(std::shared_ptr<vertex_declaration> declaration) {
    _declaration = std::move(declaration);
}

void device::begin(effect* current) {
    // A begin ends an effect still begun: a draw that threw between a begin and its end must
    // not leave the engine refusing every other effect.
    _effect = current;
}

void device::end(effect* current) {
    // After begin(A) and begin(B), end(A) throws and B stays begun.
    if (_effect != current) {
        throw std::logic_error("ink CPU engine: end of an effect that was not begun");
    }
    _effect = nullptr;
}

pixel_rect device::drawingArea() const {
    if (_target == nullptr || _target->empty()) {
        return {};
    }
    // Rounds the edges, not the size, so neighbouring viewports meet without gap or overlap: one
    // from 0 with width 10.5 and one starting at 10.5 share the edge 11. The sums are taken in
    // double to avoid float rounding.
    const pixel_rect area{toPixel(_viewport.left), toPixel(_viewport.top),
                          toPixel(double{_viewport.left} + _viewport.width),
                          toPixel(double{_viewport.top} + _viewport.height)};
    // Clipping to the target keeps the row and column positions that clear computes inside its
    // memory.
    return intersect(area, {0, 0, static_cast<std::int32_t>(_target->width()),
                            static_cast<std::int32_t>(_target->height())});
}

void device::flush() {
    _queue.drawAll(*_pool);
}

void device::flushFor(const surface* target) {
    if (!_queue.empty() && _queue.target().get() == target) {
        flush();
    }
}

void device::clear(std::uint32_t flags, std::uint32_t color) {
    if (_target == nullptr) {
        throw std::logic_error("ink CPU engine: clear without a colour target bound");
    }
    // Earlier draws must reach the target before it is cleared; drawn later, they would appear on
    // top of the clear colour.
    flushFor(_target.get());
    const pixel_rect area = drawingArea();
    if ((flags & codes::clear::color) == 0 || area.empty()) {
        return;  // depth and stencil: the engine's targets have neither
    }
    target_view view = _target->view();
    // Both formats use 32-bit cells, so one bit pattern fills either. For RGBA8, colour 0x80FF4020
    // is stored as the bytes FF 40 20 80, in that memory order on any machine.
    std::uint32_t cell = 0;
    if (view.rgba8) {
        const std::uint8_t bytes[4] = {
            static_cast<std::uint8_t>(color >> 16), static_cast<std::uint8_t>(color >> 8),
            static_cast<std::uint8_t>(color), static_cast<std::uint8_t>(color >> 24)};
        std::memcpy(&cell, bytes, sizeof cell);
    } else {
        const float red = static_cast<float>((color >> 16) & 0xffu) / 255.0f;
        std::memcpy(&cell, &red, sizeof cell);
    }
    // In bands of rows, in parallel: a large target is megabytes of memory to fill.
    constexpr std::int32_t band = 64;
    // Rounds up so that a partial band counts: 130 rows give 3 bands of 64, 64 and 2 rows. Bands
    // share no row, so threads do not write the same cells.
    const auto bands = static_cast<std::uint32_t>((area.bottom - area.top + band - 1) / band);
    _pool->run(bands, [&](std::uint32_t index) {
        const std::int32_t first = area.top + static_cast<std::int32_t>(index) * band;
        const std::int32_t end = std::min(first + band, area.bottom);
        for (std::int32_t y = first; y < end; ++y) {
            std::uint32_t* row = view.cells + static_cast<std::size_t>(y) * view.width;
            std::fill(row + area.left, row + area.right, cell);
        }
    });
}

void device::draw(std::uint32_t kind, std::uint32_t firstVertex, std::uint32_t primitiveCount) {
    if (_effect == nullptr) {
        throw std::logic_error("ink CPU engine: draw outside an effect's begin and end");
    }
    // Tested before the zero count, so an unsupported kind throws even when there is nothing to
    // draw.
    if (kind != codes::primitive::triangleStrip) {
        throw std::invalid_argument("ink CPU engine: primitive kind " + std::to_string(kind) +
                                    " (only 4, triangle strip, is supported)");
    }
    if (primitiveCount == 0) {
        return;
    }
    if (_buffer == nullptr || _declaration == nullptr) {
        throw std::logic_error("ink CPU engine: draw without a vertex buffer and declaration");
    }
    if (_buffer->locked()) {
        throw std::logic_error("ink CPU engine: draw from a locked vertex buffer");
    }
    // The range check below divides by the stride.
    if (_bufferStride == 0) {
        throw std::invalid_argument("ink CPU engine: draw with a vertex stride of 0");
    }
    // The strip's last vertex must lie inside the buffer; divide rather than multiply so that
    // nothing wraps.
    const std::uint64_t vertices = std::uint64_t{primitiveCount} + 2u;
    const std::uint64_t last = std::uint64_t{firstVertex} + vertices - 1u;
    const std::uint64_t room = _buffer->byteSize();
    const std::uint64_t needed = std::uint64_t{_bufferOffset} + _declaration->vertexExtent();
    // needed is where the vertex at index 0 ends. It is compared first because room - needed would
    // wrap if it were larger. With 64 bytes, offset 0, and extent and stride 16, the highest index
    // is (64 - 16) / 16 = 3, which allows a strip of two triangles.
    if (needed > room || last > (room - needed) / _bufferStride) {
        throw std::out_of_range("ink CPU engine: draw of vertices " + std::to_string(firstVertex) +
                                " to " + std::to_string(last) + " beyond the bound vertex buffer");
    }
    if (_target == nullptr) {
        throw std::logic_error("ink CPU engine: draw without a colour target bound");
    }
    const pixel_rect clip = drawingArea();
    if (clip.empty()) {
        return;
    }

    // The values are copied out now, so a later change to the effect's constants does not alter
    // this queued draw.
    const auto* constants = _effect->constants().data();
    vertex_mapping mapping;
    mapping.sx = readFloat(constants + 0);
    mapping.sy = readFloat(constants + 4);
    mapping.left = static_cast<float>(toPixel(_viewport.left));
    mapping.top = static_cast<float>(toPixel(_viewport.top));
    // Uses the same rounded edges as drawingArea but without clipping to the target, so a viewport
    // reaching past the target keeps its scale.
    mapping.width =
        static_cast<float>(toPixel(double{_viewport.left} + _viewport.width)) - mapping.left;
    mapping.height =
        static_cast<float>(toPixel(double{_viewport.top} + _viewport.height)) - mapping.top;
    draw_shading shading;
    shading.kind = _effect->pixelProgram();
    shading.idPlusOne = readFloat(constants + 8);
    shading.edgeFactor = readFloat(constants + 12);
    for (int c = 0; c < 4; ++c) {
        shading.colorA[c] = readFloat(constants + 16 + 4 * c);
        shading.colorB[c] = readFloat(constants + 32 + 4 * c);
    }
    shading.blend = _effect->currentBlend();
    shading.blendFactor = _effect->blendFactor();

    if (!_queue.empty() && _queue.target() != _target) {
        flush();
    }
    // Long strips go in pieces that overlap by two vertices, so that the queue stays bounded.
    const std::uint8_t* bytes = _buffer->data() + _bufferOffset;
    const std::uint32_t position = _declaration->positionOffset();
    const std::uint32_t pressure = _declaration->pressureOffset();
    const std::uint32_t edge = _declaration->edgeOffset();
    // The library's layout is the queue's: one copy for the whole strip.
    const bool packed = position == 0 && pressure == 8 && edge == 12 && _bufferStride == 16;
    // The memcpy below needs screen_vertex to be exactly four floats without padding, in the order
    // position x, position y, pressure, edge.
    static_assert(sizeof(screen_vertex) == 16);
    std::uint64_t start = firstVertex;
    std::uint64_t remaining = vertices;
    while (remaining >= 3) {
        // A piece needs room for at least one triangle, so a queue with fewer than three free
        // places is drawn first.
        if (_queue.vertices() + 3 > draw_queue::vertexLimit) {
            flush();
        }
        const std::uint64_t room = draw_queue::vertexLimit - _queue.vertices();
        const auto count = static_cast<std::uint32_t>(std::min(remaining, room));
        screen_vertex* out = _queue.append(_target, count, mapping, shading, clip);
        if (packed) {
            std::memcpy(out, bytes + start * _bufferStride, std::size_t{count} * 16u);
        } else {
            for (std::uint32_t i = 0; i < count; ++i) {
                const std::uint8_t* vertex = bytes + (start + i) * _bufferStride;
                out[i] = {readFloat(vertex + position), readFloat(vertex + position + 4),
                          readFloat(vertex + pressure), readFloat(vertex + edge)};
            }
        }
        if (count == remaining) {
            break;
        }
        // Steps back two vertices because the next triangle shares them. Ten vertices with room
        // for six go as 0 to 5 and then 4 to 9: four triangles each, the eight of the whole strip.
        // Since count is at least 3, each round advances.
        start += count - 2u;
        remaining -= count - 2u;
    }
}

}  // namespace zarn::graphics::cpu
