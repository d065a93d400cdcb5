#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "ink_renderer/ink_data/bundling.h"
#include "tests/ink_data/bundle_view.h"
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

// Checks the bundle invariants for blocks that follow each other from vertex 0; reports the
// first violation found.
::testing::AssertionResult bundlesHold(const random_case& c,
                                       const std::vector<ink_bundle>& bundles) {
    const std::uint32_t capacity = std::max(c.maxVertices, 3u);
    std::size_t block = 0;            // the block whose pieces come next
    std::uint32_t expectedStart = 0;  // where that block's next piece must begin
    bool continuing = false;          // whether a piece of that block was seen already
    std::uint32_t covered = 0;        // vertices of that block covered so far
    for (std::size_t b = 0; b < bundles.size(); ++b) {
        const ink_bundle& bundle = bundles[b];
        if (bundle.count > capacity) {
            return ::testing::AssertionFailure() << "bundle " << b << " holds " << bundle.count;
        }
        if (bundle.blocks.empty()) {
            return ::testing::AssertionFailure() << "bundle " << b << " is empty";
        }
        std::uint32_t sum = 0;
        for (std::size_t p = 0; p < bundle.blocks.size(); ++p) {
            const ink_block& piece = bundle.blocks[p];
            if (block >= c.blocks->size()) {
                return ::testing::AssertionFailure() << "bundle " << b << " has an extra piece";
            }
            const ink_block& source = (*c.blocks)[block];
            if (piece.stroke.lock() != c.strokes[block]) {
                return ::testing::AssertionFailure()
                       << "piece of block " << block << " lost its stroke";
            }
            if (piece.start != expectedStart) {
                return ::testing::AssertionFailure() << "piece of block " << block << " starts at "
                                                     << piece.start << ", not " << expectedStart;
            }
            if (piece.bundleOffset + piece.count > bundle.count ||
                bundle.start + piece.bundleOffset != piece.start) {
                return ::testing::AssertionFailure()
                       << "piece of block " << block << " lies outside bundle " << b;
            }
            // Pieces lie side by side from the bundle's start; a continuation opens its bundle.
            if (piece.bundleOffset != sum || (continuing && p != 0)) {
                return ::testing::AssertionFailure()
                       << "piece of block " << block << " has offset " << piece.bundleOffset
                       << " as piece " << p << " of bundle " << b;
            }
            sum += piece.count;
            covered += continuing ? piece.count - 2 : piece.count;
            if (covered == source.count) {
                ++block;
                continuing = false;
                covered = 0;
                expectedStart = piece.start + piece.count;
            } else {
                // Split: the piece must fill its bundle, and the next one repeats its last two.
                if (covered > source.count || p + 1 != bundle.blocks.size() ||
                    bundle.count != capacity || piece.count < 1) {
                    return ::testing::AssertionFailure()
                           << "block " << block << " is split wrongly in bundle " << b;
                }
                continuing = true;
                expectedStart = piece.start + piece.count - 2;
            }
        }
        if (sum != bundle.count) {
            return ::testing::AssertionFailure() << "bundle " << b << " count is not its pieces'";
        }
    }
    if (block != c.blocks->size()) {
        return ::testing::AssertionFailure() << "block " << block << " is not fully bundled";
    }
    return ::testing::AssertionSuccess();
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
        ASSERT_TRUE(bundlesHold(c, *allAtOnce));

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

}  // namespace
}  // namespace zarn::ink
