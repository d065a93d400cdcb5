/*
 * Tests the reading of Xournal files as plain XML, as gzip and as a zip package, all made in
 * memory from one sample document. The gzip and zip helpers wrap the text, the reader has to
 * recognise the wrapping from the bytes, and the pages are then compared with what the sample
 * holds. Other cases cover the choice of pages, error messages that give the file and the line,
 * and widths the reader recovers from instead of refusing.
 */
#include <gtest/gtest.h>

#include <libdeflate.h>

#include <memory>
#include <string>
#include <vector>

#include "host/formats/format_registry.h"
#include "host/formats/stroke_widths.h"

namespace zarn::ink::host {
namespace {

using namespace std::string_literals;

// Two pages as Xournal++ writes them, cut down: pen, highlighter and eraser, per-point widths, a
// white stroke on a white page, text, and a second page on yellow paper.
constexpr const char* document = R"(<?xml version="1.0" standalone="no"?>
<xournal creator="xournalpp 1.2.8" fileversion="4">
<title>Xournal++ document</title>
<preview>iVBORw0KGgo=</preview>
<page width="595.27" height="841.89">
<background type="solid" color="#ffffffff" style="lined"/>
<layer>
<stroke tool="pen" color="#002e99ff" width="2.26 1 2 4">10 10 20 20 30 30 40 40</stroke>
<stroke tool="highlighter" color="#ffe16b7f" width="10">50 50 60 50</stroke>
<stroke tool="eraser" color="#ffffffff" width="8.5">10 10 40 40</stroke>
<stroke tool="pen" color="#ffffffff" width="2">70 70 80 80</stroke>
<text font="Sans" size="12" x="1" y="2" color="#000000ff">hi</text>
</layer>
<layer><stroke tool="pen" color="#ff000080" width="1.41">5 5 6 6</stroke></layer>
</page>
<page width="100" height="50">
<background type="solid" color="yellow" style="plain"/>
<layer><stroke tool="pen" color="lightblue" width="1">1 2 3 4</stroke>
<stroke tool="pen" color="#ffff80ff" width="1">5 5 9 9</stroke></layer>
</page>
</xournal>
)";

std::string gzipped(std::string_view text) {
    // The unique_ptr carries libdeflate's own release function, so the compressor is freed on
    // return.
    std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> compressor(
        libdeflate_alloc_compressor(6), libdeflate_free_compressor);
    // The string first takes the largest size the output can have, because libdeflate writes into
    // a buffer of fixed size; the call returns the bytes really used, and the resize drops the
    // rest.
    std::string out(libdeflate_gzip_compress_bound(compressor.get(), text.size()), '\0');
    out.resize(libdeflate_gzip_compress(compressor.get(), text.data(), text.size(), out.data(),
                                        out.size()));
    return out;
}

// Numbers in a zip are stored with the low byte first. Bits above the 16th are dropped, which
// put32 relies on only for its own halves.
void put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A zip of stored entries, as a Xournal++ package holds its parts.
std::string zipped(const std::vector<std::pair<std::string, std::string>>& entries) {
    // The entries go straight to out while their directory records gather apart, because a zip
    // keeps its directory after all the entries.
    std::string out, directory;
    for (const auto& [name, data] : entries) {
        const auto crc = static_cast<std::uint32_t>(libdeflate_crc32(0, data.data(), data.size()));
        // Must be taken before the header is written, as the directory has to point at the
        // header's first byte. The first entry is at 0; after a header of 30 bytes, the 8 of the
        // name mimetype and its 21 of data, the second is at 59.
        const auto offset = static_cast<std::uint32_t>(out.size());
        put32(out, 0x04034b50u);
        put16(out, 20);
        put16(out, 0);
        put16(out, 0);  // stored
        put32(out, 0);
        put32(out, crc);
        // The size is written twice, packed and unpacked, and the two are equal because the data
        // is stored as it is.
        put32(out, static_cast<std::uint32_t>(data.size()));
        put32(out, static_cast<std::uint32_t>(data.size()));
        put16(out, static_cast<std::uint32_t>(name.size()));
        put16(out, 0);
        out += name + data;
        // The directory record repeats the checksum, the sizes and the length of the name from the
        // local header, and adds the offset of that header. The two must agree for a reader to
        // accept the entry.
        put32(directory, 0x02014b50u);
        put16(directory, 20);
        put16(directory, 20);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, crc);
        put32(directory, static_cast<std::uint32_t>(data.size()));
        put32(directory, static_cast<std::uint32_t>(data.size()));
        put16(directory, static_cast<std::uint32_t>(name.size()));
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, offset);
        directory += name;
    }
    // Taken before the directory is appended, so that it is the offset where the directory begins;
    // the closing record needs it to lead a reader there.
    const auto start = static_cast<std::uint32_t>(out.size());
    out += directory;
    put32(out, 0x06054b50u);
    put16(out, 0);
    put16(out, 0);
    // The number of entries on this disk and in all, equal because the archive is in one piece.
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put32(out, static_cast<std::uint32_t>(directory.size()));
    put32(out, start);
    put16(out, 0);
    return out;
}

// The half width the library draws a point at: the stroke's width times the pressure, held to
// the pressure floor.
float drawnHalfWidth(const ink_stroke& stroke, std::size_t point) {
    return stroke.width() * std::max(stroke.points()->points()[point].pressure, pressureFloor);
}

TEST(xournal_reader, readsEveryPageWithItsInkAndLeavesOutWhatIsNot) {
    const ink_file file = readInkParts(document, "notes.xopp");
    EXPECT_EQ(file.format, "xournal");
    EXPECT_EQ(file.kind, part_kind::page);
    ASSERT_EQ(file.parts.size(), 2u);
    EXPECT_EQ(file.parts[0].label, "page-1");
    const ink_document& page = file.parts[0].document;
    EXPECT_TRUE(page.canvas.given);
    EXPECT_EQ(page.canvas.width, 595.27f);
    EXPECT_EQ(page.canvas.height, 841.89f);
    // Pen, highlighter and the second layer's pen; not the eraser, not white on white.
    ASSERT_EQ(page.strokes.size(), 3u);
    ink_stroke& pen = *page.strokes[0];
    EXPECT_EQ(pen.getColor(), 5u);  // a dark blue
    EXPECT_FALSE(pen.isHighlighter());
    // Widths 1, 2, 4 for the first three points, the last keeping the one before it.
    const float expected[] = {0.5f, 1.0f, 2.0f, 2.0f};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(drawnHalfWidth(pen, i), expected[i]) << i;
    }
    ink_stroke& marker = *page.strokes[1];
    EXPECT_TRUE(marker.isHighlighter());
    EXPECT_EQ(marker.getColor(), 3u);
    // The width in the file is the full one, 10, and the stroke keeps half of it.
    EXPECT_EQ(marker.getWidth(), 5.0f);
    ink_stroke& translucent = *page.strokes[2];
    EXPECT_EQ(translucent.getColor(), 2u);
    EXPECT_TRUE(translucent.isHighlighter());  // half opaque red
    // The id equals the position among the strokes kept, so the eraser and the white stroke before
    // it leave no gap.
    EXPECT_EQ(translucent.getId(), 2u);
    const std::vector<std::string> warnings = {
        "notes.xopp:5: page 1: 1 element other than strokes skipped (text): only strokes are ink"};
    EXPECT_EQ(page.warnings, warnings);
    const std::vector<std::string> notes = {
        "notes.xopp:10: eraser strokes are not ink; left out",
        "notes.xopp:11: strokes in the page's own colour left out (the page hides them)"};
    EXPECT_EQ(page.notes, notes);

    // Xournal's own colour names; a pale yellow stroke on yellow paper is hidden by it.
    const ink_document& second = file.parts[1].document;
    // Of the two strokes only the light blue one is left.
    ASSERT_EQ(second.strokes.size(), 1u);
    EXPECT_EQ(second.strokes[0]->getColor(), 5u);  // light blue
    EXPECT_EQ(second.canvas.width, 100.0f);
}

TEST(xournal_reader, opensGzipAndZipAndPicksPages) {
    // Pages are counted from 1 and a range includes both ends, so {2, 2} asks for the second page
    // alone.
    const ink_file gz = readInkParts(gzipped(document), "notes.xopp", {part_range{2, 2}});
    ASSERT_EQ(gz.parts.size(), 1u);
    // A part keeps its number in the file, and partCount counts the whole file, whatever was
    // picked.
    EXPECT_EQ(gz.parts[0].number, 2u);
    EXPECT_EQ(gz.partCount, 2u);
    const std::string package = zipped({{"mimetype", "application/xournal++"},
                                        {"content.xml", document},
                                        {"META-INF/version", "current=4\n"}});
    // The document has to be found among the package's other entries, and it must give the same
    // three strokes as the plain text does.
    const ink_file zip = readInkParts(package, "new.xopp");
    EXPECT_EQ(zip.parts.size(), 2u);
    EXPECT_EQ(zip.parts[0].document.strokes.size(), 3u);
    try {
        // A page past the end is an error and not an empty result.
        readInkParts(package, "new.xopp", {part_range{3, 3}});
        ADD_FAILURE() << "accepted";
    } catch (const ink_file_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "new.xopp: page 3 asked for, but the file has 2 pages");
    }
    // A zip without a document is no ink; a damaged checksum is named.
    try {
        readInk(zipped({{"readme.txt", "hello"}}), "a.zip");
        ADD_FAILURE() << "accepted";
    } catch (const ink_file_error& error) {
        EXPECT_EQ(std::string(error.what()), "a.zip: a zip archive, not ink");
    }
    std::string damaged = package;
    // The text can be found in the package because its entries are not compressed. Changing one
    // byte leaves the recorded checksum as it was, so the two no longer match.
    damaged[damaged.find("<xournal")] = '[';
    EXPECT_THROW(readInk(damaged, "d.xopp"), ink_file_error);
}

TEST(xournal_reader, faultsNameTheFileAndTheLine) {
    struct fault {
        const char* text;
        const char* expected;
    };
    const fault faults[] = {
        {"<xournal>\n<page width='0' height='10'/></xournal>",
         "f.xopp:2: a page whose width is not a number greater than 0 and at most 1e6"},
        {"<xournal><page width='10' height='10'><layer>\n<stroke width='1'>1 2 3</stroke>"
         "</layer></page></xournal>",
         "f.xopp:2: a stroke whose coordinates are not pairs of numbers"},
        {"<xournal><page width='10' height='10'><layer>\n<stroke width='x'>1 2</stroke>"
         "</layer></page></xournal>",
         "f.xopp:2: a stroke whose width is not a number from 0 to 1e7"},
        {"<xournal><page width='10' height='10'><layer>\n<stroke width='1'>1 2e8</stroke>"
         "</layer></page></xournal>",
         "f.xopp:2: a stroke point beyond 1e7 in magnitude"},
        {"<xournal><title/></xournal>", "f.xopp: a Xournal document without pages"},
    };
    for (const fault& f : faults) {
        SCOPED_TRACE(f.text);
        try {
            readInk(f.text, "f.xopp");
            ADD_FAILURE() << "accepted";
        } catch (const ink_file_error& error) {
            EXPECT_EQ(std::string(error.what()), f.expected);
        }
    }
    // What the application writes when a device fails to report, it recovers from, and so do
    // we: widths that are not numbers give up the pressure; widths not above 0 lose their points.
    const ink_document d = readInk(
        "<xournal><page width='10' height='10'><layer>"
        "<stroke width='1 nan 0.5 0.5'>1 1 2 2 3 3 4 4</stroke>"
        "<stroke width='2 0.5 -0.2 0.5'>1 1 2 2 3 3 4 4</stroke></layer></page></xournal>",
        "w.xopp");
    ASSERT_EQ(d.strokes.size(), 2u);
    // The nan costs the first stroke its pressure but none of its four points, and its constant
    // width is half of the leading 1.
    EXPECT_EQ(d.strokes[0]->points()->points().size(), 4u);
    EXPECT_EQ(d.strokes[0]->getWidth(), 0.5f);
    // The width of -0.2 belongs to the second point, so that point is lost and three remain.
    EXPECT_EQ(d.strokes[1]->points()->points().size(), 3u);
    // One warning for each of the two strokes.
    EXPECT_EQ(d.warnings.size(), 2u) << ::testing::PrintToString(d.warnings);
}

}  // namespace
}  // namespace zarn::ink::host
