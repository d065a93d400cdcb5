/*
 * Blocks three signals in the constructing thread and waits for them synchronously in a thread
 * that runs the callback as ordinary code, outside signal handler context.
 */
#include "tools/inkpad/termination_signals.h"

#include <csignal>

namespace zarn::ink::inkpad {

namespace {

sigset_t endingSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGINT);
    return set;
}

}  // namespace

termination_signals::termination_signals(std::function<void(int)> onSignal)
    : _onSignal(std::move(onSignal)) {
    const sigset_t set = endingSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    _thread = std::thread([this, set] {
        for (;;) {
            int signal = 0;
            if (sigwait(&set, &signal) != 0) {
                continue;
            }
            if (_stopping.load()) {
                return;
            }
            _onSignal(signal);
        }
    });
}

termination_signals::~termination_signals() {
    // The flag goes up before the wake-up signal: the thread, woken from sigwait, then returns
    // instead of passing this SIGTERM to the callback.
    _stopping.store(true);
    pthread_kill(_thread.native_handle(), SIGTERM);
    _thread.join();
}

}  // namespace zarn::ink::inkpad
