/*
 * Writing takes the complete file bytes from encodePng before touching the disk, then puts them
 * into a randomly named sibling file and renames it over the target. Reading goes through libpng's
 * simplified API, in two steps that share one png_image. File and decoding failures become
 * png_error with the path in front, while encodePng's own exceptions pass through unchanged.
 */
#include "host/png_io.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <system_error>

namespace zarn::ink::host {

namespace {

// libpng refuses a png_image without its version set, and keeps allocated state in it between the
// two read steps. The destructor frees that state on throwing paths too; a copy would free it
// twice.
struct png_image_guard {
    png_image image{};
    png_image_guard() { image.version = PNG_IMAGE_VERSION; }
    ~png_image_guard() { png_image_free(&image); }
    png_image_guard(const png_image_guard&) = delete;
    png_image_guard& operator=(const png_image_guard&) = delete;
};

// Staying in the target's directory keeps the later rename within one directory. The number is
// padded to eight hex digits: 255 gives ".000000ff.tmp".
std::filesystem::path temporaryBeside(const std::filesystem::path& path) {
    std::random_device random;
    std::uniform_int_distribution<unsigned long> digits(0, 0xFFFFFFFFul);
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08lx.tmp", digits(random));
    auto temporary = path;
    temporary += suffix;
    return temporary;
}

}  // namespace

void writePng(const std::filesystem::path& path, const rgba_image& image,
              png_compression compression) {
    const std::vector<std::uint8_t> bytes = encodePng(image, compression);
    const std::string name = path.string();
    const auto temporary = temporaryBeside(path);
    std::FILE* file = std::fopen(temporary.string().c_str(), "wb");
    if (file == nullptr) {
        throw png_error(name + ": cannot create the file: " +
                        std::error_code(errno, std::generic_category()).message());
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Saved at once, because fclose may overwrite errno.
    const int writeError = errno;
    // Closing flushes what stdio still buffers, so a full disk may show only here.
    const bool closed = std::fclose(file) == 0;
    std::error_code error;
    if (!written || !closed) {
        std::filesystem::remove(temporary, error);
        throw png_error(name + ": cannot write the PNG: " +
                        (written ? std::string("closing failed")
                                 : std::error_code(writeError, std::generic_category()).message()));
    }
    std::filesystem::rename(temporary, path, error);
    if (error) {
        // A second error code, so that the removal cannot overwrite the rename's reason in the
        // message.
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw png_error(name + ": cannot move the written PNG into place: " + error.message());
    }
}

rgba_image readPng(const std::filesystem::path& path) {
    const std::string name = path.string();
    png_image_guard png;
    if (!png_image_begin_read_from_file(&png.image, name.c_str())) {
        throw png_error(name + ": cannot read the PNG: " + png.image.message);
    }
    if (png.image.width == 0 || png.image.height == 0 || png.image.width > maxPngSide ||
        png.image.height > maxPngSide) {
        throw png_error(name + ": image size out of range");
    }
    // Must precede PNG_IMAGE_SIZE, which depends on the format; libpng then converts grey or
    // palette files to four channels.
    png.image.format = PNG_FORMAT_RGBA;
    rgba_image image;
    image.width = png.image.width;
    image.height = png.image.height;
    image.pixels.resize(PNG_IMAGE_SIZE(png.image));
    if (!png_image_finish_read(&png.image, nullptr, image.pixels.data(),
                               static_cast<png_int_32>(image.width * 4), nullptr)) {
        throw png_error(name + ": cannot decode the PNG: " + png.image.message);
    }
    return image;
}

}  // namespace zarn::ink::host
