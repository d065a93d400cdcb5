// encodePng: the PNG container (signature, IHDR, IDAT, IEND) written here, the scanlines filtered
// here and compressed into one zlib stream by libdeflate, which compresses a whole buffer at once
// several times faster than zlib at a like size.

#include <libdeflate.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "host/png_io.h"

namespace zarn::ink::host {

namespace {

enum class png_layout : std::uint8_t { grey = 0, rgb = 2, rgba = 6 };

std::size_t channelsOf(png_layout layout) {
    switch (layout) {
        case png_layout::grey:
            return 1;
        case png_layout::rgb:
            return 3;
        case png_layout::rgba:
            break;
    }
    return 4;
}

png_layout layoutFor(const rgba_image& image) {
    bool grey = true;
    const std::uint8_t* p = image.pixels.data();
    const std::uint8_t* end = p + image.pixels.size();
    for (; p != end; p += 4) {
        if (p[3] != 0xFF) {
            return png_layout::rgba;
        }
        grey = grey && p[0] == p[1] && p[1] == p[2];
    }
    return grey ? png_layout::grey : png_layout::rgb;
}

// The pixels of one row in the layout's channels.
void packRow(const std::uint8_t* rgba, std::uint32_t width, png_layout layout, std::uint8_t* out) {
    switch (layout) {
        case png_layout::grey:
            for (std::uint32_t x = 0; x < width; ++x) {
                out[x] = rgba[4 * x];
            }
            return;
        case png_layout::rgb:
            for (std::uint32_t x = 0; x < width; ++x) {
                out[3 * x] = rgba[4 * x];
                out[3 * x + 1] = rgba[4 * x + 1];
                out[3 * x + 2] = rgba[4 * x + 2];
            }
            return;
        case png_layout::rgba:
            std::copy(rgba, rgba + 4 * std::size_t{width}, out);
            return;
    }
}

enum filter : std::uint8_t { none = 0, sub = 1, up = 2, average = 3, paeth = 4 };

std::uint8_t paethPredictor(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) {
        return static_cast<std::uint8_t>(a);
    }
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// Filters `row` against `previous` (all zeros for the first row) into out, `bpp` bytes a pixel.
void filterRow(filter type, const std::uint8_t* row, const std::uint8_t* previous, std::size_t n,
               std::size_t bpp, std::uint8_t* out) {
    for (std::size_t i = 0; i < n; ++i) {
        const int a = i >= bpp ? row[i - bpp] : 0;
        const int b = previous[i];
        const int c = i >= bpp ? previous[i - bpp] : 0;
        int predicted = 0;
        switch (type) {
            case none:
                break;
            case sub:
                predicted = a;
                break;
            case up:
                predicted = b;
                break;
            case average:
                predicted = (a + b) / 2;
                break;
            case paeth:
                predicted = paethPredictor(a, b, c);
                break;
        }
        out[i] = static_cast<std::uint8_t>(row[i] - predicted);
    }
}

// libpng's heuristic: the filter whose output, read as signed bytes, has the least sum of
// magnitudes.
std::uint64_t filteredCost(const std::uint8_t* bytes, std::size_t n) {
    std::uint64_t cost = 0;
    for (std::size_t i = 0; i < n; ++i) {
        cost += bytes[i] < 128 ? bytes[i] : 256u - bytes[i];
    }
    return cost;
}

// Every row: the filter byte, then the filtered row.
std::vector<std::uint8_t> filteredScanlines(const rgba_image& image, png_layout layout,
                                            png_compression compression) {
    const std::size_t bpp = channelsOf(layout);
    const std::size_t rowBytes = bpp * image.width;
    std::vector<std::uint8_t> out((rowBytes + 1) * image.height);
    std::vector<std::uint8_t> previous(rowBytes, 0), current(rowBytes), trial(rowBytes);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        packRow(image.pixels.data() + std::size_t{y} * image.width * 4, image.width, layout,
                current.data());
        std::uint8_t* line = out.data() + std::size_t{y} * (rowBytes + 1);
        if (compression == png_compression::fast && layout == png_layout::grey) {
            // Grey ink on white, one byte a pixel: unfiltered, the white runs are runs of one
            // byte value that deflate takes as well as zeros, while "sub" turns every
            // anti-aliased edge into two unlike bytes. Measured on handwriting pages and
            // scribbles: 14 to 19 % smaller than "sub", and faster to encode.
            line[0] = none;
            std::copy(current.begin(), current.end(), line + 1);
        } else if (compression == png_compression::fast) {
            // Ink on white: "sub" turns the white runs into zeros, and measured on handwriting
            // pages it compresses about 8 % smaller than "up" at the same speed.
            line[0] = sub;
            std::copy(current.begin(), current.begin() + static_cast<std::ptrdiff_t>(bpp),
                      line + 1);
            for (std::size_t i = bpp; i < rowBytes; ++i) {
                line[i + 1] = static_cast<std::uint8_t>(current[i] - current[i - bpp]);
            }
        } else {
            std::uint64_t best = UINT64_MAX;
            for (filter type : {none, sub, up, average, paeth}) {
                filterRow(type, current.data(), previous.data(), rowBytes, bpp, trial.data());
                const std::uint64_t cost = filteredCost(trial.data(), rowBytes);
                if (cost < best) {
                    best = cost;
                    line[0] = type;
                    std::copy(trial.begin(), trial.end(), line + 1);
                }
            }
        }
        previous.swap(current);
    }
    return out;
}

// Writes the file's bytes into a buffer sized beforehand.
class png_writer {
public:
    explicit png_writer(std::size_t size) : _bytes(size) {}

    void raw(const std::uint8_t* data, std::size_t size) {
        if (size > 0) {
            std::memcpy(_bytes.data() + _at, data, size);
            _at += size;
        }
    }
    void bigEndian(std::uint32_t value) {
        const std::uint8_t bytes[] = {
            static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
        raw(bytes, 4);
    }
    // Length, type, data and the CRC of type and data.
    void chunk(const char type[4], const std::uint8_t* data, std::size_t size) {
        bigEndian(static_cast<std::uint32_t>(size));
        const std::size_t typeAt = _at;
        raw(reinterpret_cast<const std::uint8_t*>(type), 4);
        raw(data, size);
        bigEndian(libdeflate_crc32(0, _bytes.data() + typeAt, size + 4));
    }
    std::vector<std::uint8_t> take() && { return std::move(_bytes); }

private:
    std::vector<std::uint8_t> _bytes;
    std::size_t _at = 0;
};

constexpr std::size_t chunkOverhead = 12;  // length, type, CRC

struct compressor_deleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// libdeflate's levels: 1 is its fastest; 12 its strongest.
constexpr int fastLevel = 1;
constexpr int smallLevel = 12;

// A chunk's length is at most 2^31 - 1 bytes; the compressed stream is cut into IDAT chunks.
constexpr std::size_t maxChunkData = std::size_t{1} << 30;

}  // namespace

std::vector<std::uint8_t> encodePng(const rgba_image& image, png_compression compression) {
    if (image.width == 0 || image.height == 0 || image.width > maxPngSide ||
        image.height > maxPngSide) {
        throw std::invalid_argument("a PNG needs a size from 1 x 1 to " +
                                    std::to_string(maxPngSide) + " on a side");
    }
    if (image.pixels.size() != std::size_t{image.width} * image.height * 4) {
        throw std::invalid_argument("the pixels do not match the image's size");
    }
    const png_layout layout = layoutFor(image);
    const std::vector<std::uint8_t> scanlines = filteredScanlines(image, layout, compression);

    std::unique_ptr<libdeflate_compressor, compressor_deleter> compressor(
        libdeflate_alloc_compressor(compression == png_compression::fast ? fastLevel : smallLevel));
    if (!compressor) {
        throw std::bad_alloc();
    }
    std::vector<std::uint8_t> stream(
        libdeflate_zlib_compress_bound(compressor.get(), scanlines.size()));
    const std::size_t streamSize = libdeflate_zlib_compress(
        compressor.get(), scanlines.data(), scanlines.size(), stream.data(), stream.size());
    if (streamSize == 0) {
        // Cannot happen with a buffer of the bound's size; a stored stream is no excuse to fail.
        throw std::logic_error("the PNG's pixels did not fit the compressor's bound");
    }

    static const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::uint8_t header[13] = {};
    const std::uint32_t sides[] = {image.width, image.height};
    for (int side = 0; side < 2; ++side) {
        for (int i = 0; i < 4; ++i) {
            header[4 * side + i] = static_cast<std::uint8_t>(sides[side] >> (24 - 8 * i));
        }
    }
    header[8] = 8;  // bits per channel
    header[9] = static_cast<std::uint8_t>(layout);
    // Bytes 10 to 12: deflate, adaptive filtering with a filter byte a row, not interlaced.
    const std::size_t idatChunks = (streamSize + maxChunkData - 1) / maxChunkData;
    png_writer png(sizeof signature + 3 * chunkOverhead + sizeof header + streamSize +
                   (idatChunks - 1) * chunkOverhead);
    png.raw(signature, sizeof signature);
    png.chunk("IHDR", header, sizeof header);
    for (std::size_t at = 0; at < streamSize; at += maxChunkData) {
        png.chunk("IDAT", stream.data() + at, std::min(maxChunkData, streamSize - at));
    }
    png.chunk("IEND", nullptr, 0);
    return std::move(png).take();
}

}  // namespace zarn::ink::host
