#pragma once

// A file that appears complete or not at all: written to a temporary file beside its path and
// renamed over it by commit(). Destroyed without commit(), the temporary is removed.

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace zarn::ink::inkr {

class output_file {
public:
    // Throws usage_error naming `path` when it is a folder or the temporary cannot be created
    // beside it.
    explicit output_file(std::filesystem::path path);
    ~output_file();
    output_file(const output_file&) = delete;
    output_file& operator=(const output_file&) = delete;

    void write(std::string_view text);
    // Throws usage_error naming the path when writing, closing or renaming failed.
    void commit();

private:
    std::filesystem::path _path;
    std::filesystem::path _temporary;
    std::FILE* _file = nullptr;
    bool _failed = false;
};

// Shortest decimal text that reads back as the same float; "null" for a value that is not
// finite, which JSON cannot hold.
void appendFloat(std::string& text, float value);

}  // namespace zarn::ink::inkr
