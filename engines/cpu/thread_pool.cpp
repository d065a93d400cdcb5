/*
 * Spreads a run's indices over the calling thread and sleeping workers. run publishes the task and
 * raises the generation under the mutex, then drains indices alongside the workers that wake. It
 * returns once the indices are used up and no worker is busy. One set of run fields serves the
 * whole pool, so runs must not overlap or nest.
 */
#include "engines/cpu/thread_pool.h"

namespace zarn::graphics::cpu {

thread_pool::thread_pool(std::uint32_t threads) {
    const std::uint32_t workers = threads > 1 ? threads - 1 : 0;
    _workers.reserve(workers);
    // If starting a thread fails, those already started must be joined here: destroying a joinable
    // std::thread terminates the process, and the destructor does not run for a half-built pool.
    try {
        for (std::uint32_t i = 0; i < workers; ++i) {
            _workers.emplace_back([this] { work(); });
        }
    } catch (...) {
        {
            const std::lock_guard<std::mutex> lock(_mutex);
            _stopping = true;
        }
        _wake.notify_all();
        for (std::thread& worker : _workers) {
            worker.join();
        }
        throw;
    }
}

thread_pool::~thread_pool() {
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    for (std::thread& worker : _workers) {
        worker.join();
    }
}

void thread_pool::drain() {
    // Indices are handed out one at a time under the lock: tasks are whole tiles or chunks of
    // thousands of triangles, so the lock is taken rarely compared with the work.
    std::unique_lock<std::mutex> lock(_mutex);
    while (_next < _count) {
        const std::uint32_t index = _next++;
        const auto* task = _task;
        lock.unlock();
        try {
            (*task)(index);
        } catch (...) {
            lock.lock();
            if (!_failure) {
                _failure = std::current_exception();
            }
            // Ends the handing out for every thread; continue then rechecks the loop condition
            // with the lock held.
            _next = _count;
            continue;
        }
        lock.lock();
    }
}

void thread_pool::work() {
    std::uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(_mutex);
    for (;;) {
        // Comparing generations lets a worker that was not yet waiting when notified still see the
        // new run.
        _wake.wait(lock, [&] { return _stopping || _generation != seen; });
        if (_stopping) {
            return;
        }
        seen = _generation;
        // Counted before the lock is released, so run cannot return while this worker may still
        // use the task.
        ++_busy;
        lock.unlock();
        drain();
        lock.lock();
        if (--_busy == 0) {
            _finished.notify_all();
        }
    }
}

void thread_pool::run(std::uint32_t count, const std::function<void(std::uint32_t)>& task) {
    if (count == 0) {
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        _task = &task;
        _count = count;
        _next = 0;
        _failure = nullptr;
        ++_generation;
    }
    if (count > 1) {
        _wake.notify_all();
    }
    drain();
    std::unique_lock<std::mutex> lock(_mutex);
    // Workers that woke late find nothing left; wait only for those still inside a task.
    _finished.wait(lock, [&] { return _busy == 0; });
    _task = nullptr;
    // With a zero count, a worker waking after this point leaves drain without touching the
    // cleared task pointer.
    _count = 0;
    std::exception_ptr failure = _failure;
    _failure = nullptr;
    lock.unlock();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace zarn::graphics::cpu
