/*
 * Unpacks gzip data and single zip entries in memory with libdeflate, holding the output to the
 * caller's limit. gunzip walks the members from front to back and appends each to one string,
 * retrying with a larger buffer when space runs out. unzipEntry works from the back: it finds the
 * end record, walks the central directory to the wanted name, then follows that entry to its data
 * and checks the CRC. le16 and le32 do no range checks, so their callers must establish that the
 * bytes exist. Faults of the data leave as ink_file_error.
 */
#include "host/formats/gzip_inflate.h"

#include <libdeflate.h>

#include <algorithm>
#include <memory>

#include "host/ink_document.h"

namespace zarn::ink::host {

namespace {

// Lets unique_ptr free the decompressor on the paths that throw as well as on return.
struct decompressor_deleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// The size a member says it unpacks to (its last four bytes, modulo 2^32): only a first guess,
// since a damaged or hostile file may say anything.
std::size_t statedSize(std::string_view member) {
    // A gzip member has at least 10 bytes of header and 8 of trailer; anything shorter has no size
    // field to read.
    if (member.size() < 18) {
        return 0;
    }
    const auto* tail = reinterpret_cast<const unsigned char*>(member.data() + member.size() - 4);
    return static_cast<std::size_t>(tail[0]) | static_cast<std::size_t>(tail[1]) << 8 |
           static_cast<std::size_t>(tail[2]) << 16 | static_cast<std::size_t>(tail[3]) << 24;
}

std::uint32_t le16(std::string_view bytes, std::size_t at) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8;
}

// The halves are already 32-bit unsigned values, so shifting the upper one by 16 loses nothing.
// Bytes at to at + 3 must exist.
std::uint32_t le32(std::string_view bytes, std::size_t at) {
    return le16(bytes, at) | le16(bytes, at + 2) << 16;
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
    // One decompressor serves all members in turn. Empty input skips the loop and gives an empty
    // string.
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
        // A member of 1000 bytes that states 50000 gets 50000 at once; if it states 0 it starts
        // with 4096, as four times its size is only 4000. The room cannot wrap below zero, because
        // what earlier members wrote was held to the room they had.
        std::size_t capacity =
            std::min(room, std::max({statedSize(member), member.size() * 4, std::size_t{4096}}));
        for (;;) {
            const std::size_t start = out.size();
            out.resize(start + capacity);
            std::size_t used = 0, written = 0;
            const libdeflate_result result =
                libdeflate_gzip_decompress_ex(decompressor.get(), member.data(), member.size(),
                                              out.data() + start, capacity, &used, &written);
            // used is how much input this member took, which is where the next one must begin;
            // written may be less than the capacity, so the string is cut to it.
            if (result == LIBDEFLATE_SUCCESS) {
                out.resize(start + written);
                at += used;
                break;
            }
            // Drops the failed attempt, because the retry decompresses the member again from its
            // first byte and must append at the same place.
            out.resize(start);
            if (result != LIBDEFLATE_INSUFFICIENT_SPACE) {
                throw ink_file_error(name, "",
                                     "a gzip file whose data is cut short or damaged (at byte " +
                                         std::to_string(at) + " of the file)");
            }
            // The buffer already had all the room left, so more space is not allowed. This also
            // ends the loop when the room is 0, where doubling would never grow the buffer.
            if (capacity >= room) {
                throw ink_file_error(name, "",
                                     "a gzip file that decompresses to more than the " +
                                         std::to_string(limit) + " bytes accepted");
            }
            // With a limit of 10000 and nothing written yet, 4096 grows to 8192 and then to 10000;
            // a further failure for space is refused above.
            capacity = std::min(room, capacity * 2);
        }
    }
    return out;
}

// Takes the first directory entry whose name equals `entry` byte for byte. Entries before it are
// passed over without looking at their data, so a fault there goes unreported.
std::optional<std::string> unzipEntry(std::string_view bytes, std::string_view entry,
                                      const std::string& name, std::size_t limit) {
    auto damaged = [&](const std::string& what) -> ink_file_error {
        return ink_file_error(name, "", "a damaged zip archive: " + what);
    };
    // The end of the central directory: 22 bytes and a comment of at most 65535 bytes.
    constexpr std::size_t endSize = 22;
    if (bytes.size() < endSize) {
        throw damaged("shorter than its directory's end");
    }
    std::size_t end = std::string_view::npos;
    // The lowest place the end record can start, given the longest comment: 4443 in a file of
    // 70000 bytes, 0 in one of 100.
    const std::size_t lowest = bytes.size() > endSize + 65535 ? bytes.size() - endSize - 65535 : 0;
    // The decrement happens in the test, so the body sees size - 22 first and lowest last, and the
    // unsigned index does not wrap inside it. Searching backwards finds the record nearest the
    // end.
    for (std::size_t at = bytes.size() - endSize + 1; at-- > lowest;) {
        if (le32(bytes, at) == 0x06054b50u) {
            end = at;
            break;
        }
    }
    if (end == std::string_view::npos) {
        throw damaged("no end of its directory");
    }
    const std::uint32_t entries = le16(bytes, end + 10);
    const std::size_t directorySize = le32(bytes, end + 12);
    const std::size_t directory = le32(bytes, end + 16);
    // The first test must come first: it keeps end - directory from wrapping.
    if (directory > end || directorySize > end - directory) {
        throw damaged("its directory lies outside the file");
    }
    std::size_t at = directory;
    for (std::uint32_t i = 0; i < entries; ++i) {
        if (at + 46 > directory + directorySize || le32(bytes, at) != 0x02014b50u) {
            throw damaged("a directory entry cut short");
        }
        const std::uint32_t flags = le16(bytes, at + 8);
        const std::uint32_t method = le16(bytes, at + 10);
        const std::uint32_t crc = le32(bytes, at + 16);
        const std::size_t packed = le32(bytes, at + 20);
        const std::size_t unpacked = le32(bytes, at + 24);
        const std::size_t nameLength = le16(bytes, at + 28);
        const std::size_t extraLength = le16(bytes, at + 30);
        const std::size_t commentLength = le16(bytes, at + 32);
        const std::size_t local = le32(bytes, at + 42);
        if (at + 46 + nameLength > directory + directorySize) {
            throw damaged("a directory entry cut short");
        }
        const std::string_view entryName = bytes.substr(at + 46, nameLength);
        // Moves on before the name is compared, so `continue` lands on the next entry. The extra
        // field and comment are not range-checked here; the test at the top of the loop catches a
        // position past the directory.
        at += 46 + nameLength + extraLength + commentLength;
        if (entryName != entry) {
            continue;
        }
        if ((flags & 1u) != 0) {
            throw ink_file_error(name, "",
                                 "a zip archive whose " + std::string(entry) + " is encrypted");
        }
        if (method != 0 && method != 8) {
            throw ink_file_error(name, "",
                                 "a zip archive whose " + std::string(entry) +
                                     " is compressed by a method other than deflate");
        }
        // Must precede the resize below, which allocates whatever size the archive states.
        if (unpacked > limit) {
            throw ink_file_error(name, "",
                                 "a zip archive whose " + std::string(entry) +
                                     " is larger than the " + std::to_string(limit) +
                                     " bytes accepted");
        }
        if (local + 30 > bytes.size() || le32(bytes, local) != 0x04034b50u) {
            throw damaged("an entry's header lies outside the file");
        }
        // The local header's own name and extra lengths are used, since its extra field may differ
        // in length from the directory's. The sizes come from the directory, because a zip written
        // as a stream may leave them zero in the local header.
        const std::size_t data = local + 30 + le16(bytes, local + 26) + le16(bytes, local + 28);
        if (data > bytes.size() || packed > bytes.size() - data) {
            throw damaged("an entry's data lies outside the file");
        }
        const std::string_view stored = bytes.substr(data, packed);
        std::string out;
        if (method == 0) {
            if (packed != unpacked) {
                throw damaged("a stored entry whose sizes differ");
            }
            out.assign(stored);
        } else {
            std::unique_ptr<libdeflate_decompressor, decompressor_deleter> decompressor(
                libdeflate_alloc_decompressor());
            if (!decompressor) {
                throw std::bad_alloc();
            }
            out.resize(unpacked);
            std::size_t written = 0;
            // Zip entries hold raw deflate data without a gzip wrapper. Given a place for the
            // written count, libdeflate reports success for short output too, hence the separate
            // comparison with the stated size.
            if (libdeflate_deflate_decompress(decompressor.get(), stored.data(), stored.size(),
                                              out.data(), out.size(),
                                              &written) != LIBDEFLATE_SUCCESS ||
                written != unpacked) {
                throw damaged(std::string(entry) + " does not decompress to its stated size");
            }
        }
        // Covers stored and deflated entries alike, as both have filled out by now.
        if (libdeflate_crc32(0, out.data(), out.size()) != crc) {
            throw damaged(std::string(entry) + " fails its checksum");
        }
        return out;
    }
    // A missing entry is not a fault of the archive, so the caller gets an empty optional and
    // decides.
    return std::nullopt;
}

}  // namespace zarn::ink::host
