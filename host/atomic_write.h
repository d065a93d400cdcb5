#pragma once

// Files that appear complete or not at all: the one writer of every tool (inkr's outputs, the
// pad's pictures and documents, the format writers).
//
// The bytes go to a hidden temporary file in the target's folder, which commit() renames over
// the target. The temporary's name is short and fixed in length, so that a target whose name is
// as long as the folder allows (255 bytes) can still be written. A path that is a symbolic link
// to a regular file is written through: the link's target is replaced, the link stays. An
// existing file keeps its permission bits (and, where the process may set them, its owner and
// group). A temporary left by a write that was interrupted (the process killed, the machine
// down) is removed by the next write into the same folder by a process of the same machine, once
// the process that made it is gone.

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace zarn::ink::host {

class write_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class atomic_file {
public:
    // Creates the temporary. Throws write_error naming `path` when it is a folder, a special
    // file (a device, a pipe, a link to one), a symbolic link to nothing, or when the temporary
    // cannot be created.
    explicit atomic_file(const std::filesystem::path& path);
    // Without commit(), the temporary is removed and the target stays as it was.
    ~atomic_file();
    atomic_file(const atomic_file&) = delete;
    atomic_file& operator=(const atomic_file&) = delete;

    // A failed write is reported by commit().
    void write(std::string_view bytes);
    // Gives the temporary the target's permissions and renames it over the target. Throws
    // write_error naming the path when writing, closing or renaming failed; the temporary is
    // removed then and the target is as it was.
    void commit();

    // The file that is replaced: the path, or the target of the link it is.
    const std::filesystem::path& target() const { return _target; }
    // The temporary being written (empty once committed or removed), for a caller that removes
    // it from a signal handler.
    const std::filesystem::path& temporary() const { return _temporary; }

private:
    void discard();

    std::filesystem::path _path;  // as given, for messages
    std::filesystem::path _target;
    std::filesystem::path _temporary;
    std::FILE* _file = nullptr;
    bool _failed = false;
    int _writeError = 0;
};

// Writes `contents` to `path` through an atomic_file. Throws write_error naming the file and the
// reason when it cannot be written; `path` is as it was then.
void writeFileAtomically(const std::filesystem::path& path, std::string_view contents);

}  // namespace zarn::ink::host
