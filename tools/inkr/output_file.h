#pragma once

// A file that appears complete or not at all: written to a temporary file in the same folder and
// renamed over its path by commit(). Destroyed without commit(), the temporary is removed; so is
// it when SIGTERM, SIGINT, SIGHUP or SIGXFSZ (the file-size limit) ends the process.
//
// The path may be "-" (standard output), or a symbolic link to a regular file, which is then
// written through (the link stays a link). Any other file that is not a regular file (a device,
// a pipe, a link to one) is refused unless it is the process's own standard output, which is
// then written directly.

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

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
    void discardTemporary();

    std::filesystem::path _path;       // as given, for messages
    std::filesystem::path _target;     // the file that is replaced (the link's target)
    std::filesystem::path _temporary;  // empty when writing to standard output
    std::FILE* _file = nullptr;
    int _slot = -1;  // the temporary's entry among those the signal handler removes
    bool _failed = false;
};

// Shortest decimal text that reads back as the same float; "null" for a value that is not
// finite, which JSON cannot hold.
void appendFloat(std::string& text, float value);

}  // namespace zarn::ink::inkr
