#include "tools/inkr/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstring>
#include <mutex>
#include <system_error>

#include "tools/inkr/inkr_errors.h"

namespace zarn::ink::inkr {

namespace fs = std::filesystem;

namespace {

std::string reason(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// The temporaries being written, for the signal handler to remove. Fixed storage: the handler
// may only read memory and call unlink. Several files can be written at once (render's threads).
struct temporary_slot {
    std::atomic<bool> taken{false};
    std::atomic<bool> ready{false};
    char path[4096];
};
std::array<temporary_slot, 64> slots;

extern "C" void removeTemporariesAndDie(int signal) {
    for (temporary_slot& slot : slots) {
        if (slot.ready.load(std::memory_order_acquire)) {
            ::unlink(slot.path);
        }
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Installs the handler once for the signals that can end a write and that the process may catch;
// a signal the process was started ignoring (SIGHUP under nohup) stays ignored.
void installHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGXFSZ}) {
            struct sigaction previous {};
            if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) {
                continue;
            }
            struct sigaction action {};
            action.sa_handler = removeTemporariesAndDie;
            sigemptyset(&action.sa_mask);
            sigaction(signal, &action, nullptr);
        }
    });
}

int takeSlot(const fs::path& temporary) {
    const std::string text = temporary.string();
    if (text.size() >= sizeof(temporary_slot::path)) {
        return -1;
    }
    for (std::size_t i = 0; i < slots.size(); ++i) {
        bool expected = false;
        if (slots[i].taken.compare_exchange_strong(expected, true)) {
            std::memcpy(slots[i].path, text.c_str(), text.size() + 1);
            slots[i].ready.store(true, std::memory_order_release);
            return static_cast<int>(i);
        }
    }
    return -1;  // more at once than the table holds: that one is not removed on a signal
}

void releaseSlot(int slot) {
    if (slot >= 0) {
        slots[static_cast<std::size_t>(slot)].ready.store(false, std::memory_order_release);
        slots[static_cast<std::size_t>(slot)].taken.store(false);
    }
}

}  // namespace

bool isStandardOutput(const fs::path& path) {
    struct stat file {};
    struct stat out {};
    return ::stat(path.c_str(), &file) == 0 && ::fstat(STDOUT_FILENO, &out) == 0 &&
           file.st_dev == out.st_dev && file.st_ino == out.st_ino;
}

output_file::output_file(fs::path path) : _path(std::move(path)) {
    if (_path == "-") {
        _toStandardOutput = true;
        return;
    }
    std::error_code error;
    const fs::file_status status = fs::status(_path, error);
    if (fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status) &&
        isStandardOutput(_path)) {
        _toStandardOutput = true;
        return;
    }
    installHandlers();
    try {
        _file.emplace(_path);
    } catch (const host::write_error& fault) {
        throw usage_error(fault.what());
    }
    // Entered only once it is ours, so that a signal never removes another's file.
    _slot = takeSlot(_file->temporary());
}

output_file::~output_file() {
    _file.reset();  // removes an uncommitted temporary
    releaseSlot(_slot);
}

void output_file::write(std::string_view text) {
    if (_file) {
        _file->write(text);
        return;
    }
    if (!_failed && std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
        _failed = true;
    }
}

void output_file::commit() {
    if (_toStandardOutput) {
        if (_failed || std::fflush(stdout) != 0) {
            throw usage_error(_path.string() +
                              ": cannot write to standard output: " + reason(errno));
        }
        return;
    }
    try {
        _file->commit();
    } catch (const host::write_error& fault) {
        _file.reset();
        releaseSlot(_slot);
        _slot = -1;
        throw usage_error(fault.what());
    }
    releaseSlot(_slot);
    _slot = -1;
}

namespace {

// The file's identity, following links; false when it cannot be looked at (it does not exist).
bool identityOf(const fs::path& path, struct stat& identity) {
    if (path == "-") {
        return ::fstat(STDOUT_FILENO, &identity) == 0 && S_ISREG(identity.st_mode);
    }
    return ::stat(path.c_str(), &identity) == 0;
}

}  // namespace

void refuseOutputOverInputs(const fs::path& output, const std::vector<fs::path>& inputs) {
    struct stat written {};
    if (!identityOf(output, written)) {
        return;
    }
    for (const fs::path& input : inputs) {
        struct stat read {};
        if (input != "-" && ::stat(input.c_str(), &read) == 0 && read.st_dev == written.st_dev &&
            read.st_ino == written.st_ino) {
            const std::string name = output == "-" ? "standard output" : output.string();
            throw usage_error(name + ": is the input " + input.string() +
                              "; writing there would replace it, so nothing is written");
        }
    }
}

void appendFloat(std::string& text, float value) {
    if (!std::isfinite(value)) {
        text += "null";
        return;
    }
    if (value == 0.0f && std::signbit(value)) {
        // "-0" reads back as the integer 0, which has no sign.
        text += "-0.0";
        return;
    }
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    text.append(buffer, result.ptr);
}

}  // namespace zarn::ink::inkr
