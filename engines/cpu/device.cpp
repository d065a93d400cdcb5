/*
 * Turns strip draws and clears into work on the bound target. A strip's vertices are copied into
 * the queue being filled, together with a snapshot of the effect's constants, and its pixels are
 * drawn later, when the queue fills up or something flushes it. With enough threads a full queue
 * is swapped with a second one and drawn in the background. Both share one pool, so whatever draws
 * or replaces the pool waits for the background pass first, which also keeps the pixels in draw
 * order.
 */
#include "engines/cpu/device.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

#include "engines/common/effect_core.h"
#include "engines/common/vertex_declaration.h"
#include "engines/cpu/cpu_engine.h"
#include "engines/cpu/surface.h"
#include "engines/cpu/vertex_buffer.h"
#include "graphics/engine_codes.h"

namespace zarn::graphics::cpu {

namespace {

// Zero asks for the hardware count, which the standard library may report as 0 when unknown; one
// thread is used then. Either way the result lies in 1 to 256.
std::uint32_t resolvedThreads(std::uint32_t threads) {
    if (threads != 0) {
        return std::min<std::uint32_t>(threads, 256);
    }
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware == 0 ? 1u : std::min(hardware, 256u);
}

// Copied bytewise because a declaration may put a float at an offset that is not aligned for one.
float readFloat(const std::uint8_t* bytes) {
    float value = 0.0f;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// The engine's programs are C++; this names the vertex program's inputs for declarations.
constexpr std::string_view vertexCode =
    "ink CPU engine vertex program: position (usage 0, two floats), pressure (usage 5 index 0, "
    "one float), edge (usage 5 index 1, one float); clip = (x * sx - 1, 1 - y * sy)";

}  // namespace

device::device(std::uint32_t threads) : device_of("ink CPU engine") {
    makePool(threads);
}

// With 8 threads the pool gets 7 and the background thread is the eighth; with 3 the pool gets all
// 3 and no background pass is started. The old pool is destroyed here, so nothing may still be
// drawing with it.
void device::makePool(std::uint32_t threads) {
    const std::uint32_t resolved = resolvedThreads(threads);
    _pool = std::make_unique<thread_pool>(resolved >= minThreadsAhead ? resolved - 1 : resolved);
    _threads = resolved;
}

std::string_view device::vertexProgramCode() const {
    return vertexCode;
}

std::uint32_t device::maxSurfaceSide() const {
    return cpu::maxSurfaceSide;
}

void device::setThreadCount(std::uint32_t threads) {
    // The background pass holds a reference to the current pool, so it has to end before makePool
    // replaces it.
    flush();
    makePool(threads);
}

void device::beforeTargetChange(const common::surface_core* next) {
    // Compared with the queue's target, not the bound one: binding the same surface again lets the
    // queue go on growing.
    if (next != _queue.target().get()) {
        flush();
    }
}

pixel_rect device::clippedArea() const {
    // The drawing area may reach past the target; the intersection keeps later row and column
    // indices inside its cells. A target must be bound.
    return intersect(drawingArea(), {0, 0, static_cast<std::int32_t>(boundTarget()->width()),
                                     static_cast<std::int32_t>(boundTarget()->height())});
}

void device::flush() {
    // The background pass holds earlier draws than the queue, so it must land first.
    _background.wait();
    _queue.drawAll(*_pool);
}

void device::flushFor(const surface* target) {
    _background.wait();  // it may draw into `target`
    if (!_queue.empty() && _queue.target().get() == target) {
        _queue.drawAll(*_pool);
    }
}

void device::drawFullQueue() {
    if (_threads < minThreadsAhead) {
        flush();
        return;
    }
    // Until the previous pass ends, the background thread still reads _ahead, so swapping earlier
    // would pull it away in mid-draw.
    _background.wait();
    std::swap(_queue, _ahead);  // the emptied queue, its memory warm, takes the next draws
    try {
        _background.start(_ahead, *_pool);
    } catch (const std::system_error&) {
        _ahead.drawAll(*_pool);  // no background thread: drawn here
    }
}

void device::clearTarget(std::uint32_t flags, std::uint32_t color, float, std::uint32_t) {
    auto& bound = static_cast<surface&>(*boundTarget());
    // Draws queued before the clear must reach the target first, or they would later appear on top
    // of it.
    flushFor(&bound);
    const pixel_rect area = clippedArea();
    if ((flags & codes::clear::color) == 0 || area.empty()) {
        return;  // depth and stencil: the engine's targets have neither
    }
    target_view view = bound.view();
    std::uint32_t cell = 0;
    if (view.rgba8) {
        // The colour comes packed with alpha in the top byte, then red, green and blue: 0x80FF4020
        // is stored as the bytes FF 40 20 80.
        const std::uint8_t bytes[4] = {
            static_cast<std::uint8_t>(color >> 16), static_cast<std::uint8_t>(color >> 8),
            static_cast<std::uint8_t>(color), static_cast<std::uint8_t>(color >> 24)};
        std::memcpy(&cell, bytes, sizeof cell);
    } else {
        // A single-channel target keeps only red, scaled to [0, 1]; its float bits go into the
        // same 32-bit cell, so one fill serves both formats.
        const float red = static_cast<float>((color >> 16) & 0xffu) / 255.0f;
        std::memcpy(&cell, &red, sizeof cell);
    }
    // In bands of rows, in parallel: a large target is megabytes of memory to fill.
    constexpr std::int32_t band = 64;
    // Rounded up so the last band may be short: rows 10 to 200 give (190 + 63) / 64 = 3 bands,
    // starting at 10, 74 and 138. Bands share no row, so threads never write the same cell.
    const auto bands = static_cast<std::uint32_t>((area.bottom - area.top + band - 1) / band);
    inParallel(bands, [&](std::uint32_t index) {
        const std::int32_t first = area.top + static_cast<std::int32_t>(index) * band;
        const std::int32_t end = std::min(first + band, area.bottom);
        for (std::int32_t y = first; y < end; ++y) {
            std::uint32_t* row = view.cells + static_cast<std::size_t>(y) * view.width;
            std::fill(row + area.left, row + area.right, cell);
        }
    });
}

void device::drawStrip(std::uint32_t firstVertex, std::uint32_t vertexCount) {
    const pixel_rect clip = clippedArea();
    if (clip.empty()) {
        return;
    }
    namespace block = common::constant_block;
    const common::effect_core& current = begunEffect();
    // The mapping uses the unclipped area, so that a drawing area reaching past the target cuts
    // the picture off instead of rescaling it.
    const common::pixel_box area = drawingArea();
    vertex_mapping mapping;
    mapping.sx = current.constant(block::shaderVector);
    mapping.sy = current.constant(block::shaderVector + 4);
    mapping.left = static_cast<float>(area.left);
    mapping.top = static_cast<float>(area.top);
    mapping.width = static_cast<float>(area.right) - mapping.left;
    mapping.height = static_cast<float>(area.bottom) - mapping.top;
    draw_shading shading;
    shading.kind = current.pixelProgram();
    shading.idPlusOne = current.constant(block::idPlusOne);
    shading.edgeFactor = current.constant(block::edgeFactor);
    for (std::size_t c = 0; c < 4; ++c) {
        shading.colorA[c] = current.constant(block::colorA + 4 * c);
        shading.colorB[c] = current.constant(block::colorB + 4 * c);
    }
    shading.blend = current.blend();
    shading.blendFactor = current.blendFactor();

    const auto bound = std::static_pointer_cast<surface>(boundTarget());
    // draw_queue::append throws when a non-empty queue is given a second target.
    if (!_queue.empty() && _queue.target() != bound) {
        flush();
    }
    // Long strips go in pieces that overlap by two vertices, so that the queue stays bounded.
    const std::uint32_t stride = vertexStride();
    const std::uint8_t* bytes =
        static_cast<const vertex_buffer&>(*boundBuffer()).data() + vertexOffset();
    const auto& offsets = boundDeclaration().offsets();
    const std::uint32_t position = offsets[common::positionInput];
    const std::uint32_t pressure = offsets[common::pressureInput];
    const std::uint32_t edge = offsets[common::edgeInput];
    // The library's layout is the queue's: one copy for the whole strip.
    const bool packed = position == 0 && pressure == 8 && edge == 12 && stride == 16;
    static_assert(sizeof(screen_vertex) == 16);
    // 64 bits wide, so that the byte offset start * stride cannot wrap at 32 bits.
    std::uint64_t start = firstVertex;
    std::uint64_t remaining = vertexCount;
    const std::size_t limit = draw_queue::vertexLimitFor(bound->width(), bound->height());
    while (remaining >= 3) {
        // A piece needs room for at least one triangle. That also keeps count at 3 or more, so the
        // count - 2 triangles that append records cannot underflow.
        if (_queue.vertices() + 3 > limit) {
            drawFullQueue();
        }
        const std::uint64_t room = limit - _queue.vertices();
        const auto count = static_cast<std::uint32_t>(std::min(remaining, room));
        screen_vertex* out = _queue.append(bound, count, mapping, shading, clip);
        if (packed) {
            std::memcpy(out, bytes + start * stride, std::size_t{count} * 16u);
        } else {
            for (std::uint32_t i = 0; i < count; ++i) {
                const std::uint8_t* vertex = bytes + (start + i) * stride;
                out[i] = {readFloat(vertex + position), readFloat(vertex + position + 4),
                          readFloat(vertex + pressure), readFloat(vertex + edge)};
            }
        }
        // Must follow the copy, since it transforms the vertices in place, and must run for every
        // piece, since it handles only the newest draw. With fewer threads drawAll transforms
        // them.
        if (_threads >= minThreadsAhead) {
            _queue.transformLast();  // here, while a pass may be drawn in the background
        }
        if (count == remaining) {
            break;
        }
        // The next piece repeats the last two vertices, so no triangle is lost or doubled: 10
        // vertices with room for 6 go as 0 to 5 and 4 to 9, 4 + 4 = 8 triangles.
        start += count - 2u;
        remaining -= count - 2u;
    }
}

}  // namespace zarn::graphics::cpu
