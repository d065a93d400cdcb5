// render on files of several drawings: a picture per record or page, the ones asked for, contact
// sheets, and a bad record that does not stop the others.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/png_io.h"
#include "tests/inkr/run_inkr.h"

namespace zarn::ink::inkr::test {
namespace {

namespace fs = std::filesystem;

// A record's drawing is a list of strokes, and a stroke is a list of xs and a list of ys of equal
// length: this one is a single stroke through (10,10), (200,80) and (250,10).
const std::string cat = R"({"word":"cat","key_id":"11","drawing":[[[10,200,250],[10,80,10]]]})";
// The stroke carries a third list beside xs and ys, as long as they are.
const std::string dog = R"({"word":"dog","key_id":"22","drawing":[[[10,100],[10,200],[0,30]]]})";
// Without a key_id, so its picture has to be named some other way; its second stroke is a single
// point.
const std::string fish = R"({"word":"fish","drawing":[[[0,50,100],[0,50,0]],[[40],[20]]]})";

using parts = inkr_test;

TEST_F(parts, aPictureForEveryRecordNamedAfterItsKey) {
    writeText(dir / "animals.ndjson", cat + "\n" + dog + "\n" + fish + "\n");
    const run_result all = run({"render", "animals.ndjson", "-o", "out"});
    ASSERT_EQ(all.exitCode, 0) << all.err;
    EXPECT_EQ(filesIn(dir / "out"), 3u);
    // The first two names end in the records' key_id; the fish has none and gets its position in
    // the file, 3.
    for (const char* name : {"animals-11.png", "animals-22.png", "animals-3.png"}) {
        EXPECT_TRUE(fs::exists(dir / "out" / name)) << name;
    }
    // The records asked for; one of them gives the file the output names.
    const run_result one = run({"render", "animals.ndjson", "--record", "2", "-o", "dog.png"});
    ASSERT_EQ(one.exitCode, 0) << one.err;
    EXPECT_TRUE(fs::exists(dir / "dog.png"));
    // Both ends of the range count: records 2 and 3 make two pictures, so the output name becomes
    // a folder even without a trailing slash.
    const run_result some = run({"render", "animals.ndjson", "--record", "2-3", "-o", "some"});
    ASSERT_EQ(some.exitCode, 0) << some.err;
    EXPECT_EQ(filesIn(dir / "some"), 2u);
    EXPECT_TRUE(fs::exists(dir / "some" / "animals-22.png"));

    // Side by side: two across, one sheet of two rows, in cells of 256 pixels.
    const run_result sheet = run({"render", "animals.ndjson", "--sheet", "2x2", "-o", "sheet.png"});
    ASSERT_EQ(sheet.exitCode, 0) << sheet.err;
    // Two cells of 256 pixels make 512 each way; three pictures leave the fourth cell empty
    // without shrinking the sheet.
    const host::rgba_image image = host::readPng(dir / "sheet.png");
    EXPECT_EQ(image.width, 512u);
    EXPECT_EQ(image.height, 512u);
    // A 2x1 sheet holds two pictures, so three need two sheets; the output is then a folder and
    // the sheets are numbered from 1.
    const run_result sheets = run({"render", "animals.ndjson", "--sheet", "2x1", "-o", "sheets"});
    ASSERT_EQ(sheets.exitCode, 0) << sheets.err;
    EXPECT_TRUE(fs::exists(dir / "sheets" / "animals-sheet-1.png"));
    EXPECT_TRUE(fs::exists(dir / "sheets" / "animals-sheet-2.png"));
}

TEST_F(parts, aBadRecordIsNamedByItsLineAndTheOthersAreDrawn) {
    writeText(dir / "animals.ndjson", cat + "\n" + R"({"word":"bad","drawing":[[[1,2],[3]]]})" +
                                          "\n" + "{not json}\n" + dog + "\n");
    const run_result result = run({"render", "animals.ndjson", "-o", "out"});
    // One bad record is enough for exit code 2, even though the other pictures are written.
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("inkr: animals.ndjson:2: drawing/0: xs, ys differ in length (2, 1)"),
              std::string::npos)
        << result.err;
    // A parse error adds a column to the line: 3:2 is the character after the opening brace, where
    // a quoted key should start.
    EXPECT_NE(result.err.find("inkr: animals.ndjson:3:2: not a JSON record"), std::string::npos)
        << result.err;
    EXPECT_TRUE(fs::exists(dir / "out" / "animals-11.png"));
    EXPECT_TRUE(fs::exists(dir / "out" / "animals-22.png"));
    EXPECT_EQ(filesIn(dir / "out"), 2u);
}

// The last line of a batch counts the files given, not the pictures they hold: a file of
// records that all draw is one file drawn, one with a bad record among them one drawn in part.
TEST_F(parts, theBatchSummaryCountsInputFiles) {
    writeText(dir / "animals.ndjson", cat + "\n" + dog + "\n" + fish + "\n");
    const std::string spoilt = cat + "\n{not json}\n" + dog + "\n";
    writeText(dir / "spoilt.ndjson", spoilt);
    // Same content under a second name, so that two inputs can be drawn in part in one batch.
    writeText(dir / "torn.ndjson", spoilt);
    // Not parsable as a whole, so this input yields no picture and counts as not drawn rather than
    // drawn in part.
    writeText(dir / "notes.json", "{");
    const std::string hello = (examplesFolder() / "hello.json").string();
    struct batch {
        std::vector<std::string> arguments;
        std::string summary;  // the last line of standard error
    };
    // The last batch mixes all outcomes: of four inputs, spoilt is drawn in part, notes not at
    // all, and hello and animals fully, hence 1 of 4 failed and 1 more in part. The rows also pin
    // the singular and plural wording.
    const batch batches[] = {
        {{"animals.ndjson", "notes.json"}, "inkr: 1 of 2 files could not be drawn\n"},
        {{"spoilt.ndjson", "--sheet", "2x2"}, "inkr: 1 of 1 file was drawn only in part\n"},
        {{"spoilt.ndjson"}, "inkr: 1 of 1 file was drawn only in part\n"},
        {{"spoilt.ndjson", "torn.ndjson"}, "inkr: 2 of 2 files were drawn only in part\n"},
        {{"spoilt.ndjson", "notes.json", hello, "animals.ndjson"},
         "inkr: 1 of 4 files could not be drawn, and 1 more was drawn only in part\n"},
    };
    for (std::size_t k = 0; k < std::size(batches); ++k) {
        const batch& b = batches[k];
        std::vector<std::string> arguments = {"render"};
        arguments.insert(arguments.end(), b.arguments.begin(), b.arguments.end());
        // A folder per batch keeps the pictures of one run apart from those of the next.
        arguments.insert(arguments.end(), {"-o", "out" + std::to_string(k) + "/"});
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const run_result result = run(arguments);
        EXPECT_EQ(result.exitCode, 2);
        // Starting at size - 2 skips the newline that ends the text, so the search finds the one
        // before the last line: in "a\nb\n" it starts at 2, finds 1, and the line begins at 2.
        // With a single line nothing is found and the whole text is compared.
        const std::size_t last = result.err.rfind('\n', result.err.size() - 2);
        EXPECT_EQ(result.err.substr(last == std::string::npos ? 0 : last + 1), b.summary)
            << result.err;
    }
}

// On a terminal the bar counts what it draws: pictures, when a file holds several.
TEST_F(parts, theProgressBarCountsPicturesOfAFileOfRecords) {
    writeText(dir / "animals.ndjson", cat + "\n" + dog + "\n" + fish + "\n");
    const run_result shown = runInkrOnTerminal({"render", "animals.ndjson", "-o", "out"}, dir);
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    // One file is given, yet the total is 3, its number of records.
    EXPECT_NE(shown.err.find("] 3/3 pictures"), std::string::npos) << shown.err;
}

TEST_F(parts, optionsThatDoNotFitTheFileAreRefused) {
    // Two records, so that asking for record 3 goes just past the end.
    writeText(dir / "animals.ndjson", cat + "\n" + dog + "\n");
    writeText(dir / "one.json", R"({"strokes": [{"points": [[1, 2], [30, 40]]}]})");
    struct refusal {
        std::vector<std::string> arguments;
        std::string message;
    };
    // The first three rows depend on what the file holds, and their messages name it; the last two
    // are malformed option values, and their messages quote the option instead.
    const refusal refusals[] = {
        {{"animals.ndjson", "--page", "1"},
         "inkr: animals.ndjson: --page: the file has records, not pages (--record)\n"},
        {{"one.json", "--record", "1"},
         "inkr: one.json: --record: the file holds one drawing, not records\n"},
        {{"animals.ndjson", "--record", "3"},
         "inkr: animals.ndjson: record 3 asked for, but the file has 2 records\n"},
        {{"animals.ndjson", "--record", "2-1"},
         "inkr: --record 2-1: expected N or N-M, whole numbers with 1 <= N <= M\n"},
        {{"animals.ndjson", "--sheet", "0x3"},
         "inkr: --sheet 0x3: expected COLSxROWS, each from 1 to 64 (cells of 256 pixels)\n"},
    };
    for (const refusal& r : refusals) {
        std::vector<std::string> arguments = {"render"};
        arguments.insert(arguments.end(), r.arguments.begin(), r.arguments.end());
        arguments.insert(arguments.end(), {"-o", "x"});
        SCOPED_TRACE(r.message);
        const run_result result = run(arguments);
        EXPECT_EQ(result.exitCode, 2);
        // Compares all of standard error, so a refusal must not be followed by a batch summary or
        // any other line.
        EXPECT_EQ(result.err, r.message);
    }
}

}  // namespace
}  // namespace zarn::ink::inkr::test
