/*
 * Feeds small drawing records to readInkParts and readInk and checks the documents, labels and
 * faults that come back. The shared records text mixes line endings, key forms and stroke forms,
 * and is read whole, by range and rebuilt as a JSON array. readInkParts makes a part of each good
 * record and collects a fault for a bad one, while readInk gives one document and throws when no
 * record can be read. Fault texts are compared in full, so a change of wording in the reader fails
 * here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/formats/format_registry.h"
#include "host/formats/quickdraw_reader.h"

namespace zarn::ink::host {
namespace {

// Three records as the data set writes them: the simplified form, the raw form with times, and
// a record without a key.
const std::string records =
    R"({"word":"cat","countrycode":"US","timestamp":"2017-03-01 20:41:36.70725 UTC","recognized":true,"key_id":"5891796615823360","drawing":[[[10,20,30],[0,5,0]],[[40],[50]]]})"
    "\n"
    R"({"word":"cat","countrycode":"FR","recognized":false,"key_id":4613424424402944,"drawing":[[[100.5,101,103],[200,202,205],[0,17,33]]]})"
    "\r\n\n"
    R"({"word":"cat","drawing":[[[1,2],[3,4]]]})"
    "\n";

// The second record ends with CR LF and is followed by an empty line; neither may add a record or
// damage one.
TEST(quickdraw_reader, readsEveryRecordAsAPartOfItsOwn) {
    const ink_file file = readInkParts(records, "cat.ndjson");
    EXPECT_EQ(file.format, "quickdraw");
    EXPECT_EQ(file.kind, part_kind::record);
    EXPECT_EQ(file.partCount, 3u);
    EXPECT_TRUE(file.faults.empty());
    ASSERT_EQ(file.parts.size(), 3u);
    EXPECT_EQ(file.parts[0].label, "5891796615823360");
    EXPECT_EQ(file.parts[1].label, "4613424424402944");  // a key written as a number
    EXPECT_EQ(file.parts[2].label, "3");                 // no key: its number
    const ink_document& first = file.parts[0].document;
    ASSERT_EQ(first.strokes.size(), 2u);
    EXPECT_EQ(first.strokes[1]->getId(), 1u);
    EXPECT_FALSE(first.strokes[0]->hasWidth());  // the tool's pen draws it
    const auto& points = first.strokes[0]->points()->points();
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[1].x, 20.0f);
    EXPECT_EQ(points[1].y, 5.0f);
    EXPECT_EQ(points[1].pressure, 1.0f);
    // The raw form keeps its times in milliseconds.
    const auto& raw = file.parts[1].document.strokes[0]->points()->points();
    ASSERT_EQ(raw.size(), 3u);
    EXPECT_EQ(raw[0].x, 100.5f);
    EXPECT_EQ(raw[2].aux1, 33u);
    EXPECT_EQ(file.parts[1].document.notes.size(), 1u);

    // The same records as a JSON array.
    std::string array = "[";
    // Each line must end with a newline, the last one too: without it find gives npos, end + 1
    // wraps to 0 and the loop starts over.
    for (std::size_t at = 0, n = 0; at < records.size(); ++n) {
        std::size_t end = records.find('\n', at);
        std::string line = records.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            // A size above 1 means a record already follows the bracket, so commas go between
            // records only.
            array += (array.size() > 1 ? "," : "") + line;
        }
    }
    array += "]";
    const ink_file same = readInkParts(array, "cat.json");
    ASSERT_EQ(same.parts.size(), 3u);
    EXPECT_EQ(same.parts[1].label, "4613424424402944");
    EXPECT_EQ(same.parts[1].document.strokes[0]->points()->points()[2].aux1, 33u);
}

TEST(quickdraw_reader, picksTheRecordsAskedFor) {
    const ink_file file = readInkParts(records, "cat.ndjson", {part_range{2, 3}});
    ASSERT_EQ(file.parts.size(), 2u);
    // A part keeps its number from the file, counted from 1, and partCount stays the count of the
    // whole file whatever was picked.
    EXPECT_EQ(file.parts[0].number, 2u);
    EXPECT_EQ(file.parts[1].number, 3u);
    EXPECT_EQ(file.partCount, 3u);
    // One document: the first record read, and a word on the others.
    const ink_document one = readInk(records, "cat.ndjson", {part_range{3, 3}});
    EXPECT_EQ(one.strokes.size(), 1u);
    try {
        // Records 2 and 3 exist, yet a range that runs past the end is refused as a whole.
        readInkParts(records, "cat.ndjson", {part_range{2, 4}});
        ADD_FAILURE() << "accepted";
    } catch (const ink_file_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "cat.ndjson: records 2 to 4 asked for, but the file has 3 records");
    }
}

// A record that cannot be read is a fault of its own, naming its line; the others are read.
TEST(quickdraw_reader, aBadRecordIsAFaultOfItsOwnAndTheOthersAreRead) {
    struct bad_case {
        const char* label;
        std::string text;
        std::size_t read;
        std::string fault;
    };
    const std::string good = R"({"key_id":"1","drawing":[[[1,2],[3,4]]]})";
    const bad_case cases[] = {
        {"not JSON", good + "\n" + R"({"key_id":"2","drawing":[[[1,2],[3,4]]] oops})" + "\n" + good,
         2, "q.ndjson:2:41: not a JSON record: expected ',' or '}' in an object, found 'o'"},
        {"first line damaged",
         R"({"key_id":"2","drawing":[[[1,2],[3,4]] oops})"
         "\n" +
             good,
         1, "q.ndjson:1:40: not a JSON record: expected ',' or ']' in an array, found 'o'"},
        {"lengths differ", good + "\n\n" + R"({"drawing":[[[1,2,3],[3,4]]]})", 1,
         "q.ndjson:3: drawing/0: xs, ys differ in length (3, 2)"},
        {"no drawing", good + "\n" + R"({"word":"cat"})", 1,
         "q.ndjson:2: no \"drawing\" in the record"},
        {"not a number", good + "\n" + R"({"drawing":[[[1,"2"],[3,4]]]})", 1,
         "q.ndjson:2: drawing/0: point 1: expected a number, found a string"},
        {"bad time", good + "\n" + R"({"drawing":[[[1,2],[3,4],[0,-1]]]})", 1,
         "q.ndjson:2: drawing/0: point 1: a time is a number of milliseconds from 0 to 2^32 - 1"},
    };
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.label);
        const ink_file file = readInkParts(c.text, "q.ndjson");
        EXPECT_EQ(file.parts.size(), c.read);
        ASSERT_EQ(file.faults.size(), 1u);
        EXPECT_EQ(std::string(file.faults[0].what()), c.fault);
    }
    // In an array the record's place names it.
    const ink_file array =
        readInkParts("[" + good + R"(, {"drawing": 5}, )" + good + "]", "q.json");
    // The place in an array counts from 0, so /1 is the second record; those on both sides of it
    // are still read.
    EXPECT_EQ(array.parts.size(), 2u);
    ASSERT_EQ(array.faults.size(), 1u);
    EXPECT_EQ(std::string(array.faults[0].what()),
              "q.json:/1: drawing: expected a list of strokes, found a number");
    // With nothing read, one document is the first fault.
    EXPECT_THROW(readInk(R"({"drawing": 1})"
                         "\n"
                         R"({"drawing": 2})",
                         "q.ndjson"),
                 ink_file_error);
}

}  // namespace
}  // namespace zarn::ink::host
