/*
 * Turns broken geometry invariants into fuzzer failures. checkStoreGeometry runs the store and
 * bundle bounds first and then checkTiling; checkBlocksContiguous and checkSameBundles are
 * separate entry points. Tiling and bundle comparison are delegated to test helpers that return a
 * message, empty when the lists agree.
 */
#include "fuzz/support/geometry_checks.h"

#include <string>

namespace zarn::ink::fuzz {

void checkBlocksContiguous(const std::vector<ink_block>& blocks, std::uint64_t storeSize) {
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        FUZZ_CHECK(endOf(blocks[i]) <= storeSize);
        if (i > 0) {
            // The first block may start anywhere; after a block with start 4 and count 3, the next
            // must start at 7.
            FUZZ_CHECK(blocks[i].start == endOf(blocks[i - 1]));
        }
    }
}

void checkBundlesBounded(const std::vector<ink_bundle>& bundles, std::uint32_t capacity) {
    for (const ink_bundle& bundle : bundles) {
        FUZZ_CHECK(bundle.count <= capacity);
        std::uint64_t sum = 0;
        for (const ink_block& piece : bundle.blocks) {
            // Added in 64 bits, so a large offset cannot wrap round and pass.
            FUZZ_CHECK(std::uint64_t{piece.bundleOffset} + piece.count <= bundle.count);
            sum += piece.count;
        }
        // Pieces must also account for the whole count: 3 and 4 fill a bundle of 7, while 3 and 3
        // fail.
        FUZZ_CHECK(sum == bundle.count);
    }
}

void checkTiling(const std::vector<ink_block>& blocks, const std::vector<ink_bundle>& bundles,
                 std::uint32_t capacity) {
    const std::string fault = test::tilingFault(blocks, bundles, capacity);
    if (!fault.empty()) {
        fail(__FILE__, __LINE__, fault.c_str());
    }
}

void checkStoreGeometry(const std::vector<ink_block>& blocks,
                        const std::vector<ink_bundle>& bundles, std::uint64_t storeSize,
                        std::uint32_t capacity) {
    for (const ink_block& block : blocks) {
        FUZZ_CHECK(endOf(block) <= storeSize);
    }
    checkBundlesBounded(bundles, capacity);
    for (const ink_bundle& bundle : bundles) {
        for (const ink_block& piece : bundle.blocks) {
            // Pieces carry their own start, so bounded blocks alone do not prove these ranges.
            FUZZ_CHECK(endOf(piece) <= storeSize);
        }
    }
    checkTiling(blocks, bundles, capacity);
}

bool operator==(const ink_block& a, const ink_block& b) {
    return sameStroke(a, b) && a.start == b.start && a.bundleOffset == b.bundleOffset &&
           a.count == b.count;
}

void checkSameBundles(const std::vector<ink_bundle>& actual,
                      const std::vector<ink_bundle>& expected) {
    const std::string difference = test::bundlesDifference(actual, expected);
    if (!difference.empty()) {
        fail(__FILE__, __LINE__, difference.c_str());
    }
}

}  // namespace zarn::ink::fuzz
