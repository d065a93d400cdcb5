#include "host/atomic_write.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <system_error>

namespace zarn::ink::host {

namespace fs = std::filesystem;

namespace {

std::string reason(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// The temporaries are named ".ink-HHHHHHHH-PID-RRRRRRRR.tmp": H the machine (a hash of its host
// name), PID the process writing, R random. At most 42 bytes, whatever the target's name.
constexpr std::string_view kPrefix = ".ink-";
constexpr std::string_view kSuffix = ".tmp";

std::uint32_t machine() {
    static const std::uint32_t id = [] {
        char name[256] = {};
        if (::gethostname(name, sizeof name - 1) != 0) {
            return 0u;
        }
        // FNV-1a: the same on every run, unlike std::hash.
        std::uint32_t h = 2166136261u;
        for (const char* c = name; *c != '\0'; ++c) {
            h = (h ^ static_cast<unsigned char>(*c)) * 16777619u;
        }
        return h;
    }();
    return id;
}

fs::path temporaryName(const fs::path& folder) {
    std::random_device random;
    char name[64];
    std::snprintf(name, sizeof name, "%.*s%08x-%ld-%08x%.*s", static_cast<int>(kPrefix.size()),
                  kPrefix.data(), static_cast<unsigned>(machine()), static_cast<long>(::getpid()),
                  static_cast<unsigned>(random()), static_cast<int>(kSuffix.size()),
                  kSuffix.data());
    return folder / name;
}

// The process that made temporary `name`, when it is one of this machine's; 0 otherwise.
long makerOf(std::string_view name) {
    if (name.size() <= kPrefix.size() + kSuffix.size() ||
        name.substr(0, kPrefix.size()) != kPrefix ||
        name.substr(name.size() - kSuffix.size()) != kSuffix) {
        return 0;
    }
    name = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    std::uint32_t host = 0;
    long pid = 0;
    const char* end = name.data() + name.size();
    auto h = std::from_chars(name.data(), end, host, 16);
    if (h.ec != std::errc() || h.ptr == end || *h.ptr != '-' || host != machine()) {
        return 0;
    }
    auto p = std::from_chars(h.ptr + 1, end, pid);
    if (p.ec != std::errc() || p.ptr == end || *p.ptr != '-' || pid <= 0) {
        return 0;
    }
    return pid;
}

// Removes the temporaries in `folder` whose writers are gone: made on this machine by a process
// that no longer exists. A folder is read at most once in kRescan, so that a long batch into one
// folder does not read it again for every file.
constexpr std::chrono::seconds kRescan{10};

void removeStaleTemporaries(const fs::path& folder) {
    static std::mutex lock;
    static std::map<std::string, std::chrono::steady_clock::time_point> scanned;
    {
        std::error_code absoluteError;
        const std::string key = fs::absolute(folder, absoluteError).lexically_normal().string();
        const auto now = std::chrono::steady_clock::now();
        const std::lock_guard<std::mutex> hold(lock);
        const auto [last, fresh] = scanned.emplace(key, now);
        if (!fresh) {
            if (now - last->second < kRescan) {
                return;
            }
            last->second = now;
        }
    }
    std::error_code error;
    fs::directory_iterator entries(folder, fs::directory_options::skip_permission_denied, error);
    if (error) {
        return;
    }
    const long self = static_cast<long>(::getpid());
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
        if (error) {
            return;
        }
        const std::string name = entries->path().filename().string();
        const long pid = makerOf(name);
        if (pid == 0 || pid == self) {
            continue;
        }
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            std::error_code ignored;
            fs::remove(entries->path(), ignored);
        }
    }
}

}  // namespace

atomic_file::atomic_file(const fs::path& path) : _path(path) {
    const std::string name = _path.string();
    std::error_code error;
    const fs::file_status link = fs::symlink_status(_path, error);
    const fs::file_status status = fs::status(_path, error);
    if (fs::is_directory(status)) {
        throw write_error(name + ": is a folder, not a file");
    }
    if (fs::is_symlink(link) && !fs::exists(status)) {
        throw write_error(name + ": is a symbolic link to nothing");
    }
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        throw write_error(name + ": is not a regular file");
    }
    // A link is written through: its target is replaced, the link stays.
    _target = _path;
    if (fs::is_symlink(link)) {
        std::error_code resolveError;
        _target = fs::canonical(_path, resolveError);
        if (resolveError) {
            throw write_error(name + ": cannot resolve the link: " + resolveError.message());
        }
    }
    fs::path folder = _target.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    removeStaleTemporaries(folder);
    // The temporary of an existing file is private until it takes that file's permissions.
    const mode_t mode = fs::exists(status) ? 0600 : 0666;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const fs::path temporary = temporaryName(folder);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            throw write_error(name + ": cannot create the file: " + reason(errno));
        }
        _temporary = temporary;
        _file = ::fdopen(fd, "wb");
        if (_file == nullptr) {
            const int fdopenError = errno;
            ::close(fd);
            discard();
            throw write_error(name + ": cannot create the file: " + reason(fdopenError));
        }
        return;
    }
    throw write_error(name + ": cannot create the file: no free temporary name");
}

atomic_file::~atomic_file() {
    if (_file != nullptr) {
        std::fclose(_file);
        _file = nullptr;
    }
    discard();
}

void atomic_file::discard() {
    if (!_temporary.empty()) {
        ::unlink(_temporary.c_str());
        _temporary.clear();
    }
}

void atomic_file::write(std::string_view bytes) {
    if (!_failed && std::fwrite(bytes.data(), 1, bytes.size(), _file) != bytes.size()) {
        _failed = true;
        _writeError = errno;
    }
}

void atomic_file::commit() {
    const std::string name = _path.string();
    if (_file == nullptr) {
        throw write_error(name + ": cannot write the file: already written");
    }
    if (!_failed && std::fflush(_file) != 0) {
        _failed = true;
        _writeError = errno;
    }
    // An existing file keeps its permission bits, and its owner and group where the process may
    // give them (after the owner: a change of owner clears set-id bits).
    int keepError = 0;
    struct stat existing {};
    if (!_failed && ::stat(_target.c_str(), &existing) == 0) {
        const int fd = ::fileno(_file);
        if (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) {
            static_cast<void>(::fchown(fd, existing.st_uid, existing.st_gid));
        }
        if (::fchmod(fd, existing.st_mode & 07777) != 0) {
            keepError = errno;
        }
    }
    const bool closed = std::fclose(_file) == 0;
    const int closeError = errno;
    _file = nullptr;
    if (_failed || keepError != 0 || !closed) {
        discard();
        if (keepError != 0) {
            throw write_error(name + ": cannot keep the file's permissions: " + reason(keepError));
        }
        throw write_error(name +
                          ": cannot write the file: " + reason(_failed ? _writeError : closeError));
    }
    if (::rename(_temporary.c_str(), _target.c_str()) != 0) {
        const int renameError = errno;
        discard();
        throw write_error(name + ": cannot write the file: " + reason(renameError));
    }
    _temporary.clear();
}

void writeFileAtomically(const fs::path& path, std::string_view contents) {
    atomic_file file(path);
    file.write(contents);
    file.commit();
}

}  // namespace zarn::ink::host
