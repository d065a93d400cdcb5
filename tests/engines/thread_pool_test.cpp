#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#if defined(__linux__)
#include <pthread.h>
#endif

#include "engines/cpu/thread_pool.h"

// The CPU engine's workers: as many as asked for, never one per core regardless, and on small
// stacks, so that a process under an address-space limit still starts them.

namespace zarn::graphics::cpu {
namespace {

#if defined(__linux__)
std::size_t threadsOfThisProcess() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task")) {
        ++count;
    }
    return count;
}

std::size_t stackOfThisThread() {
    pthread_attr_t attributes;
    std::size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        pthread_attr_getstacksize(&attributes, &size);
        pthread_attr_destroy(&attributes);
    }
    return size;
}

TEST(thread_pool, startsTheWorkersAskedForOnSmallStacks) {
    // ThreadSanitizer starts a thread of its own with the process's first new thread: made here,
    // before anything is counted.
    std::thread([] {}).join();
    for (const std::uint32_t threads : {1u, 2u, 5u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        const std::size_t before = threadsOfThisProcess();
        thread_pool pool(threads);
        EXPECT_EQ(threadsOfThisProcess(), before + threads - 1);

        // Tasks that wait for each other until every worker has taken one.
        std::mutex lock;
        std::set<std::size_t> workerStacks;
        std::atomic<std::uint32_t> arrived{0};
        const auto caller = std::this_thread::get_id();
        pool.run(threads, [&](std::uint32_t) {
            ++arrived;
            while (arrived.load() < threads) {
                std::this_thread::yield();
            }
            if (std::this_thread::get_id() != caller) {
                const std::lock_guard<std::mutex> hold(lock);
                workerStacks.insert(stackOfThisThread());
            }
        });
        EXPECT_EQ(arrived.load(), threads);
        for (const std::size_t stack : workerStacks) {
            EXPECT_GT(stack, 0u);
            EXPECT_LE(stack, 2 * worker_thread::stackBytes);
        }
        EXPECT_EQ(workerStacks.empty(), threads == 1);
    }
}
#endif

}  // namespace
}  // namespace zarn::graphics::cpu
