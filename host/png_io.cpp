/*
 * Saves an image by encoding it whole in memory before any file is written, and loads one through
 * libpng's simplified API, reporting file and decoding failures as png_error.
 */
#include "host/png_io.h"

#include <png.h>

#include <string>
#include <string_view>

#include "host/atomic_write.h"

namespace zarn::ink::host {

namespace {

// Frees libpng's read state on every way out of readPng, throws included; a copy would free the
// same state twice.
struct png_image_guard {
    png_image image{};
    png_image_guard() { image.version = PNG_IMAGE_VERSION; }
    ~png_image_guard() { png_image_free(&image); }
    png_image_guard(const png_image_guard&) = delete;
    png_image_guard& operator=(const png_image_guard&) = delete;
};

}  // namespace

void writePng(const std::filesystem::path& path, const rgba_image& image,
              png_compression compression, unsigned threads) {
    // Encoded outside the try, so encodePng's own exceptions reach the caller unchanged.
    const std::vector<std::uint8_t> bytes = encodePng(image, compression, threads);
    try {
        writeFileAtomically(
            path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const write_error& error) {
        throw png_error(error.what());
    }
}

rgba_image readPng(const std::filesystem::path& path) {
    const std::string name = path.string();
    png_image_guard png;
    if (!png_image_begin_read_from_file(&png.image, name.c_str())) {
        throw png_error(name + ": cannot read the PNG: " + png.image.message);
    }
    // Checked before the resize below, so that the header's sizes cannot ask for an unbounded
    // buffer.
    if (png.image.width == 0 || png.image.height == 0 || png.image.width > maxPngSide ||
        png.image.height > maxPngSide) {
        throw png_error(name + ": image size out of range");
    }
    // Set after the header read, which fills in the file's own format, and before PNG_IMAGE_SIZE,
    // which depends on it: 3 x 2 pixels take 24 bytes, in rows of 12.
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
