#include "host/formats/gzip_inflate.h"

#include <libdeflate.h>

#include <algorithm>
#include <memory>

#include "host/ink_document.h"

namespace zarn::ink::host {

namespace {

struct decompressor_deleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// The size a member says it unpacks to (its last four bytes, modulo 2^32): only a first guess,
// since a damaged or hostile file may say anything.
std::size_t statedSize(std::string_view member) {
    if (member.size() < 18) {
        return 0;
    }
    const auto* tail = reinterpret_cast<const unsigned char*>(member.data() + member.size() - 4);
    return static_cast<std::size_t>(tail[0]) | static_cast<std::size_t>(tail[1]) << 8 |
           static_cast<std::size_t>(tail[2]) << 16 | static_cast<std::size_t>(tail[3]) << 24;
}

}  // namespace

bool gzipAvailable() {
    return true;
}

std::string gunzip(std::string_view bytes, const std::string& name, std::size_t limit) {
    std::unique_ptr<libdeflate_decompressor, decompressor_deleter> decompressor(
        libdeflate_alloc_decompressor());
    if (!decompressor) {
        throw std::bad_alloc();
    }
    std::string out;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::string_view member = bytes.substr(at);
        if (member.size() < 2 || member[0] != '\x1F' || member[1] != '\x8B') {
            throw ink_file_error(
                name, "",
                at == 0 ? "not gzip data" : "bytes after the gzip data that are not gzip");
        }
        // Room for what the member says it holds, at least four times its size, grown by
        // doubling, never beyond the limit.
        const std::size_t room = limit - out.size();
        std::size_t capacity =
            std::min(room, std::max({statedSize(member), member.size() * 4, std::size_t{4096}}));
        for (;;) {
            const std::size_t start = out.size();
            out.resize(start + capacity);
            std::size_t used = 0, written = 0;
            const libdeflate_result result =
                libdeflate_gzip_decompress_ex(decompressor.get(), member.data(), member.size(),
                                              out.data() + start, capacity, &used, &written);
            if (result == LIBDEFLATE_SUCCESS) {
                out.resize(start + written);
                at += used;
                break;
            }
            out.resize(start);
            if (result != LIBDEFLATE_INSUFFICIENT_SPACE) {
                throw ink_file_error(name, "",
                                     "a gzip file whose data is cut short or damaged (at byte " +
                                         std::to_string(at) + " of the file)");
            }
            if (capacity >= room) {
                throw ink_file_error(name, "",
                                     "a gzip file that decompresses to more than the " +
                                         std::to_string(limit) + " bytes accepted");
            }
            capacity = std::min(room, capacity * 2);
        }
    }
    return out;
}

}  // namespace zarn::ink::host
