// encodePng: the PNG container (signature, IHDR, IDAT, IEND) written here, the scanlines filtered
// here and compressed into one zlib stream: grey pages fast by zlib in pieces on several
// threads, the rest by libdeflate, which compresses a whole buffer at once.

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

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

// What rows [first, last) need: 1 grey, 3 colour, 4 with transparency.
int channelsNeeded(const rgba_view& image, std::uint32_t first, std::uint32_t last) {
    bool grey = true;
    const std::uint8_t* p = image.pixels + std::size_t{first} * image.width * 4;
    const std::uint8_t* end = image.pixels + std::size_t{last} * image.width * 4;
    for (; p != end; p += 4) {
        if (p[3] != 0xFF && !image.opaque) {
            return 4;
        }
        grey = grey && p[0] == p[1] && p[1] == p[2];
    }
    return grey ? 1 : 3;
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

// Rows [first, last) into `out`, each the filter byte and then the filtered row; the row before
// `first` (zeros above the first row) is packed again where a filter looks at it.
void filterRows(const rgba_view& image, png_layout layout, png_compression compression,
                std::uint32_t first, std::uint32_t last, std::uint8_t* out) {
    const std::size_t bpp = channelsOf(layout);
    const std::size_t rowBytes = bpp * image.width;
    const bool fast = compression == png_compression::fast;
    std::vector<std::uint8_t> previous(rowBytes, 0), current(rowBytes), trial(fast ? 0 : rowBytes);
    const auto rowOf = [&](std::uint32_t y) {
        return image.pixels + std::size_t{y} * image.width * 4;
    };
    if (!fast && first > 0) {
        packRow(rowOf(first - 1), image.width, layout, previous.data());
    }
    for (std::uint32_t y = first; y < last; ++y) {
        std::uint8_t* line = out + std::size_t{y - first} * (rowBytes + 1);
        if (fast && layout == png_layout::grey) {
            // Grey ink on white, one byte a pixel: unfiltered, the white runs are runs of one
            // byte value that deflate takes as well as zeros, while "sub" turns every
            // anti-aliased edge into two unlike bytes. Measured on handwriting pages and
            // scribbles: 14 to 19 % smaller than "sub", and faster to encode.
            line[0] = none;
            packRow(rowOf(y), image.width, layout, line + 1);
            continue;
        }
        packRow(rowOf(y), image.width, layout, current.data());
        if (fast) {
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
}

// Calls task(i) for every i in [0, count) on up to `threads` threads, the calling one among
// them; the first exception of a call is rethrown once all have returned. Where no thread can be
// started, the calling thread does the rest.
void inParallel(unsigned threads, std::size_t count, const std::function<void(std::size_t)>& task) {
    std::atomic<std::size_t> next{0};
    std::mutex failureLock;
    std::exception_ptr failure;
    const auto work = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            try {
                task(i);
            } catch (...) {
                const std::lock_guard<std::mutex> hold(failureLock);
                if (!failure) {
                    failure = std::current_exception();
                }
                next = count;
            }
        }
    };
    {
        std::vector<std::jthread> helpers;
        const std::size_t wanted = std::min<std::size_t>(std::max(threads, 1u), count);
        for (std::size_t k = 1; k < wanted; ++k) {
            try {
                helpers.emplace_back(work);
            } catch (const std::system_error&) {
                break;
            }
        }
        work();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// The rows of a piece of the image: each piece is filtered and compressed on its own, so that
// pieces go to several threads. Pieces of about this many bytes of scanlines cost a few hundred
// bytes of a 640 KB page (each starts its matches and codes afresh); the cut depends on the image
// only, so the file is the same whatever the thread count.
constexpr std::size_t pieceBytes = std::size_t{128} << 10;

std::uint32_t rowsPerPiece(const rgba_view& image, png_layout layout) {
    const std::size_t rowBytes = channelsOf(layout) * image.width + 1;
    return static_cast<std::uint32_t>(
        std::clamp<std::size_t>(pieceBytes / rowBytes, 1, image.height));
}

struct zlib_stream {
    z_stream stream{};
    zlib_stream() {
        // Raw deflate (no header of its own) that looks only for runs: grey ink pages are runs
        // of white broken by anti-aliased edges, and on handwriting pages and scribbles this
        // takes 13 % fewer bytes than libdeflate's fastest level (zlib's own fastest takes
        // 13 % more) at the speed of either on one thread.
        if (deflateInit2(&stream, 1, Z_DEFLATED, -15, 8, Z_RLE) != Z_OK) {
            throw std::bad_alloc();
        }
    }
    ~zlib_stream() { deflateEnd(&stream); }
    zlib_stream(const zlib_stream&) = delete;
    zlib_stream& operator=(const zlib_stream&) = delete;
};

// One piece's scanlines as deflate blocks: the last piece ends the stream, the others end on a
// byte boundary with an empty stored block (a sync flush), so that the pieces put one after the
// other are one deflate stream.
std::vector<std::uint8_t> deflatePiece(std::vector<std::uint8_t>& scanlines, bool last) {
    zlib_stream z;
    std::vector<std::uint8_t> out(deflateBound(&z.stream, scanlines.size()) + 64);
    z.stream.next_in = scanlines.data();
    z.stream.avail_in = static_cast<uInt>(scanlines.size());
    std::size_t written = 0;
    for (;;) {
        z.stream.next_out = out.data() + written;
        z.stream.avail_out = static_cast<uInt>(out.size() - written);
        const int result = deflate(&z.stream, last ? Z_FINISH : Z_SYNC_FLUSH);
        written = out.size() - z.stream.avail_out;
        if (result == Z_STREAM_ERROR) {
            throw std::logic_error("the PNG's pixels could not be compressed");
        }
        if ((last && result == Z_STREAM_END) || (!last && z.stream.avail_out > 0)) {
            break;
        }
        out.resize(out.size() * 2);  // never with the bound's room; kept for safety
    }
    out.resize(written);
    return out;
}

// The zlib stream of the image's scanlines as fast compression filters them, in pieces
// compressed on up to `threads` threads, joined with the adler-32 of the whole.
std::vector<std::uint8_t> runStream(const rgba_view& image, png_layout layout,
                                    const parallel_runner& run) {
    const std::uint32_t rows = rowsPerPiece(image, layout);
    const std::size_t rowBytes = channelsOf(layout) * image.width + 1;
    const std::size_t pieces = (image.height + rows - 1) / rows;
    std::vector<std::vector<std::uint8_t>> compressed(pieces);
    std::vector<uLong> checksums(pieces);
    std::vector<std::size_t> lengths(pieces);
    run(pieces, [&](std::size_t k) {
        const auto first = static_cast<std::uint32_t>(k * rows);
        const std::uint32_t last = std::min(first + rows, image.height);
        std::vector<std::uint8_t> scanlines(rowBytes * (last - first));
        filterRows(image, layout, png_compression::fast, first, last, scanlines.data());
        checksums[k] =
            adler32(adler32(0, nullptr, 0), scanlines.data(), static_cast<uInt>(scanlines.size()));
        lengths[k] = scanlines.size();
        compressed[k] = deflatePiece(scanlines, k + 1 == pieces);
    });
    std::size_t total = 2 + 4;
    for (const auto& piece : compressed) {
        total += piece.size();
    }
    std::vector<std::uint8_t> stream;
    stream.reserve(total);
    // CMF: deflate with a 32 KiB window; FLG: the fastest level, and the check bits that make
    // CMF * 256 + FLG a multiple of 31.
    stream.push_back(0x78);
    stream.push_back(0x01);
    uLong checksum = checksums[0];
    for (std::size_t k = 0; k < pieces; ++k) {
        stream.insert(stream.end(), compressed[k].begin(), compressed[k].end());
        if (k > 0) {
            checksum = adler32_combine(checksum, checksums[k], static_cast<z_off_t>(lengths[k]));
        }
    }
    for (int shift = 24; shift >= 0; shift -= 8) {
        stream.push_back(static_cast<std::uint8_t>(checksum >> shift));
    }
    return stream;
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

std::vector<std::uint8_t> encodePng(const rgba_image& image, png_compression compression,
                                    unsigned threads) {
    if (image.pixels.size() != std::size_t{image.width} * image.height * 4) {
        throw std::invalid_argument("the pixels do not match the image's size");
    }
    return encodePng(rgba_view{image.pixels.data(), image.width, image.height}, compression,
                     threads);
}

std::vector<std::uint8_t> encodePng(const rgba_view& image, png_compression compression,
                                    unsigned threads) {
    return encodePng(image, compression,
                     [threads](std::size_t count, const std::function<void(std::size_t)>& task) {
                         inParallel(threads, count, task);
                     });
}

std::vector<std::uint8_t> encodePng(const rgba_view& image, png_compression compression,
                                    const parallel_runner& run) {
    if (image.width == 0 || image.height == 0 || image.width > maxPngSide ||
        image.height > maxPngSide) {
        throw std::invalid_argument("a PNG needs a size from 1 x 1 to " +
                                    std::to_string(maxPngSide) + " on a side");
    }
    if (image.pixels == nullptr) {
        throw std::invalid_argument("the image has no pixels");
    }
    // Which channels the image needs, found band by band.
    const std::uint32_t bandRows = std::max<std::uint32_t>(1, (1u << 16) / image.width);
    const std::size_t bands = (image.height + bandRows - 1) / bandRows;
    std::vector<int> needed(bands);
    run(bands, [&](std::size_t b) {
        const auto first = static_cast<std::uint32_t>(b * bandRows);
        needed[b] = channelsNeeded(image, first, std::min(first + bandRows, image.height));
    });
    const int channels = *std::max_element(needed.begin(), needed.end());
    const png_layout layout = channels == 1   ? png_layout::grey
                              : channels == 3 ? png_layout::rgb
                                              : png_layout::rgba;

    std::vector<std::uint8_t> stream;
    if (compression == png_compression::fast && layout == png_layout::grey) {
        stream = runStream(image, layout, run);
    } else {
        // Colour, and the strongest compression: one stream of the whole image from libdeflate
        // (which has no flush to cut it into pieces); only the filtering is spread out. On
        // colour pages libdeflate's fastest level takes 4 to 15 % fewer bytes than the pieces
        // looking for runs, whose "sub" filter leaves the rows' likeness to each other unused.
        const std::size_t rowBytes = channelsOf(layout) * image.width + 1;
        const std::uint32_t rows = rowsPerPiece(image, layout);
        std::vector<std::uint8_t> scanlines(rowBytes * image.height);
        run((image.height + rows - 1) / rows, [&](std::size_t k) {
            const auto first = static_cast<std::uint32_t>(k * rows);
            filterRows(image, layout, compression, first, std::min(first + rows, image.height),
                       scanlines.data() + first * rowBytes);
        });
        std::unique_ptr<libdeflate_compressor, compressor_deleter> compressor(
            libdeflate_alloc_compressor(compression == png_compression::fast ? fastLevel
                                                                             : smallLevel));
        if (!compressor) {
            throw std::bad_alloc();
        }
        stream.resize(libdeflate_zlib_compress_bound(compressor.get(), scanlines.size()));
        const std::size_t size = libdeflate_zlib_compress(
            compressor.get(), scanlines.data(), scanlines.size(), stream.data(), stream.size());
        if (size == 0) {
            // Cannot happen with a buffer of the bound's size.
            throw std::logic_error("the PNG's pixels did not fit the compressor's bound");
        }
        stream.resize(size);
        if (compression == png_compression::small && layout == png_layout::grey) {
            // Grey ink on white is runs and little else: the fast stream can be the smaller.
            std::vector<std::uint8_t> runs = runStream(image, layout, run);
            if (runs.size() < stream.size()) {
                stream = std::move(runs);
            }
        }
    }
    const std::size_t streamSize = stream.size();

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
