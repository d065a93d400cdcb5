/*
 * Keeps one pad's unsaved page on disk and finds the pages other pads left behind. The constructor
 * claims an unused name, locks it, clears leftovers and only then starts the worker. write() fills
 * the single slot `_next`, work() empties it and saves with the mutex released, and flush() waits
 * until the slot is empty and no save is running. adopt() and discard() flush first because they
 * replace or remove the file the worker writes. `_mutex` guards the state shared with the worker,
 * while the paths stay fixed after construction.
 */
#include "tools/inkpad/autosave_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "tools/inkpad/pad_files.h"

namespace zarn::ink::inkpad {

namespace fs = std::filesystem;

namespace {

constexpr const char* prefix = "autosave";

bool endsWith(const std::string& text, const std::string& end) {
    // The size check comes first, since the subtraction would wrap for a shorter text.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Whether the pad that owns autosave `stem` (without extension) is gone: its lock file is
// missing or nobody holds its lock.
bool ownerGone(const fs::path& folder, const std::string& stem) {
    const fs::path lock = folder / (stem + ".lock");
    const int fd = ::open(lock.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        // Only a missing lock file proves the owner gone; after any other failure the autosave is
        // treated as in use.
        return errno == ENOENT;
    }
    // Getting the lock without waiting shows that nobody held it. This is only a probe: closing
    // the descriptor gives the lock up again, so adopt() has to take it anew.
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

}  // namespace

bool isAutosaveName(const std::string& name) {
    return name == "autosave.json" ||
           (name.rfind(std::string(prefix) + "-", 0) == 0 && endsWith(name, ".json"));
}

autosave_store::autosave_store(fs::path folder) : _folder(std::move(folder)) {
    std::error_code error;
    fs::create_directories(_folder, error);
    if (error) {
        throw std::runtime_error("cannot make the autosave folder " + _folder.string() + ": " +
                                 error.message());
    }
    const auto started = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    // A name no autosave has: several stores in one process may start within a millisecond.
    for (int n = 0;; ++n) {
        // Process 812 started at 5000 tries "autosave-812-5000", then "autosave-812-5000-1", and
        // so on.
        const std::string stem =
            std::string(prefix) + "-" + std::to_string(::getpid()) + "-" + std::to_string(started) +
            (n == 0 ? std::string() : std::string("-").append(std::to_string(n)));
        _own = _folder / (stem + ".json");
        _lockFile = _folder / (stem + ".lock");
        std::error_code ignored;
        if (!fs::exists(_own, ignored) && !fs::exists(_lockFile, ignored)) {
            break;
        }
    }
    // O_EXCL makes the open fail if the file appeared since the check above. O_CLOEXEC keeps a
    // program started by this process from inheriting the descriptor and holding the lock on.
    _lock = ::open(_lockFile.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (_lock < 0 || ::flock(_lock, LOCK_EX | LOCK_NB) != 0) {
        // Read before close(), which may change errno.
        const std::string why = std::strerror(errno);
        if (_lock >= 0) {
            ::close(_lock);
        }
        throw std::runtime_error("cannot lock the autosave " + _lockFile.string() + ": " + why);
    }
    removeStaleFiles();
    // Started last, so a throw above leaves no running thread behind.
    _worker = std::thread([this] { work(); });
}

autosave_store::~autosave_store() {
    {
        std::lock_guard<std::mutex> hold(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    // The worker saves a page still waiting in `_next` before it ends, so this can take up to two
    // saves.
    _worker.join();
    // The lock file goes with the lock only when no autosave is left for it to guard.
    std::error_code ignored;
    if (!fs::exists(_own, ignored)) {
        fs::remove(_lockFile, ignored);
    }
    ::close(_lock);
}

void autosave_store::removeStaleFiles() {
    std::error_code error;
    // If the folder cannot be read, the loop has no entries and nothing is removed.
    for (const fs::directory_entry& entry : fs::directory_iterator(_folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0 || entry.path() == _own || entry.path() == _lockFile) {
            continue;
        }
        // A writer's temporary is the autosave's name with a suffix: "STEM.json.SUFFIX".
        const std::size_t json = name.find(".json.");
        const std::size_t lock = name.rfind(".lock");
        std::error_code ignored;
        // "autosave-7-100.json.x" gives the stem "autosave-7-100". A plain ".json" file matches
        // neither branch and stays.
        if (json != std::string::npos && ownerGone(_folder, name.substr(0, json))) {
            fs::remove(entry.path(), ignored);
        } else if (lock != std::string::npos && lock + 5 == name.size()) {
            const std::string stem = name.substr(0, lock);
            if (!fs::exists(_folder / (stem + ".json"), ignored) && ownerGone(_folder, stem)) {
                fs::remove(entry.path(), ignored);
            }
        }
    }
}

std::vector<fs::path> autosave_store::orphans() const {
    std::vector<std::pair<fs::file_time_type, fs::path>> found;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(_folder, error)) {
        const std::string name = entry.path().filename().string();
        if (!isAutosaveName(name) || entry.path() == _own) {
            continue;
        }
        if (ownerGone(_folder, entry.path().stem().string())) {
            std::error_code ignored;
            // If the time cannot be read it is the earliest possible one, which sorts the file
            // last.
            found.emplace_back(fs::last_write_time(entry.path(), ignored), entry.path());
        }
    }
    // Compares times first; equal times fall back to the path.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a > b; });
    std::vector<fs::path> paths;
    for (auto& [time, path] : found) {
        paths.push_back(std::move(path));
    }
    return paths;
}

bool autosave_store::adopt(const fs::path& orphan) {
    // A save finishing after the rename would overwrite the adopted page.
    flush();
    const fs::path lock = orphan.parent_path() / (orphan.stem().string() + ".lock");
    const int fd = ::open(lock.c_str(), O_RDWR | O_CLOEXEC);
    // A lock file that cannot be opened does not stop the adoption, so an autosave without one can
    // still be taken.
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;  // its pad runs again, or another pad is adopting it
    }
    std::error_code error;
    fs::rename(orphan, _own, error);
    if (fd >= 0) {
        std::error_code ignored;
        // Runs even if the rename failed; an orphan left behind is still offered, as a missing
        // lock file counts as a gone owner.
        fs::remove(lock, ignored);
        ::close(fd);
    }
    if (error) {
        return false;
    }
    std::lock_guard<std::mutex> hold(_mutex);
    // `_written` is left alone: it names only states this pad wrote itself.
    _holdsFile = true;
    return true;
}

void autosave_store::write(std::vector<stroke_ptr> strokes, host::ink_canvas canvas,
                           std::uint64_t state) {
    {
        std::lock_guard<std::mutex> hold(_mutex);
        // Replaces a page still waiting: with state 5 being saved and 6 waiting, asking for 7
        // drops 6.
        _next = job{std::move(strokes), canvas, state};
    }
    _wake.notify_all();
}

void autosave_store::work() {
    std::unique_lock<std::mutex> hold(_mutex);
    for (;;) {
        _wake.wait(hold, [this] { return _next.has_value() || _stopping; });
        // Reached only when stopping with nothing left to save.
        if (!_next) {
            return;
        }
        job current = std::move(*_next);
        _next.reset();
        // Set under the same lock that empties `_next`, so flush() cannot see the store as idle
        // between the two.
        _busy = true;
        hold.unlock();
        std::string error;
        // An exception leaving the thread would end the process, so it is kept as text for
        // takeError().
        try {
            saveInk(_own, current.strokes, current.canvas);
        } catch (const std::exception& e) {
            error = e.what();
        }
        current.strokes.clear();  // the snapshot's strokes go on this thread, not the pad's
        hold.lock();
        _busy = false;
        if (error.empty()) {
            _written = current.state;
            _holdsFile = true;
        } else {
            _error = std::move(error);
        }
        _done.notify_all();
    }
}

void autosave_store::flush() {
    std::unique_lock<std::mutex> hold(_mutex);
    // A write() made during the wait prolongs it.
    _done.wait(hold, [this] { return !_busy && !_next; });
}

std::optional<std::uint64_t> autosave_store::writtenState() const {
    std::lock_guard<std::mutex> hold(_mutex);
    return _written;
}

bool autosave_store::holdsFile() const {
    std::lock_guard<std::mutex> hold(_mutex);
    // A waiting or running save counts, as it may create the file at any moment.
    return _holdsFile || _busy || _next.has_value();
}

std::string autosave_store::takeError() {
    std::lock_guard<std::mutex> hold(_mutex);
    return std::exchange(_error, std::string());
}

void autosave_store::discard() {
    // Otherwise a pending save could bring the file back after its removal.
    flush();
    std::error_code ignored;
    fs::remove(_own, ignored);
    std::lock_guard<std::mutex> hold(_mutex);
    _written.reset();
    _holdsFile = false;
}

}  // namespace zarn::ink::inkpad
