/*
 * Runs one queue at a time on a worker thread; _queue serves as the busy mark, set by start and
 * cleared by the worker, and the fields shared with the worker are guarded by _lock.
 */
#include "engines/cpu/background_pass.h"

namespace zarn::graphics::cpu {

background_pass::~background_pass() {
    if (!_thread) {
        return;
    }
    {
        std::unique_lock<std::mutex> hold(_lock);
        _changed.wait(hold, [&] { return _queue == nullptr; });
        _stopping = true;
    }
    _changed.notify_all();
    _thread.reset();  // joins
}

void background_pass::start(draw_queue& queue, thread_pool& pool) {
    // Made before _queue is set: if the thread could not start, a later wait would otherwise block
    // on a pass that nobody draws.
    if (!_thread) {
        _thread = std::make_unique<worker_thread>([this] { work(); });
    }
    {
        const std::lock_guard<std::mutex> hold(_lock);
        _queue = &queue;
        _pool = &pool;
    }
    _changed.notify_all();
}

void background_pass::wait() {
    std::unique_lock<std::mutex> hold(_lock);
    _changed.wait(hold, [&] { return _queue == nullptr; });
    if (_failure) {
        std::exception_ptr failure = std::move(_failure);
        // Cleared so the next wait does not throw the same failure again.
        _failure = nullptr;
        std::rethrow_exception(failure);
    }
}

void background_pass::work() {
    std::unique_lock<std::mutex> hold(_lock);
    for (;;) {
        _changed.wait(hold, [&] { return _stopping || _queue != nullptr; });
        if (_queue == nullptr) {
            return;  // stopping, nothing left to draw
        }
        draw_queue& queue = *_queue;
        thread_pool& pool = *_pool;
        hold.unlock();
        std::exception_ptr failure;
        try {
            queue.drawAll(pool);
        } catch (...) {
            failure = std::current_exception();
        }
        hold.lock();
        // The failure is stored under the same lock that clears _queue, so a waiter that sees the
        // pass done also sees its failure.
        _failure = failure;
        _queue = nullptr;
        _changed.notify_all();
    }
}

}  // namespace zarn::graphics::cpu
