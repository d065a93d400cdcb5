/*
 * Runs bundleBlocks through a table of hand-worked cases and compares the resulting bundles piece
 * by piece. Each case lists block sizes and one or more calls; the test lays the blocks end to
 * end, reveals them to the list call by call and passes each result on as the next firstBlock. It
 * also checks that the block list keeps its contents and that no diagnostic report is made.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ink_renderer/ink_data/bundling.h"
#include "ink_renderer/ink_data/ink_data.h"
#include "tests/ink_data/bundle_view.h"
#include "tests/support/test_host.h"
#include "zarn/diagnostics.h"

namespace zarn::ink {
namespace {

using test::bundle_view;

// One call of bundleBlocks: the capacity the configuration answers, and how many of the case's
// blocks are in the list by then (the blocks placed before are passed over via firstBlock).
struct call {
    // May differ between the calls of a case. With 80 vertices placed at capacity 100 and 60 more
    // at 50, the new block opens a bundle at 80, takes 50 there and continues at 128 with the last
    // 12.
    std::uint32_t maxVertices;
    // A running total, not an increment: it must not fall from call to call nor exceed the number
    // of counts, and the last call has to reach them all.
    std::uint32_t visibleBlocks;
};

struct bundling_case {
    // Only shown in failure traces, so spaces are fine here.
    const char* name;
    std::vector<std::uint32_t> counts;  // blocks follow each other from vertex 0
    std::vector<call> calls;
    // Read as {start, count, {{block, start, count, offset}, ...}}, with starts counted over all
    // vertices and the offset counted within the bundle.
    std::vector<bundle_view> expected;
};

// In the worked example, block 0 takes 60 of 100 vertices and block 1 gives its first 40 at offset
// 60. The split repeats two vertices, so the next bundle starts at 98 and holds 32 of block 1; the
// 68 of block 2 fill it exactly. A full bundle that ends with its block needs no overlap, so block
// 3 starts at 198.
const std::vector<bundling_case>& cases() {
    static const std::vector<bundling_case> table = {
        {"worked example, all at once",
         {60, 70, 68, 5},
         {{100, 4}},
         {{0, 100, {{0, 0, 60, 0}, {1, 60, 40, 60}}},
          {98, 100, {{1, 98, 32, 0}, {2, 130, 68, 32}}},
          {198, 5, {{3, 198, 5, 0}}}}},
        {"worked example, block by block",
         {60, 70, 68, 5},
         {{100, 1}, {100, 2}, {100, 3}, {100, 4}},
         {{0, 100, {{0, 0, 60, 0}, {1, 60, 40, 60}}},
          {98, 100, {{1, 98, 32, 0}, {2, 130, 68, 32}}},
          {198, 5, {{3, 198, 5, 0}}}}},
        {"one block over three bundles",
         {250},
         {{100, 1}},
         {{0, 100, {{0, 0, 100, 0}}}, {98, 100, {{0, 98, 100, 0}}}, {196, 54, {{0, 196, 54, 0}}}}},
        {"exact fit, next bundle without overlap",
         {100, 5},
         {{100, 2}},
         {{0, 100, {{0, 0, 100, 0}}}, {100, 5, {{1, 100, 5, 0}}}}},
        {"empty block joins the bundle being filled",
         {10, 0, 5},
         {{100, 3}},
         {{0, 15, {{0, 0, 10, 0}, {1, 10, 0, 10}, {2, 10, 5, 10}}}}},
        {"empty block after a full bundle opens a new one",
         {100, 0},
         {{100, 2}},
         {{0, 100, {{0, 0, 100, 0}}}, {100, 0, {{1, 100, 0, 0}}}}},
        {"empty block into an empty list", {0}, {{100, 1}}, {{0, 0, {{0, 0, 0, 0}}}}},
        {"firstBlock at the end places nothing",
         {60, 70},
         {{100, 2}, {100, 2}},
         {{0, 100, {{0, 0, 60, 0}, {1, 60, 40, 60}}}, {98, 32, {{1, 98, 32, 0}}}}},
        {"room of one vertex",
         {99, 5},
         {{100, 2}},
         {{0, 100, {{0, 0, 99, 0}, {1, 99, 1, 99}}}, {98, 6, {{1, 98, 6, 0}}}}},
        {"capacity 3",
         {5},
         {{3, 1}},
         {{0, 3, {{0, 0, 3, 0}}}, {1, 3, {{0, 1, 3, 0}}}, {2, 3, {{0, 2, 3, 0}}}}},
        // Below 3 splitting would never end; such capacities count as 3.
        {"capacity 2 counts as 3",
         {5},
         {{2, 1}},
         {{0, 3, {{0, 0, 3, 0}}}, {1, 3, {{0, 1, 3, 0}}}, {2, 3, {{0, 2, 3, 0}}}}},
        {"capacity 1 counts as 3",
         {5},
         {{1, 1}},
         {{0, 3, {{0, 0, 3, 0}}}, {1, 3, {{0, 1, 3, 0}}}, {2, 3, {{0, 2, 3, 0}}}}},
        {"capacity 0 counts as 3",
         {5},
         {{0, 1}},
         {{0, 3, {{0, 0, 3, 0}}}, {1, 3, {{0, 1, 3, 0}}}, {2, 3, {{0, 2, 3, 0}}}}},
        {"capacity 0 with an empty block and no bundle", {0}, {{0, 1}}, {{0, 0, {{0, 0, 0, 0}}}}},
        // A last bundle above a lowered capacity is full; the room must not wrap around.
        {"capacity lowered below the last bundle",
         {80, 10},
         {{100, 1}, {50, 2}},
         {{0, 80, {{0, 0, 80, 0}}}, {80, 10, {{1, 80, 10, 0}}}}},
        {"capacity lowered, then a split at the new capacity",
         {80, 60},
         {{100, 1}, {50, 2}},
         {{0, 80, {{0, 0, 80, 0}}}, {80, 50, {{1, 80, 50, 0}}}, {128, 12, {{1, 128, 12, 0}}}}},
    };
    return table;
}

TEST(Bundling, PlacesBlocksAsTheTableSays) {
    std::vector<std::string> reports;
    // Copies the text of each report into the local list; the lambda refers to that list, so it
    // may only be called while the list exists.
    traceHandler = [&reports](const char* report) { reports.emplace_back(report); };

    for (const bundling_case& c : cases()) {
        SCOPED_TRACE(c.name);
        // One configuration serves all calls of a case, and only its capacity is changed between
        // them.
        auto configuration = std::make_shared<test::test_configuration>();
        std::vector<std::shared_ptr<iink_stroke>> strokes;
        std::vector<ink_data::ink_block> all;
        std::uint32_t start = 0;
        for (const std::uint32_t count : c.counts) {
            strokes.push_back(std::make_shared<test::test_stroke>());
            ink_data::ink_block block;
            block.stroke = strokes.back();
            block.start = start;
            block.count = count;
            all.push_back(block);
            start += count;
        }

        auto blocks = std::make_shared<std::vector<ink_data::ink_block>>();
        auto bundles = std::make_shared<std::vector<ink_data::ink_bundle>>();
        std::uint32_t bundled = 0;
        for (const call& step : c.calls) {
            configuration->maxVerticesPerBundle = step.maxVertices;
            while (blocks->size() < step.visibleBlocks) {
                blocks->push_back(all[blocks->size()]);
            }
            // A call with nothing new visible gets firstBlock equal to the list's size; it must
            // return the same number and add no piece.
            bundled = bundleBlocks(configuration, blocks, bundled, bundles);
            EXPECT_EQ(bundled, step.visibleBlocks);
        }

        EXPECT_EQ(test::viewBundles(*bundles, strokes), c.expected);
        // The flat list itself is never changed.
        ASSERT_EQ(blocks->size(), all.size());
        for (std::size_t i = 0; i < all.size(); ++i) {
            EXPECT_EQ((*blocks)[i].start, all[i].start);
            EXPECT_EQ((*blocks)[i].count, all[i].count);
            // Offsets belong to the pieces in the bundles: block 1 of the worked example has a
            // piece at offset 60, while its entry here stays at 0.
            EXPECT_EQ((*blocks)[i].bundleOffset, 0u);
        }
    }

    traceHandler = nullptr;
    // The message is evaluated only on failure, when there is a first report to show.
    EXPECT_TRUE(reports.empty()) << reports.front();
}

}  // namespace
}  // namespace zarn::ink
