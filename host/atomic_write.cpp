/*
 * Writes in three steps: fill a temporary beside the target, close it, rename it over the target.
 * A failed write, close or rename removes the temporary before write_error is thrown, so the
 * target is touched by the rename alone. Empty contents still produce an empty file.
 */
#include "host/atomic_write.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <system_error>

namespace zarn::ink::host {

namespace {

std::string reason(int error) {
    return std::error_code(error, std::generic_category()).message();
}

}  // namespace

void writeFileAtomically(const std::filesystem::path& path, std::string_view contents) {
    const std::string name = path.string();
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        throw write_error(name + ": is a folder, not a file");
    }
    std::random_device random;
    char suffix[32];
    // Eight padded hex digits: a draw of 0x1a2b gives .00001a2b.tmp, 13 characters, which fits the
    // buffer.
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
    std::filesystem::path temporary = path;
    temporary += suffix;
    std::FILE* file = std::fopen(temporary.string().c_str(), "wb");
    if (file == nullptr) {
        throw write_error(name + ": cannot create the file: " + reason(errno));
    }
    const bool written = std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
    // Copied at once because fclose may overwrite errno. fclose also flushes buffered bytes, so a
    // full disk may show up only there.
    const int writeError = errno;
    const bool closed = std::fclose(file) == 0;
    const int closeError = errno;
    if (!written || !closed) {
        std::filesystem::remove(temporary, ignored);
        throw write_error(name +
                          ": cannot write the file: " + reason(!written ? writeError : closeError));
    }
    std::error_code renameError;
    std::filesystem::rename(temporary, path, renameError);
    if (renameError) {
        std::filesystem::remove(temporary, ignored);
        throw write_error(name + ": cannot write the file: " + renameError.message());
    }
}

}  // namespace zarn::ink::host
