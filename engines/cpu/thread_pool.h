#pragma once

// Worker threads that run one task over an index range. Which thread runs which index is left to
// chance; callers make every index's work independent of the others, so results do not depend on
// it.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zarn::graphics::cpu {

// A thread with a small stack where the platform lets one be chosen: the tasks keep their data on
// the heap, and a process under an address-space limit should not lose megabytes a thread to
// stacks it never uses.
class worker_thread {
public:
    // Runs `body` on a new thread; throws std::system_error when none can be started.
    explicit worker_thread(std::function<void()> body);
    ~worker_thread();  // joins
    worker_thread(const worker_thread&) = delete;
    worker_thread& operator=(const worker_thread&) = delete;

    // The stack each worker gets, where the platform lets one be chosen.
    static constexpr std::size_t stackBytes = std::size_t{256} << 10;

private:
    struct started;
    std::unique_ptr<started> _thread;
};

class thread_pool {
public:
    // `threads` counts the calling thread: 1 starts no worker, and no more than threads - 1
    // workers are ever started.
    explicit thread_pool(std::uint32_t threads);
    ~thread_pool();
    thread_pool(const thread_pool&) = delete;
    thread_pool& operator=(const thread_pool&) = delete;

    std::uint32_t size() const { return static_cast<std::uint32_t>(_workers.size()) + 1u; }

    // Calls task(i) for every i in [0, count) on the calling thread and the workers, and returns
    // when all calls have returned. The first exception a call throws is rethrown here after the
    // others have finished; indices not yet started are then skipped.
    void run(std::uint32_t count, const std::function<void(std::uint32_t)>& task);

private:
    void work();
    void drain();

    std::vector<std::unique_ptr<worker_thread>> _workers;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _finished;
    std::uint64_t _generation = 0;
    bool _stopping = false;
    std::uint32_t _busy = 0;

    // The current run: set under the mutex once every worker has left the one before (_busy),
    // and left alone until they have left this one too, so a worker reads them unlocked.
    const std::function<void(std::uint32_t)>* _task = nullptr;
    std::uint32_t _count = 0;
    std::atomic<std::uint32_t> _next{0};  // the next index to take; past _count when done
    std::exception_ptr _failure;
};

}  // namespace zarn::graphics::cpu
