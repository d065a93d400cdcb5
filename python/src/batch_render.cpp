/*
 * Spreads drawings over worker threads that share one atomic counter, while the calling thread
 * waits and polls the caller's callback. Each worker leases one context for its whole run and
 * takes the next index until none is left or stop is set. The first-failure record and the count
 * of running workers are guarded by one mutex. The worker lambda holds this call's locals by
 * reference, so every thread is joined on each way out.
 */
#include "python/src/batch_render.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "host/available_cores.h"

namespace zarn::ink::python {

namespace {

// How often the waiting thread asks whether to go on: short enough that Ctrl-C stops a batch
// at once, long enough to cost nothing.
constexpr auto pollInterval = std::chrono::milliseconds(20);

// Idle contexts, last in, first out. None is freed here, so the pool grows to the largest number
// leased at the same time.
class context_pool {
public:
    std::unique_ptr<drawing_context> take() {
        {
            std::lock_guard<std::mutex> hold(_lock);
            if (!_idle.empty()) {
                auto context = std::move(_idle.back());
                _idle.pop_back();
                return context;
            }
        }
        // Made after the lock is released, so a slow construction does not hold up other threads.
        return std::make_unique<drawing_context>();
    }

    void give(std::unique_ptr<drawing_context> context) {
        std::lock_guard<std::mutex> hold(_lock);
        _idle.push_back(std::move(context));
    }

private:
    std::mutex _lock;
    std::vector<std::unique_ptr<drawing_context>> _idle;
};

// Never destroyed: contexts may still be given back by threads that outlive static destruction,
// and their engines' threads are the process's to end at exit.
context_pool& pool() {
    static auto* contexts = new context_pool;
    return *contexts;
}

}  // namespace

context_lease::context_lease() : _context(pool().take()) {}

context_lease::~context_lease() {
    pool().give(std::move(_context));
}

unsigned availableThreads() {
    return host::availableCores();
}

batch_result renderBatch(std::span<const host::ink_document* const> documents,
                         const render_request& request, unsigned threads, std::uint8_t* destination,
                         const std::function<bool()>& keepGoing) {
    batch_result result;
    const std::size_t bytes = imageBytes(request);
    const std::size_t count = documents.size();
    unsigned workers = threads == 0 ? availableThreads() : threads;
    // 16 threads for 3 documents become 3 workers. With no documents there are none: the wait is
    // skipped and keepGoing is still asked once at the end.
    workers = static_cast<unsigned>(std::min<std::size_t>(workers, count));

    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::condition_variable finished;
    unsigned running = workers;

    auto work = [&] {
        try {
            context_lease context;
            for (std::size_t i = next++; i < count && !stop; i = next++) {
                try {
                    context->render(*documents[i], request, destination + i * bytes);
                } catch (...) {
                    std::lock_guard<std::mutex> hold(lock);
                    // Several drawings can fail before the workers see stop, in any order; the
                    // lowest index wins.
                    if (!result.failure || i < result.failure->index) {
                        result.failure = batch_failure{i, std::current_exception()};
                    }
                    stop = true;
                }
            }
        } catch (...) {  // no context could be made: the drawing it would have taken fails
            std::lock_guard<std::mutex> hold(lock);
            // The counter runs past the end as workers finish, so it is clamped: with 8 drawings
            // and next at 9, the index is 7. A worker exists only when count is at least 1, so
            // count - 1 cannot wrap.
            const std::size_t index = std::min(next.load(), count - 1);
            if (!result.failure || index < result.failure->index) {
                result.failure = batch_failure{index, std::current_exception()};
            }
            stop = true;
        }
        std::lock_guard<std::mutex> hold(lock);
        // Counted down under the lock the waiter holds when it tests running, so the last
        // notification cannot be missed. The lease has ended by now.
        if (--running == 0) {
            finished.notify_all();
        }
    };

    std::vector<std::thread> pool;
    pool.reserve(workers);
    try {
        for (unsigned w = 0; w < workers; ++w) {
            pool.emplace_back(work);
        }
    } catch (...) {
        stop = true;
        std::unique_lock<std::mutex> hold(lock);
        running -= workers - static_cast<unsigned>(pool.size());
        hold.unlock();
        // Destroying a joinable std::thread terminates the process, so those already started are
        // joined before the exception leaves.
        for (std::thread& thread : pool) {
            thread.join();
        }
        throw;
    }

    std::exception_ptr pollFault;
    {
        std::unique_lock<std::mutex> hold(lock);
        while (running > 0) {
            if (finished.wait_for(hold, pollInterval, [&] { return running == 0; })) {
                break;
            }
            // Once stopping, the loop only waits for running to reach 0 and does not ask keepGoing
            // again.
            if (stop || pollFault) {
                continue;
            }
            // The callback runs unlocked, so that workers can record failures and count down
            // meanwhile.
            hold.unlock();
            bool goOn = true;
            try {
                goOn = keepGoing();
            } catch (...) {
                pollFault = std::current_exception();
                goOn = false;
            }
            hold.lock();
            if (!goOn) {
                result.cancelled = true;
                stop = true;
            }
        }
    }
    for (std::thread& thread : pool) {
        thread.join();
    }
    if (pollFault) {
        std::rethrow_exception(pollFault);
    }
    if (!result.cancelled && !result.failure) {
        // A signal that arrived during the last drawings still counts.
        result.cancelled = !keepGoing();
    }
    return result;
}

}  // namespace zarn::ink::python
