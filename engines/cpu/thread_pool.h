#pragma once

// Worker threads that run one task over an index range. Which thread runs which index is left to
// chance; callers make every index's work independent of the others, so results do not depend on
// it.

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zarn::graphics::cpu {

class thread_pool {
public:
    // `threads` counts the calling thread: 1 starts no worker.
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

    std::vector<std::thread> _workers;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _finished;
    std::uint64_t _generation = 0;
    bool _stopping = false;
    std::uint32_t _busy = 0;

    // The current run, read by the workers under the mutex.
    const std::function<void(std::uint32_t)>* _task = nullptr;
    std::uint32_t _count = 0;
    std::uint32_t _next = 0;
    std::exception_ptr _failure;
};

}  // namespace zarn::graphics::cpu
