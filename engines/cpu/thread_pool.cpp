#include "engines/cpu/thread_pool.h"

#include <algorithm>
#include <system_error>

#if defined(__unix__) || defined(__APPLE__)
#include <limits.h>
#include <pthread.h>
#define INK_CPU_PTHREADS 1
#endif

namespace zarn::graphics::cpu {

#if defined(INK_CPU_PTHREADS)

struct worker_thread::started {
    pthread_t id{};
    std::function<void()> body;
};

namespace {

void* runWorker(void* self) {
    static_cast<std::function<void()>*>(self)->operator()();
    return nullptr;
}

}  // namespace

worker_thread::worker_thread(std::function<void()> body) : _thread(std::make_unique<started>()) {
    _thread->body = std::move(body);
    pthread_attr_t attributes;
    int error = pthread_attr_init(&attributes);
    if (error == 0) {
        error = pthread_attr_setstacksize(
            &attributes, std::max(stackBytes, static_cast<std::size_t>(PTHREAD_STACK_MIN)));
        if (error == 0) {
            error = pthread_create(&_thread->id, &attributes, runWorker, &_thread->body);
        }
        pthread_attr_destroy(&attributes);
    }
    if (error != 0) {
        throw std::system_error(error, std::generic_category(), "ink CPU engine: thread");
    }
}

worker_thread::~worker_thread() {
    pthread_join(_thread->id, nullptr);
}

#else

struct worker_thread::started {
    std::thread thread;
};

worker_thread::worker_thread(std::function<void()> body)
    : _thread(std::make_unique<started>(started{std::thread(std::move(body))})) {}

worker_thread::~worker_thread() {
    _thread->thread.join();
}

#endif

thread_pool::thread_pool(std::uint32_t threads) {
    const std::uint32_t workers = threads > 1 ? threads - 1 : 0;
    _workers.reserve(workers);
    try {
        for (std::uint32_t i = 0; i < workers; ++i) {
            _workers.push_back(std::make_unique<worker_thread>([this] { work(); }));
        }
    } catch (...) {
        {
            const std::lock_guard<std::mutex> lock(_mutex);
            _stopping = true;
        }
        _wake.notify_all();
        _workers.clear();  // joins
        throw;
    }
}

thread_pool::~thread_pool() {
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    _workers.clear();  // joins
}

void thread_pool::drain() {
    // Indices are taken without the lock: a pass over hundreds of small tiles would otherwise
    // have every thread queue on it for each one. The run's task and count stay as they are
    // while any thread is inside it (run() waits for _busy to fall to 0 before it sets them).
    for (std::uint32_t index = _next.fetch_add(1); index < _count; index = _next.fetch_add(1)) {
        try {
            (*_task)(index);
        } catch (...) {
            const std::lock_guard<std::mutex> lock(_mutex);
            if (!_failure) {
                _failure = std::current_exception();
            }
            _next = _count;  // the indices not yet taken are skipped
        }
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
        std::unique_lock<std::mutex> lock(_mutex);
        // A worker that woke for the last run after it ended is still leaving it.
        _finished.wait(lock, [&] { return _busy == 0; });
        _task = &task;
        _count = count;
        _next.store(0);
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
    std::exception_ptr failure = _failure;
    _failure = nullptr;
    lock.unlock();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace zarn::graphics::cpu
