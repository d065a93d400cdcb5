#pragma once

// SIGTERM, SIGHUP and SIGINT, taken by a thread of their own and handed to a callback there (the
// pad pushes an event to its loop, which autosaves and ends). Make it before any other thread
// starts, SDL's included: the signals are blocked in the making thread, and every thread started
// after inherits that, so that only this one takes them.

#include <pthread.h>
#include <atomic>
#include <functional>
#include <thread>

namespace zarn::ink::inkpad {

class termination_signals {
public:
    explicit termination_signals(std::function<void(int)> onSignal);
    ~termination_signals();
    termination_signals(const termination_signals&) = delete;
    termination_signals& operator=(const termination_signals&) = delete;

private:
    std::function<void(int)> _onSignal;
    std::atomic<bool> _stopping{false};
    std::thread _thread;
};

}  // namespace zarn::ink::inkpad
