#include "tools/inkr/output_file.h"

#include <fcntl.h>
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
#include <random>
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

bool isStandardOutput(const fs::path& path) {
    struct stat file {};
    struct stat out {};
    return ::stat(path.c_str(), &file) == 0 && ::fstat(STDOUT_FILENO, &out) == 0 &&
           file.st_dev == out.st_dev && file.st_ino == out.st_ino;
}

// A short name, so that an output name of up to the folder's limit still leaves room for it.
fs::path temporaryName(const fs::path& folder) {
    std::random_device random;
    char name[32];
    std::snprintf(name, sizeof name, ".inkr-%08x.tmp", static_cast<unsigned>(random()));
    return folder / name;
}

}  // namespace

output_file::output_file(fs::path path) : _path(std::move(path)) {
    if (_path == "-") {
        _file = stdout;
        return;
    }
    std::error_code error;
    const fs::file_status link = fs::symlink_status(_path, error);
    const fs::file_status status = fs::status(_path, error);
    if (fs::is_directory(status)) {
        throw usage_error(_path.string() + ": is a folder, not a file");
    }
    if (fs::is_symlink(link) && !fs::exists(status)) {
        throw usage_error(_path.string() + ": is a symbolic link to nothing");
    }
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        if (isStandardOutput(_path)) {
            _file = stdout;
            return;
        }
        throw usage_error(_path.string() + ": is not a regular file");
    }
    // A link is written through: its target is replaced, the link stays.
    _target = _path;
    if (fs::is_symlink(link)) {
        std::error_code resolveError;
        _target = fs::canonical(_path, resolveError);
        if (resolveError) {
            throw usage_error(_path.string() +
                              ": cannot resolve the link: " + resolveError.message());
        }
    }
    installHandlers();
    fs::path folder = _target.parent_path();
    for (int attempt = 0; attempt < 16 && _file == nullptr; ++attempt) {
        _temporary = temporaryName(folder);
        const int fd = ::open(_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        const int openError = errno;
        if (fd >= 0) {
            // Entered only once it is ours, so that a signal never removes another's file.
            _slot = takeSlot(_temporary);
            _file = ::fdopen(fd, "wb");
            if (_file == nullptr) {
                ::close(fd);
                discardTemporary();
                throw usage_error(_path.string() + ": cannot create the file: " + reason(errno));
            }
            break;
        }
        if (openError != EEXIST) {
            _temporary.clear();
            throw usage_error(_path.string() + ": cannot create the file: " + reason(openError));
        }
    }
    if (_file == nullptr) {
        _temporary.clear();
        throw usage_error(_path.string() + ": cannot create the file: no free temporary name");
    }
}

void output_file::discardTemporary() {
    if (!_temporary.empty()) {
        std::error_code ignored;
        fs::remove(_temporary, ignored);
    }
    releaseSlot(_slot);
    _slot = -1;
}

output_file::~output_file() {
    if (_file != nullptr && _file != stdout) {
        std::fclose(_file);
        discardTemporary();
    }
}

void output_file::write(std::string_view text) {
    if (!_failed && std::fwrite(text.data(), 1, text.size(), _file) != text.size()) {
        _failed = true;
    }
}

void output_file::commit() {
    if (_file == stdout) {
        _file = nullptr;
        if (_failed || std::fflush(stdout) != 0) {
            throw usage_error(_path.string() +
                              ": cannot write to standard output: " + reason(errno));
        }
        return;
    }
    const int error = _failed ? errno : 0;
    const bool closed = std::fclose(_file) == 0;
    const int closeError = errno;
    _file = nullptr;
    if (_failed || !closed) {
        discardTemporary();
        throw usage_error(_path.string() +
                          ": cannot write the file: " + reason(_failed ? error : closeError));
    }
    std::error_code renameError;
    fs::rename(_temporary, _target, renameError);
    if (renameError) {
        discardTemporary();
        throw usage_error(_path.string() + ": cannot write the file: " + renameError.message());
    }
    releaseSlot(_slot);
    _slot = -1;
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
