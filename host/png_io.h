#pragma once

// PNG files of 8-bit RGBA pixels, rows top first (as the engine's readPixels returns them).

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace zarn::ink::host {

struct rgba_image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4 bytes: red, green, blue, alpha
};

// Largest image side the functions below accept; larger images are refused, not allocated.
constexpr std::uint32_t maxPngSide = 32768;

class png_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes `image` as a PNG. The file appears complete or not at all: the pixels go to a temporary
// file beside `path`, which is renamed over `path` once written. Throws std::invalid_argument when
// the image is empty, larger than maxPngSide on a side or its pixel vector has the wrong size,
// and png_error (naming the file) when it cannot be written; no file is left behind then.
void writePng(const std::filesystem::path& path, const rgba_image& image);

// Reads any PNG as RGBA8. Throws png_error naming the file when it cannot be read, is not a PNG
// or is larger than maxPngSide on a side.
rgba_image readPng(const std::filesystem::path& path);

}  // namespace zarn::ink::host
