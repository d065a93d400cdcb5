#pragma once

// The state every object of one engine shares (engines/common/device_core.h: what is bound, and
// the checks), with what is the CPU engine's own: the queue of draws waiting for their pixels
// and the threads that draw them.

#include <cstdint>
#include <functional>
#include <memory>

#include "engines/common/device_core.h"
#include "engines/common/effect_core.h"
#include "engines/cpu/background_pass.h"
#include "engines/cpu/draw_queue.h"
#include "engines/cpu/thread_pool.h"

namespace zarn::graphics::cpu {

class surface;
class vertex_buffer;

class device final : public common::device_of<surface, vertex_buffer, common::effect_core> {
public:
    // `threads` 0: one per hardware thread.
    explicit device(std::uint32_t threads);

    void setThreadCount(std::uint32_t threads);
    std::uint32_t threadCount() const { return _threads; }

    // Draws what is queued (for `target` only: when it is the queue's target), after the pass
    // drawn in the background.
    void flush();
    void flushFor(const surface* target);

    // task(i) for every i in [0, count) on the engine's threads (thread_pool::run), once the
    // pass drawn in the background is done.
    void inParallel(std::uint32_t count, const std::function<void(std::uint32_t)>& task) {
        _background.wait();
        _pool->run(count, task);
    }

    // From this many threads a full queue is drawn in the background (background_pass.h) by
    // one of them and the rest of the pool while the caller fills the next one. With fewer,
    // every core is busy drawing already, and the caller draws each full queue itself.
    static constexpr std::uint32_t minThreadsAhead = 4;

    std::string_view vertexProgramCode() const override;
    std::uint32_t maxSurfaceSide() const override;

private:
    void beforeTargetChange(const common::surface_core* next) override;
    void clearTarget(std::uint32_t flags, std::uint32_t color, float depth,
                     std::uint32_t stencil) override;
    void drawStrip(std::uint32_t firstVertex, std::uint32_t vertexCount) override;
    void finish() override { flush(); }

    // The drawing area in whole pixels, inside the bound target.
    pixel_rect clippedArea() const;
    // The queue is full: drawn in the background where the threads allow, else at once.
    void drawFullQueue();
    void makePool(std::uint32_t threads);

    std::uint32_t _threads = 1;
    // With passes drawn in the background, one thread fewer: the background thread is the pool's
    // caller, so that the threads drawing and the caller filling are the threads asked for.
    std::unique_ptr<thread_pool> _pool;
    draw_queue _queue;            // being filled
    draw_queue _ahead;            // drawn in the background
    background_pass _background;  // last: done with the others before they go
};

}  // namespace zarn::graphics::cpu
