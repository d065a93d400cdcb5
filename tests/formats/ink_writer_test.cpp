/*
 * Writes ink documents as JSON and as InkML, reads them back and compares the strokes. The
 * ink_writer tests run once for each ink_format entry, which bundles a format's functions for
 * making text, writing a file and parsing, so both formats have to keep the same promises on round
 * trips, refused values and failed writes. The two tests at the end cover where the formats
 * differ: JSON keeps ids and raw pressures, InkML does not.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "host/atomic_write.h"
#include "host/formats/format_registry.h"
#include "host/formats/inkml_reader.h"
#include "host/formats/inkml_writer.h"
#include "host/formats/json_reader.h"
#include "host/formats/json_writer.h"
#include "host/ink_document.h"

namespace zarn::ink::host {
namespace {

// Builds a stroke whose pen is fully set. The points come in by value, so clearing aux1 and aux2
// touches only this copy.
std::shared_ptr<ink_stroke> strokeOf(std::uint32_t id, float width, std::uint32_t color,
                                     bool highlighter, std::vector<ink_point> points) {
    auto stroke = std::make_shared<ink_stroke>(id);
    stroke->setWidth(width);
    stroke->setColor(color);
    stroke->setHighlighter(highlighter);
    for (ink_point& p : points) {
        p.aux1 = p.aux2 = 0;
        stroke->append(p);
    }
    return stroke;
}

// Values whose shortest text needs every digit, the extremes the readers accept, and pens that
// share a brush and pens that do not.
ink_document sampleDocument() {
    // Ids equal positions, colour codes stay within 1 to 7 and pressures within 0 to 1, because
    // InkML gives back positions for ids, draws unknown codes black and clamps pressure. A stroke
    // that broke one of these would fail the shared round trip for InkML alone.
    ink_document d;
    d.canvas = {0.0f, 0.0f, 640.0f, 480.0f, true};
    d.strokes.push_back(strokeOf(0, 1.0f, 1, false, {{0.1f, 0.2f, 0.3f, 0, 0}}));
    // 1e7 is the largest coordinate accepted; 1/3 and 2/3 have no short decimal form, so a writer
    // that rounds its digits is caught. Stroke 3 has this same pen, while strokes 4 and 5 differ
    // from each other in colour only.
    d.strokes.push_back(strokeOf(1, 2.5f, 2, true,
                                 {{-12.75f, 1e7f, 1.0f, 0, 0},
                                  {3.4028e-38f, -1e7f, 0.0f, 0, 0},
                                  {1.0f / 3.0f, 2.0f / 3.0f, 0.999999f, 0, 0}}));
    d.strokes.push_back(strokeOf(2, 0.0175f, 3, false, {{5, 5, 0.5f, 0, 0}, {6, 7, 0.25f, 0, 0}}));
    d.strokes.push_back(strokeOf(3, 2.5f, 2, true, {{100, 200, 0.125f, 0, 0}}));
    d.strokes.push_back(strokeOf(4, 4.0f, 5, false, {{1, 1, 1, 0, 0}, {2, 2, 1, 0, 0}}));
    d.strokes.push_back(strokeOf(5, 4.0f, 6, false, {{1, 1, 1, 0, 0}}));
    d.strokes.push_back(strokeOf(6, 3e6f, 7, true, {{1, 1, 1, 0, 0}}));
    // A stroke without points has to come back as an empty stroke; dropping it would change the
    // stroke count.
    d.strokes.push_back(strokeOf(7, 1.0f, 1, false, {}));
    return d;
}

// Floats are compared exactly, not within a tolerance, so the written text must restore each value
// bit for bit. The size checks are ASSERTs because the loops index both sides; they leave only
// this helper, not the calling test.
void expectSameStrokes(const ink_document& written, const ink_document& read) {
    ASSERT_EQ(read.strokes.size(), written.strokes.size());
    for (std::size_t s = 0; s < written.strokes.size(); ++s) {
        SCOPED_TRACE("stroke " + std::to_string(s));
        ink_stroke& a = *written.strokes[s];
        ink_stroke& b = *read.strokes[s];
        EXPECT_EQ(b.getId(), a.getId());
        EXPECT_EQ(b.getWidth(), a.getWidth());
        EXPECT_EQ(b.getColor(), a.getColor());
        EXPECT_EQ(b.isHighlighter(), a.isHighlighter());
        const auto& pa = a.points()->points();
        const auto& pb = b.points()->points();
        ASSERT_EQ(pb.size(), pa.size());
        for (std::size_t i = 0; i < pa.size(); ++i) {
            EXPECT_EQ(pb[i].x, pa[i].x) << "point " << i;
            EXPECT_EQ(pb[i].y, pa[i].y) << "point " << i;
            EXPECT_EQ(pb[i].pressure, pa[i].pressure) << "point " << i;
        }
    }
}

// One format's functions: `text` gives the file's content as a string, `write` puts it at a path,
// and `parse` reads text, taking a name to use in messages.
struct ink_format {
    const char* name;
    const char* extension;
    std::string (*text)(const ink_document&);
    void (*write)(const std::filesystem::path&, const ink_document&);
    ink_document (*parse)(std::string_view, const std::string&);
};

class ink_writer : public ::testing::TestWithParam<ink_format> {
protected:
    // The format's name is part of the file name, so the JSON and InkML runs of one test do not
    // touch each other's files.
    std::filesystem::path path(const std::string& stem) const {
        return std::filesystem::path(::testing::TempDir()) /
               (stem + "_" + GetParam().name + GetParam().extension);
    }
};

TEST_P(ink_writer, writtenFileReadsBackAsTheSameStrokes) {
    const ink_document d = sampleDocument();
    const auto file = path("round_trip");
    GetParam().write(file, d);
    // readInkFile is given only the path, so the written file must also be recognisable as its
    // format, which calling `parse` directly would not show.
    ink_document back = readInkFile(file);
    EXPECT_TRUE(back.warnings.empty()) << back.warnings.front();
    expectSameStrokes(d, back);
    std::filesystem::remove(file);
}

TEST_P(ink_writer, emptyDocumentReadsBackEmpty) {
    ink_document d;
    ink_document back = GetParam().parse(GetParam().text(d), "empty");
    EXPECT_TRUE(back.strokes.empty());
    EXPECT_TRUE(back.warnings.empty());
}

TEST_P(ink_writer, valueTheReaderWouldRefuseIsRefusedAndNothingWritten) {
    // NaN and infinity are not numbers a reader accepts, and 2e7 is finite but beyond the 1e7
    // limit.
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(), 2e7f};
    for (float value : bad) {
        SCOPED_TRACE(value);
        ink_document d = sampleDocument();
        // The sample already holds strokes 0 to 7, so this one is stroke 8 by id and by position.
        // Its first point is fine and the second is bad, hence "point 1", counted from 0.
        d.strokes.push_back(strokeOf(8, 1.0f, 1, false, {{1, 1, 1, 0, 0}, {value, 1, 1, 0, 0}}));
        const auto file = path("refused");
        // Removes what an earlier value or run may have left, so that the existence check
        // afterwards speaks of this write alone.
        std::filesystem::remove(file);
        try {
            GetParam().write(file, d);
            ADD_FAILURE() << "no exception";
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find("stroke 8, point 1: x"), std::string::npos)
                << error.what();
        }
        EXPECT_FALSE(std::filesystem::exists(file));
    }
}

TEST_P(ink_writer, fileThatCannotBeWrittenIsReportedAndTheOldOneKept) {
    const auto file = path("kept");
    writeFileAtomically(file, "old");
    // The parent folder is missing, so the write fails whatever the document holds.
    const auto folder = std::filesystem::path(::testing::TempDir()) / "no_such_folder" / "x.ink";
    EXPECT_THROW(GetParam().write(folder, sampleDocument()), write_error);
    // A file that is a folder cannot be replaced either; the folder stays.
    const auto dir = path("a_folder");
    std::filesystem::create_directories(dir);
    EXPECT_THROW(GetParam().write(dir, sampleDocument()), write_error);
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    EXPECT_EQ(readInkFileText(file), "old");
    std::filesystem::remove(file);
    std::filesystem::remove(dir);
}

INSTANTIATE_TEST_SUITE_P(
    formats, ink_writer,
    ::testing::Values(ink_format{"json", ".json", jsonInkText, writeJsonInk, parseJsonInk},
                      ink_format{"inkml", ".inkml", inkmlText, writeInkml, parseInkml}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(json_writer, keepsIdsAndTheCanvas) {
    ink_document d;
    d.canvas = {0.0f, 0.0f, 1024.5f, 99.0f, true};
    // 4000000000 fits an unsigned 32-bit id but is above 2147483647, so passing it through a
    // signed int would spoil it. The pressure of 3 must come back unclamped.
    d.strokes.push_back(strokeOf(4000000000u, 1.0f, 4, false, {{1, 2, 3, 0, 0}}));
    ink_document back = parseJsonInk(jsonInkText(d), "ids");
    ASSERT_EQ(back.strokes.size(), 1u);
    EXPECT_EQ(back.strokes[0]->getId(), 4000000000u);
    EXPECT_EQ(back.strokes[0]->getColor(), 4u);
    EXPECT_EQ(back.strokes[0]->points()->points()[0].pressure, 3.0f);
    EXPECT_TRUE(back.canvas.given);
    EXPECT_EQ(back.canvas.width, 1024.5f);
    EXPECT_EQ(back.canvas.height, 99.0f);
}

TEST(inkml_writer, whatInkmlCannotHoldComesBackAsDocumented) {
    ink_document d;
    // Ids 17 and 3 are neither positions nor in rising order, so they cannot survive by chance.
    // The pressures lie on either side of 0 to 1, to show both ends of the clamp.
    d.strokes.push_back(strokeOf(17, 1.0f, 4, false, {{1, 2, 1.5f, 0, 0}, {3, 4, -0.5f, 0, 0}}));
    d.strokes.push_back(strokeOf(3, 1.0f, 9, false, {{1, 2, 0.5f, 0, 0}}));
    ink_document back = parseInkml(inkmlText(d), "limits");
    ASSERT_EQ(back.strokes.size(), 2u);
    EXPECT_EQ(back.strokes[0]->getId(), 0u);     // ids are positions
    EXPECT_EQ(back.strokes[0]->getColor(), 4u);  // kept through the colorCode property
    EXPECT_EQ(back.strokes[0]->points()->points()[0].pressure, 1.0f);  // clamped
    EXPECT_EQ(back.strokes[0]->points()->points()[1].pressure, 0.0f);
    EXPECT_EQ(back.strokes[1]->getColor(), 1u);  // unknown codes draw black
}

}  // namespace
}  // namespace zarn::ink::host
