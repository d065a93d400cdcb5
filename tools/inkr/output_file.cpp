#include "tools/inkr/output_file.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <random>
#include <system_error>

#include "tools/inkr/inkr_errors.h"

namespace zarn::ink::inkr {

namespace {

std::string reason(int error) {
    return std::error_code(error, std::generic_category()).message();
}

}  // namespace

output_file::output_file(std::filesystem::path path) : _path(std::move(path)) {
    std::error_code ignored;
    if (std::filesystem::is_directory(_path, ignored)) {
        throw usage_error(_path.string() + ": is a folder, not a file");
    }
    std::random_device random;
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
    _temporary = _path;
    _temporary += suffix;
    _file = std::fopen(_temporary.string().c_str(), "wb");
    if (_file == nullptr) {
        throw usage_error(_path.string() + ": cannot create the file: " + reason(errno));
    }
}

output_file::~output_file() {
    if (_file != nullptr) {
        std::fclose(_file);
        std::error_code ignored;
        std::filesystem::remove(_temporary, ignored);
    }
}

void output_file::write(std::string_view text) {
    if (!_failed && std::fwrite(text.data(), 1, text.size(), _file) != text.size()) {
        _failed = true;
    }
}

void output_file::commit() {
    const int error = _failed ? errno : 0;
    const bool closed = std::fclose(_file) == 0;
    const int closeError = errno;
    _file = nullptr;
    std::error_code ignored;
    if (_failed || !closed) {
        std::filesystem::remove(_temporary, ignored);
        throw usage_error(_path.string() +
                          ": cannot write the file: " + reason(_failed ? error : closeError));
    }
    std::error_code renameError;
    std::filesystem::rename(_temporary, _path, renameError);
    if (renameError) {
        std::filesystem::remove(_temporary, ignored);
        throw usage_error(_path.string() + ": cannot write the file: " + renameError.message());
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
