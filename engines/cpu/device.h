#pragma once

// The state every object of one engine shares: what the engine's setters have bound, the queue
// of draws waiting for their pixels and the threads that draw them.

#include <cstdint>
#include <memory>

#include "engines/cpu/draw_queue.h"
#include "engines/cpu/thread_pool.h"
#include "graphics/records.h"

namespace zarn::graphics::cpu {

class effect;
class surface;
class vertex_buffer;
class vertex_declaration;

class device {
public:
    // `threads` 0: one per hardware thread.
    explicit device(std::uint32_t threads);
    ~device();
    device(const device&) = delete;
    device& operator=(const device&) = delete;

    // Drops what the engine's setters bound (they hold the device in turn), after drawing what
    // is queued.
    void releaseBindings();

    void setThreadCount(std::uint32_t threads);
    std::uint32_t threadCount() const { return _pool->size(); }

    // Binds the colour target, or none; the drawing area becomes the whole target.
    void setTarget(std::shared_ptr<surface> target);
    void setViewport(const viewport& area);
    void setVertexBuffer(std::shared_ptr<vertex_buffer> buffer, std::uint32_t offset,
                         std::uint32_t stride);
    void setDeclaration(std::shared_ptr<vertex_declaration> declaration);

    void begin(effect* current);
    void end(effect* current);
    effect* currentEffect() const { return _effect; }

    void clear(std::uint32_t flags, std::uint32_t color);
    void draw(std::uint32_t kind, std::uint32_t firstVertex, std::uint32_t primitiveCount);

    // Draws what is queued (for `target` only: when it is the queue's target).
    void flush();
    void flushFor(const surface* target);

private:
    // The drawing area in whole pixels, inside the bound target; empty without a target.
    pixel_rect drawingArea() const;

    std::unique_ptr<thread_pool> _pool;
    draw_queue _queue;

    std::shared_ptr<surface> _target;
    viewport _viewport;
    std::shared_ptr<vertex_buffer> _buffer;
    std::uint32_t _bufferOffset = 0;
    std::uint32_t _bufferStride = 0;
    std::shared_ptr<vertex_declaration> _declaration;
    effect* _effect = nullptr;
};

}  // namespace zarn::graphics::cpu
