#pragma once

// A draw queue drawn on a thread of its own while the engine's caller fills the next one: the
// caller's share of a draw (the vertex stage's copies, one strip at a time) and the queue's passes
// over the tiles overlap instead of taking turns. One pass at a time, in the order they are
// started, so each tile takes its triangles in the order they were queued, as before.

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

#include "engines/cpu/draw_queue.h"
#include "engines/cpu/thread_pool.h"

namespace zarn::graphics::cpu {

class background_pass {
public:
    background_pass() = default;
    // Waits for the pass under way (what it throws is dropped) and stops the thread.
    ~background_pass();
    background_pass(const background_pass&) = delete;
    background_pass& operator=(const background_pass&) = delete;

    // Draws `queue` with `pool` (draw_queue::drawAll) on the background thread, started at the
    // first pass. The pass before must have been waited for; `queue` and `pool` must live, and
    // be left alone, until wait() returns. Throws std::system_error when the thread cannot be
    // started (nothing is drawn then).
    void start(draw_queue& queue, thread_pool& pool);

    // Returns once the pass started last is drawn (at once when there is none), and rethrows
    // what it threw.
    void wait();

private:
    void work();

    std::mutex _lock;
    std::condition_variable _changed;
    draw_queue* _queue = nullptr;  // the pass to draw or being drawn
    thread_pool* _pool = nullptr;
    bool _stopping = false;
    std::exception_ptr _failure;
    std::unique_ptr<worker_thread> _thread;  // last: stopped before the rest goes
};

}  // namespace zarn::graphics::cpu
