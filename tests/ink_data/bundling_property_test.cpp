/*
 * Tests bundleBlocks on generated block lists, then tests the two checkers that bundling tests
 * depend on. makeCase draws a capacity and a run of adjoining blocks; the property test bundles
 * them in one call and again block by block, and wants a sound tiling and equal results. The two
 * suites after it start from the small bundling that sound_bundling makes, confirm that the
 * checker has no complaint, apply one change from a table and expect a complaint.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "ink_renderer/ink_data/bundling.h"
#include "ink_renderer/ink_data/ink_data.h"
#include "tests/ink_data/bundle_view.h"
#include "tests/support/bundle_checks.h"
#include "tests/support/test_host.h"

namespace zarn::ink {
namespace {

using ink_block = ink_data::ink_block;
using ink_bundle = ink_data::ink_bundle;

struct random_case {
    // The capacity as drawn, possibly below 3; the limit that the tiling is checked against is
    // raised to 3.
    std::uint32_t maxVertices;
    // Owns the strokes. Blocks and pieces refer to them weakly, so they must live until
    // viewBundles has looked them up; expired strokes would show as block -1 in both lists and
    // could hide a difference.
    std::vector<std::shared_ptr<iink_stroke>> strokes;
    std::shared_ptr<std::vector<ink_block>> blocks;
};

// Blocks adjoin: each starts at the sum of the counts before it, so counts 4, 0, 7 give starts 0,
// 4, 4. The engine comes by reference, so each case continues its sequence instead of repeating
// the first.
random_case makeCase(std::mt19937& random) {
    random_case c;
    // Mostly small capacities, so that blocks split often; some below 3 and some large.
    const std::uint32_t capacities[] = {0, 1, 2, 3, 4, 5, 7, 10, 16, 33, 100, 1000};
    // The bound 11 is the last index of the twelve capacities and has to change with the list.
    c.maxVertices = capacities[std::uniform_int_distribution<std::size_t>(0, 11)(random)];
    // Block sizes follow the capacity that takes effect: for a drawn 0 it is 3, so ordinary blocks
    // get 1 to 3 vertices and long ones 3 to 15.
    const std::uint32_t effective = std::max(c.maxVertices, 3u);
    const int blockCount = std::uniform_int_distribution<int>(1, 25)(random);
    std::uniform_int_distribution<int> kind(0, 9);
    c.blocks = std::make_shared<std::vector<ink_block>>();
    std::uint32_t start = 0;
    for (int i = 0; i < blockCount; ++i) {
        std::uint32_t count = 0;
        // About one block in ten is empty and one in ten is long; the rest would fit into a bundle
        // of their own.
        switch (kind(random)) {
            case 0:  // empty
                break;
            case 1:  // several bundles long
                // The lower bound is a block that exactly fills an empty bundle, so this kind also
                // draws the exact fit.
                count =
                    std::uniform_int_distribution<std::uint32_t>(effective, 5 * effective)(random);
                break;
            default:
                count = std::uniform_int_distribution<std::uint32_t>(1, effective)(random);
        }
        c.strokes.push_back(std::make_shared<test::test_stroke>());
        ink_block block;
        block.stroke = c.strokes.back();
        block.start = start;
        block.count = count;
        c.blocks->push_back(block);
        start += count;
    }
    return c;
}

TEST(BundlingProperty, InvariantsHoldAndIncrementalEqualsAllAtOnce) {
    // A fixed seed repeats the same engine output on each run, so a failing case number can be run
    // again with the same standard library. Other libraries may map that output to other cases.
    std::mt19937 random(20261222u);
    for (int i = 0; i < 4000; ++i) {
        const random_case c = makeCase(random);
        SCOPED_TRACE(::testing::Message() << "case " << i << ", capacity " << c.maxVertices
                                          << ", blocks " << c.blocks->size());
        auto configuration = std::make_shared<test::test_configuration>();
        configuration->maxVerticesPerBundle = c.maxVertices;

        auto allAtOnce = std::make_shared<std::vector<ink_bundle>>();
        // The result is the index of the first block not yet placed; here it must be the size of
        // the list, empty blocks included.
        ASSERT_EQ(bundleBlocks(configuration, c.blocks, 0, allAtOnce), c.blocks->size());
        ASSERT_EQ(test::tilingFault(*c.blocks, *allAtOnce, std::max(c.maxVertices, 3u)), "");

        // Block by block, the list growing as intake would grow it.
        auto growing = std::make_shared<std::vector<ink_block>>();
        auto oneByOne = std::make_shared<std::vector<ink_bundle>>();
        std::uint32_t bundled = 0;
        for (const ink_block& block : *c.blocks) {
            growing->push_back(block);
            // The result goes back in as the next firstBlock, so each call places just the newly
            // added block and continues the last bundle of oneByOne.
            bundled = bundleBlocks(configuration, growing, bundled, oneByOne);
        }
        // Equal views mean that how the blocks are divided over calls leaves no mark on the
        // bundles. Index i in c.strokes has to belong to block i for the views to name the right
        // blocks.
        ASSERT_EQ(test::viewBundles(*oneByOne, c.strokes),
                  test::viewBundles(*allAtOnce, c.strokes));
    }
}

// Three blocks of 5, 9 and 4 vertices bundled at a capacity of 6: a sound bundling that splits.
struct sound_bundling {
    std::vector<std::shared_ptr<iink_stroke>> strokes;
    std::vector<ink_block> blocks;
    std::vector<ink_bundle> bundles;

    // By the placing rules the bundles cover vertices 0 to 5, 4 to 9, 8 to 13 and 14 to 17. The
    // first holds all of block 0 and one vertex of block 1, the next two continue block 1 with two
    // vertices repeated, and block 2 opens the last without overlap.
    sound_bundling() {
        std::uint32_t start = 0;
        for (const std::uint32_t count : {5u, 9u, 4u}) {
            strokes.push_back(std::make_shared<test::test_stroke>());
            ink_block block;
            block.stroke = strokes.back();
            block.start = start;
            block.count = count;
            blocks.push_back(block);
            start += count;
        }
        auto configuration = std::make_shared<test::test_configuration>();
        configuration->maxVerticesPerBundle = 6;
        auto list = std::make_shared<std::vector<ink_bundle>>();
        // Bundles a copy of the blocks, so a test can alter its blocks and bundles independently.
        bundleBlocks(configuration, std::make_shared<std::vector<ink_block>>(blocks), 0, list);
        bundles = *list;
    }
};

// The tiling check that the property above (and the fuzz targets) rely on finds each kind of
// fault in bundles that were sound before the fault was put in.
struct tiling_fault {
    // Becomes part of the test's name, so it must be unique in its table and free of spaces.
    const char* name;
    std::function<void(std::vector<ink_block>&, std::vector<ink_bundle>&, std::uint32_t&)> put;
};

class TilingCheck : public ::testing::TestWithParam<tiling_fault> {};

TEST_P(TilingCheck, FindsTheFault) {
    sound_bundling sound;
    std::uint32_t capacity = 6;
    // The table changes b[1] and b.back(); with three bundles or more both exist and are different
    // ones. ASSERT stops the test before a shorter list is indexed.
    ASSERT_GE(sound.bundles.size(), 3u);
    // Without this check, a complaint about the unchanged bundles would pass for finding the
    // fault.
    ASSERT_EQ(test::tilingFault(sound.blocks, sound.bundles, capacity), "");

    GetParam().put(sound.blocks, sound.bundles, capacity);
    EXPECT_NE(test::tilingFault(sound.blocks, sound.bundles, capacity), "");
}

INSTANTIATE_TEST_SUITE_P(
    BundlingProperty, TilingCheck,
    ::testing::Values(
        tiling_fault{"bundleOverCapacity", [](std::vector<ink_block>&, std::vector<ink_bundle>&,
                                              std::uint32_t& c) { c = 5; }},
        tiling_fault{"pieceOneVertexLate",
                     [](std::vector<ink_block>&, std::vector<ink_bundle>& b, std::uint32_t&) {
                         b.back().blocks.back().start += 1;
                     }},
        tiling_fault{"pieceOfAnotherStroke",
                     [](std::vector<ink_block>& k, std::vector<ink_bundle>& b, std::uint32_t&) {
                         b.back().blocks.back().stroke = k.front().stroke;
                     }},
        tiling_fault{"pieceOffsetOff",
                     [](std::vector<ink_block>&, std::vector<ink_bundle>& b, std::uint32_t&) {
                         b.back().blocks.back().bundleOffset += 1;
                     }},
        tiling_fault{"continuationWithoutOverlap",
                     [](std::vector<ink_block>&, std::vector<ink_bundle>& b, std::uint32_t&) {
                         // Bundle 1 continues block 1 from vertex 4. Moving it and its first piece
                         // to 6 keeps the two in agreement, but bundle 0 ends at 6, so the two
                         // shared vertices are gone.
                         b[1].start += 2;
                         b[1].blocks.front().start += 2;
                     }},
        tiling_fault{"countNotItsPieces", [](std::vector<ink_block>&, std::vector<ink_bundle>& b,
                                             std::uint32_t&) { b.back().count += 1; }},
        tiling_fault{"lastBundleMissing", [](std::vector<ink_block>&, std::vector<ink_bundle>& b,
                                             std::uint32_t&) { b.pop_back(); }},
        tiling_fault{"pieceAfterTheLastBlock",
                     [](std::vector<ink_block>& k, std::vector<ink_bundle>&, std::uint32_t&) {
                         // Drops the block instead of the bundle: the last piece still covers
                         // vertices 14 to 17, now beyond the end of the list.
                         k.pop_back();
                     }},
        tiling_fault{"bundleWithoutPieces", [](std::vector<ink_block>&, std::vector<ink_bundle>& b,
                                               std::uint32_t&) { b.push_back({}); }}),
    [](const ::testing::TestParamInfo<tiling_fault>& info) { return info.param.name; });

// The comparison of bundle lists that tests and fuzz targets rely on sees each kind of difference.
struct bundle_difference {
    const char* name;
    // The second argument supplies the strokes, for a change that points a piece at another
    // existing stroke.
    std::function<void(std::vector<ink_bundle>&, const sound_bundling&)> put;
};

class BundleComparison : public ::testing::TestWithParam<bundle_difference> {};

TEST_P(BundleComparison, SeesTheDifference) {
    const sound_bundling sound;
    std::vector<ink_bundle> changed = sound.bundles;
    ASSERT_EQ(test::bundlesDifference(changed, sound.bundles), "");

    GetParam().put(changed, sound);
    EXPECT_NE(test::bundlesDifference(changed, sound.bundles), "");
}

// Each entry alters one thing and leaves the values around it alone: raising b[1].start from 4 to
// 5, for example, does not move its piece, so the comparison has to look at that very field.
INSTANTIATE_TEST_SUITE_P(
    BundlingProperty, BundleComparison,
    ::testing::Values(
        bundle_difference{"bundleMissing",
                          [](std::vector<ink_bundle>& b, const sound_bundling&) { b.pop_back(); }},
        bundle_difference{"bundleStart",
                          [](std::vector<ink_bundle>& b, const sound_bundling&) { ++b[1].start; }},
        bundle_difference{"bundleCount",
                          [](std::vector<ink_bundle>& b, const sound_bundling&) { --b[1].count; }},
        bundle_difference{"pieceMissing", [](std::vector<ink_bundle>& b,
                                             const sound_bundling&) { b[0].blocks.pop_back(); }},
        bundle_difference{"pieceStart", [](std::vector<ink_bundle>& b,
                                           const sound_bundling&) { ++b[0].blocks[0].start; }},
        bundle_difference{"pieceOffset",
                          [](std::vector<ink_bundle>& b, const sound_bundling&) {
                              ++b[0].blocks[0].bundleOffset;
                          }},
        bundle_difference{"pieceCount", [](std::vector<ink_bundle>& b,
                                           const sound_bundling&) { ++b[0].blocks[0].count; }},
        bundle_difference{"pieceStroke",
                          [](std::vector<ink_bundle>& b, const sound_bundling& s) {
                              b[0].blocks[0].stroke = s.strokes.back();
                          }}),
    [](const ::testing::TestParamInfo<bundle_difference>& info) { return info.param.name; });

}  // namespace
}  // namespace zarn::ink
