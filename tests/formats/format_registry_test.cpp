/*
 * Feeds byte strings built in memory to the ink readers and checks which format they are taken
 * for, what is read from them, and the exact wording of a refusal. gzipped and utf16 wrap plain
 * text in an outer encoding, and faultOf turns a refusal into its message so that tables of cases
 * can compare strings. Names such as x.json are deliberately at odds with much of the content, so
 * the verdict has to come from the bytes. The tests share only constants and these helpers, and so
 * can run in any order.
 */
#include <gtest/gtest.h>

#include <libdeflate.h>

#include <memory>
#include <string>
#include <vector>

#include "host/formats/format_registry.h"
#include "host/formats/format_sniff.h"
#include "host/formats/gzip_inflate.h"
#include "host/ink_document.h"

namespace zarn::ink::host {
namespace {

using namespace std::string_literals;

// The buffer starts at libdeflate's upper bound for this size, so compression cannot run out of
// room, and is then cut to the bytes really written. Without the cut, leftover zeros would follow
// the gzip data as stray bytes.
std::string gzipped(std::string_view text) {
    std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> compressor(
        libdeflate_alloc_compressor(6), libdeflate_free_compressor);
    std::string out(libdeflate_gzip_compress_bound(compressor.get(), text.size()), '\0');
    out.resize(libdeflate_gzip_compress(compressor.get(), text.data(), text.size(), out.data(),
                                        out.size()));
    return out;
}

// Widens each char to two bytes by adding a zero byte, which is right for ASCII only. "A" becomes
// 00 41 big-endian and 41 00 little-endian; `mark` puts FE FF or FF FE in front.
std::string utf16(std::string_view ascii, bool bigEndian, bool mark) {
    std::string out = mark ? (bigEndian ? "\xFE\xFF"s : "\xFF\xFE"s) : ""s;
    for (char c : ascii) {
        out += bigEndian ? '\0' : c;
        out += bigEndian ? c : '\0';
    }
    return out;
}

// Gives the refusal's message, or "accepted" when nothing is thrown, so a wrongly accepted file
// shows up as a plain string mismatch. Exceptions of another type pass through and fail the test.
std::string faultOf(std::string_view bytes, const std::string& name) {
    try {
        readInk(bytes, name);
    } catch (const ink_file_error& error) {
        return error.what();
    }
    return "accepted";
}

constexpr const char* jsonInk = R"({"strokes": [{"points": [[1, 2], [3, 4]]}]})";
// The declaration says UTF-16 although these bytes are 8-bit; utf16() makes the encodings that
// match it.
constexpr const char* iamSession = R"(<?xml version="1.0" encoding="UTF-16"?>
<WhiteboardCaptureSession><StrokeSet><Stroke colour="black">
<Point x="10" y="20" time="1"/><Point x="30" y="40" time="2"/>
</Stroke></StrokeSet></WhiteboardCaptureSession>
)";

// Files of formats that hold no ink are named for what they are, whatever they are called.
TEST(format_registry, namesTheFormatOfAFileThatHoldsNoInk) {
    struct foreign_case {
        const char* label;
        // A std::string rather than a char pointer, because many signatures hold zero bytes: the
        // `s` suffix keeps them, where a pointer would end the text at the first one.
        std::string bytes;
        std::string message;
    };
    // 257 + 5 + 250 = 512 bytes, one tar block, with the "ustar" magic at offset 257 where the tar
    // format puts it.
    const std::string tarHeader = std::string(257, '\0') + "ustar" + std::string(250, '\0');
    // The zip case is 4 + 18 = 22 bytes, an end-of-directory record alone, which is a complete
    // empty archive. The damaged one has a member's signature but only 8 bytes, too few for that
    // record. In the gzip cases the message names the content, and a second gzip layer is refused
    // rather than opened.
    const foreign_case cases[] = {
        {"png", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, "x.json: a PNG image, not ink"},
        {"jpeg", "\xFF\xD8\xFF\xE0\0\x10JFIF"s, "x.json: a JPEG image, not ink"},
        {"zip", "PK\x05\x06"s + std::string(18, '\0'), "x.json: a zip archive, not ink"},
        {"damaged zip", "PK\x03\x04\x14\0\0\0"s,
         "x.json: a damaged zip archive: shorter than its directory's end"},
        {"wave", "RIFF\x24\0\0\0WAVEfmt "s, "x.json: a RIFF file (WAVE audio), not ink"},
        {"riff", "RIFF\x24\0\0\0XXXX"s, "x.json: a RIFF file, not ink"},
        {"pdf", "%PDF-1.7\n"s, "x.json: a PDF document, not ink"},
        {"tar", tarHeader, "x.json: a tar archive, not ink"},
        {"binary", "\x01\x02\x03\x04"s, "x.json: binary data of no format read here, not ink"},
        {"svg", "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>"s,
         "x.json: an SVG image, not ink"},
        {"empty", " \n\t"s, "x.json: an empty file, no ink"},
        {"markdown", "# Sources\n\nWhere the files come from.\n"s,
         "x.json: text that is neither JSON nor XML, not ink"},
        {"csv", "x,y\n1,2\n"s, "x.json: text that is neither JSON nor XML, not ink"},
        {"a lone JSON number", "42\n"s,
         "x.json:/: expected an object or an array at the top, found a number"},
        {"gzip of text", gzipped("hello, world\n"s),
         "x.json: a gzip file whose content is text that is neither JSON nor XML, not ink"},
        {"gzip of a png", gzipped("\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s),
         "x.json: a gzip file whose content is a PNG image, not ink"},
        {"gzip of binary", gzipped("\x01\x02\x03"s),
         "x.json: a gzip file whose content is not a Xournal++ document nor other ink"},
        {"gzip of gzip", gzipped(gzipped(jsonInk)),
         "x.json: a gzip file whose content is another gzip file, not ink"},
    };
    for (const foreign_case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(faultOf(c.bytes, "x.json"), c.message);
    }
}

TEST(format_registry, opensGzipAndReadsWhatItHolds) {
    const ink_file file = readInkParts(gzipped(jsonInk), "ink.json.gz");
    EXPECT_EQ(file.format, "json");
    ASSERT_EQ(file.parts.size(), 1u);
    EXPECT_EQ(file.parts[0].document.strokes.size(), 1u);
    // Members one after another are one stream, as gunzip reads them.
    const std::string text = R"({"strokes": [{"points": [[1, 2], [3, 4]]}, {"points": [[5, 6]]}]})";
    // Byte 20 falls inside the key "points" of the first stroke, so neither half is JSON by
    // itself. Two strokes can come back only if the members are joined before parsing.
    const std::string twoMembers = gzipped(text.substr(0, 20)) + gzipped(text.substr(20));
    EXPECT_EQ(readInk(twoMembers, "two.gz").strokes.size(), 2u);
}

TEST(format_registry, refusesDamagedGzipAndHoldsItsContentToTheInputLimit) {
    const std::string whole = gzipped(jsonInk);
    // A gzip member ends in 8 bytes of checksum and length. Dropping 6 leaves the compressed data
    // whole but its trailer cut, and that alone must be enough to refuse the file.
    EXPECT_EQ(faultOf(whole.substr(0, whole.size() - 6), "cut.json.gz"),
              "cut.json.gz: a gzip file whose data is cut short or damaged (at byte 0 of the "
              "file)");
    EXPECT_EQ(faultOf(whole + "junk", "tail.gz"),
              "tail.gz: bytes after the gzip data that are not gzip");
    // A bomb: a few hundred kilobytes that unpack to more than the input limit. The limit on
    // what is written is the file limit itself, so nothing larger is ever allocated.
    const std::string mebibyteOfZeros = gzipped(std::string(1u << 20, '\0'));
    std::string bomb;
    // The bound is inclusive: with the limit at 134217728 bytes (128 MiB) the loop runs 129 times,
    // so the content is one mebibyte over.
    for (std::uintmax_t unpacked = 0; unpacked <= maxInkFileBytes; unpacked += 1u << 20) {
        bomb += mebibyteOfZeros;
    }
    // Keeps the compressed file itself far below the limit, so the refusal that follows can only
    // be about the unpacked size.
    ASSERT_LT(bomb.size(), std::size_t{1} << 20);
    EXPECT_EQ(faultOf(bomb, "bomb.xopp"),
              "bomb.xopp: a gzip file that decompresses to more than the 134217728 bytes "
              "accepted");
    // The limit holds for gunzip with any limit, exactly: the content's own size is accepted.
    const std::string kilobyte = gzipped(std::string(1024, 'a'));
    EXPECT_EQ(gunzip(kilobyte, "k.gz", 1024).size(), 1024u);
    EXPECT_THROW(gunzip(kilobyte, "k.gz", 1023), ink_file_error);
}

// UTF-16 text, with or without a byte order mark, goes to the reader its root element names.
TEST(format_registry, readsUtf16TextByItsContent) {
    // The 8-bit reading is the yardstick: the UTF-16 variants below must give the same warnings as
    // it does, no more and no fewer.
    const ink_document plain = readInk(iamSession, "a.xml");
    ASSERT_EQ(plain.strokes.size(), 1u);
    for (bool bigEndian : {false, true}) {
        for (bool mark : {false, true}) {
            // The two digits are bigEndian then mark: "01" is little-endian with a byte order
            // mark.
            SCOPED_TRACE(std::to_string(bigEndian) + std::to_string(mark));
            const ink_document d = readInk(utf16(iamSession, bigEndian, mark), "a.xml");
            ASSERT_EQ(d.strokes.size(), 1u);
            EXPECT_EQ(d.strokes[0]->points()->points().size(), 2u);
            EXPECT_EQ(d.strokes[0]->points()->points()[1].y, 40.0f);
            EXPECT_EQ(d.warnings, plain.warnings);
        }
    }
    EXPECT_EQ(readInk(utf16(jsonInk, false, true), "u.json").strokes.size(), 1u);
    // The mark and the widened text make an even count, so one extra byte leaves half a code unit
    // at the end.
    const std::string odd = utf16(jsonInk, false, true) + "x";
    EXPECT_EQ(faultOf(odd, "odd.json"), "odd.json: UTF-16 text of an odd number of bytes (" +
                                            std::to_string(odd.size()) + ")");
    // After the mark (bytes 0-1) and "{" (2-3) comes the unit D800 at byte 4, followed by "}"
    // instead of a low surrogate. The reported offset therefore counts the mark.
    EXPECT_EQ(faultOf("\xFF\xFE{\0\x00\xD8}\0"s, "s.json"),
              "s.json:byte 4: a UTF-16 high surrogate without a low one after it");
}

TEST(format_registry, sniffsTextByItsFirstCharacterAndNdjsonByWholeLines) {
    struct sniff_case {
        const char* text;
        byte_kind kind;
    };
    // Text counts as ndjson when a line that is a whole object is followed by another object.
    // Blank lines and CRLF endings do not matter. A first line that leaves a brace or bracket
    // open, as pretty-printed or cut-off JSON does, makes it one JSON text.
    const sniff_case cases[] = {
        {"\xEF\xBB\xBF  <ink/>", byte_kind::xml},
        {"[1]", byte_kind::json},
        {"{\"a\": 1}", byte_kind::json},
        {"{\"a\": 1}\n{\"a\": 2}\n", byte_kind::ndjson},
        {"\n{\"a\": 1}\r\n\r\n{\"a\": 2}", byte_kind::ndjson},
        {"{\"a\": 1 oops}\n{\"a\": 2}\n", byte_kind::ndjson},        // the second line decides
        {"{\n  \"a\": {\n    \"b\": 1\n  }\n}\n", byte_kind::json},  // pretty-printed
        {"{\"a\":\n{\"b\": 1}}", byte_kind::json},
        {"{\"strokes\": [\n  {\"points\": [[1, 2]]}\n ]}\n", byte_kind::json},  // ours
        {"{\"a\": 1 oops\n{\"a\": 2}\n", byte_kind::json},  // cut short: one JSON text
        {"hello", byte_kind::text},
    };
    for (const sniff_case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(sniffBytes(c.text).kind, c.kind);
    }
}

}  // namespace
}  // namespace zarn::ink::host
