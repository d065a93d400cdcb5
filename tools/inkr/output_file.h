#pragma once

// A file that appears complete or not at all, through the host kit's one writer
// (host/atomic_write.h): a temporary in the target's folder renamed over it by commit(), links to
// regular files written through, an existing file's permissions kept, stale temporaries of an
// interrupted write removed. Destroyed without commit(), the temporary is removed; so is it when
// SIGTERM, SIGINT, SIGHUP or SIGXFSZ (the file-size limit) ends the process.
//
// The path may also be "-" (standard output). Any other file that is not a regular file (a
// device, a pipe, a link to one) is refused unless it is the process's own standard output,
// which is then written directly.

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/atomic_write.h"

namespace zarn::ink::inkr {

class output_file {
public:
    // Throws usage_error naming `path` when it is a folder, a special file other than standard
    // output, a symbolic link to nothing, or the temporary cannot be created beside it.
    explicit output_file(std::filesystem::path path);
    ~output_file();
    output_file(const output_file&) = delete;
    output_file& operator=(const output_file&) = delete;

    void write(std::string_view text);
    // Throws usage_error naming the path when writing, closing or renaming failed.
    void commit();

private:
    std::filesystem::path _path;             // as given, for messages
    std::optional<host::atomic_file> _file;  // empty when writing to standard output
    bool _toStandardOutput = false;
    int _slot = -1;  // the temporary's entry among those the signal handler removes
    bool _failed = false;
};

// Whether `path` names the process's standard output: the same file by device and inode.
bool isStandardOutput(const std::filesystem::path& path);

// Refuses, before anything is read or written, an output that is one of `inputs`: the same file
// by its identity (device and inode), however it is named (another spelling of the path, a
// symbolic or a hard link). "-" stands for standard output, which may be an input opened for
// writing. Throws usage_error naming both; an output that does not exist yet is no input.
void refuseOutputOverInputs(const std::filesystem::path& output,
                            const std::vector<std::filesystem::path>& inputs);

// Shortest decimal text that reads back as the same float; "null" for a value that is not
// finite, which JSON cannot hold.
void appendFloat(std::string& text, float value);

}  // namespace zarn::ink::inkr
