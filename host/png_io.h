#pragma once

// PNG files of 8-bit RGBA pixels, rows top first (as the engine's readPixels returns them).
// Writing stores the fewest channels that keep every pixel: grey when red, green and blue agree
// everywhere and alpha is 255, RGB when only alpha is 255 everywhere, else RGBA; reading gives
// RGBA again, so a written image reads back to the same pixels.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <vector>

namespace zarn::ink::host {

struct rgba_image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4 bytes: red, green, blue, alpha
};

// Pixels held elsewhere, laid out as rgba_image's: width * height * 4 bytes, rows top first.
struct rgba_view {
    const std::uint8_t* pixels = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Alpha read as 255 whatever the bytes hold (a target whose drawing wrote colour only).
    bool opaque = false;
};

// Largest image side the functions below accept; larger images are refused, not allocated.
constexpr std::uint32_t maxPngSide = 32768;

class png_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How hard writePng compresses. fast: grey pages unfiltered, compressed by zlib looking only for
// runs, in pieces of about 128 KiB of rows that can go to several threads (a 2048 x 2048 page
// of handwriting: about 14 ms on one thread, 561 KB); colour pages with the "sub" filter and
// libdeflate's fastest level; small: each row's best filter (least sum of magnitudes) and
// libdeflate's strongest level, or for grey pages the fast stream where that is smaller (ink on
// white, whose runs are all there is to take), many times slower. The bytes depend on the image
// and the compression only, never on the thread count.
enum class png_compression { fast, small };

// Writes `image` as a PNG through the one atomic writer (host/atomic_write.h): the file appears
// complete or not at all, a link is written through, an existing file keeps its permissions.
// Up to `threads` threads (the calling one among them) encode it. Throws std::invalid_argument
// when the image is empty, larger than maxPngSide on a side or its pixel vector has the wrong
// size, and png_error (naming the file) when it cannot be written; no file is left behind then.
void writePng(const std::filesystem::path& path, const rgba_image& image,
              png_compression compression = png_compression::fast, unsigned threads = 1);

// The bytes of a PNG file of `image`, as writePng writes them, encoded on up to `threads`
// threads. Throws std::invalid_argument as writePng does, and std::bad_alloc.
std::vector<std::uint8_t> encodePng(const rgba_image& image, png_compression compression,
                                    unsigned threads = 1);
// The same for pixels held elsewhere. Throws std::invalid_argument when the size is out of
// range or there are no pixels.
std::vector<std::uint8_t> encodePng(const rgba_view& image, png_compression compression,
                                    unsigned threads = 1);
// Calls task(i) for every i in [0, count) on threads of its own choosing and returns once all
// calls have returned, rethrowing the first exception one threw.
using parallel_runner =
    std::function<void(std::size_t count, const std::function<void(std::size_t)>& task)>;
// The same on threads a host keeps already (an engine's, whose memory is warm), through `run`.
std::vector<std::uint8_t> encodePng(const rgba_view& image, png_compression compression,
                                    const parallel_runner& run);

// Reads any PNG as RGBA8. Throws png_error naming the file when it cannot be read, is not a PNG
// or is larger than maxPngSide on a side.
rgba_image readPng(const std::filesystem::path& path);

}  // namespace zarn::ink::host
