#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "ink_renderer/ink_data/bundling.h"
#include "tests/ink_data/bundle_view.h"
#include "tests/support/bundle_tiling.h"
#include "tests/support/test_host.h"

namespace zarn::ink {
namespace {

using ink_block = ink_data::ink_block;
using ink_bundle = ink_data::ink_bundle;

struct random_case {
    std::uint32_t maxVertices;
    std::vector<std::shared_ptr<iink_stroke>> strokes;
    std::shared_ptr<std::vector<ink_block>> blocks;
};

random_case makeCase(std::mt19937& random) {
    random_case c;
    // Mostly small capacities, so that blocks split often; some below 3 and some large.
    const std::uint32_t capacities[] = {0, 1, 2, 3, 4, 5, 7, 10, 16, 33, 100, 1000};
    c.maxVertices = capacities[std::uniform_int_distribution<std::size_t>(0, 11)(random)];
    const std::uint32_t effective = std::max(c.maxVertices, 3u);
    const int blockCount = std::uniform_int_distribution<int>(1, 25)(random);
    std::uniform_int_distribution<int> kind(0, 9);
    c.blocks = std::make_shared<std::vector<ink_block>>();
    std::uint32_t start = 0;
    for (int i = 0; i < blockCount; ++i) {
        std::uint32_t count = 0;
        switch (kind(random)) {
            case 0:  // empty
                break;
            case 1:  // several bundles long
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
    std::mt19937 random(20261222u);
    for (int i = 0; i < 4000; ++i) {
        const random_case c = makeCase(random);
        SCOPED_TRACE(::testing::Message() << "case " << i << ", capacity " << c.maxVertices
                                          << ", blocks " << c.blocks->size());
        auto configuration = std::make_shared<test::test_configuration>();
        configuration->maxVerticesPerBundle = c.maxVertices;

        auto allAtOnce = std::make_shared<std::vector<ink_bundle>>();
        ASSERT_EQ(bundleBlocks(configuration, c.blocks, 0, allAtOnce), c.blocks->size());
        ASSERT_EQ(test::tilingFault(*c.blocks, *allAtOnce, std::max(c.maxVertices, 3u)), "");

        // Block by block, the list growing as intake would grow it.
        auto growing = std::make_shared<std::vector<ink_block>>();
        auto oneByOne = std::make_shared<std::vector<ink_bundle>>();
        std::uint32_t bundled = 0;
        for (const ink_block& block : *c.blocks) {
            growing->push_back(block);
            bundled = bundleBlocks(configuration, growing, bundled, oneByOne);
        }
        ASSERT_EQ(test::viewBundles(*oneByOne, c.strokes),
                  test::viewBundles(*allAtOnce, c.strokes));
    }
}

// The tiling check that the property above (and the fuzz targets) rely on finds each kind of
// fault in bundles that were sound before the fault was put in.
struct tiling_fault {
    const char* name;
    std::function<void(std::vector<ink_block>&, std::vector<ink_bundle>&, std::uint32_t&)> put;
};

class TilingCheck : public ::testing::TestWithParam<tiling_fault> {};

TEST_P(TilingCheck, FindsTheFault) {
    std::vector<std::shared_ptr<iink_stroke>> strokes;
    std::vector<ink_block> blocks;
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
    auto bundles = std::make_shared<std::vector<ink_bundle>>();
    bundleBlocks(configuration, std::make_shared<std::vector<ink_block>>(blocks), 0, bundles);
    std::uint32_t capacity = 6;
    ASSERT_GE(bundles->size(), 3u);
    ASSERT_EQ(test::tilingFault(blocks, *bundles, capacity), "");

    GetParam().put(blocks, *bundles, capacity);
    EXPECT_NE(test::tilingFault(blocks, *bundles, capacity), "");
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
                         b[1].start += 2;
                         b[1].blocks.front().start += 2;
                     }},
        tiling_fault{"countNotItsPieces", [](std::vector<ink_block>&, std::vector<ink_bundle>& b,
                                             std::uint32_t&) { b.back().count += 1; }},
        tiling_fault{"lastBundleMissing", [](std::vector<ink_block>&, std::vector<ink_bundle>& b,
                                             std::uint32_t&) { b.pop_back(); }},
        tiling_fault{"pieceAfterTheLastBlock",
                     [](std::vector<ink_block>& k, std::vector<ink_bundle>&, std::uint32_t&) {
                         k.pop_back();
                     }},
        tiling_fault{"bundleWithoutPieces", [](std::vector<ink_block>&, std::vector<ink_bundle>& b,
                                               std::uint32_t&) { b.push_back({}); }}),
    [](const ::testing::TestParamInfo<tiling_fault>& info) { return info.param.name; });

}  // namespace
}  // namespace zarn::ink
