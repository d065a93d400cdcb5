#pragma once

// Invariants of geometry (blocks and the bundles made from them) that the fuzz targets check.
// Compiled without coverage instrumentation (fuzz/CMakeLists.txt): the checks run after every
// step, and their comparisons are not what the fuzzer should steer by.

#include <cstdint>
#include <vector>

#include "fuzz/support/fuzz_input.h"
#include "ink_renderer/ink_data/ink_data.h"
#include "ink_renderer/ink_renderer.h"
#include "tests/support/bundle_checks.h"

namespace zarn::ink::fuzz {

using ink_block = ink_data::ink_block;
using ink_bundle = ink_data::ink_bundle;

inline std::uint64_t endOf(const ink_block& block) {
    return std::uint64_t{block.start} + block.count;
}

using test::sameStroke;

// Every block lies inside a store of `storeSize` vertices, and each starts where the one before
// ends.
void checkBlocksContiguous(const std::vector<ink_block>& blocks, std::uint64_t storeSize);

// No bundle holds more than `capacity` vertices, and no piece reaches past its bundle.
void checkBundlesBounded(const std::vector<ink_bundle>& bundles, std::uint32_t capacity);

// `bundles` were made by bundling all of `blocks` (contiguous) into an empty list with a bundle
// capacity of `capacity` (at least 3), as test::tilingFault checks; aborts with its fault.
void checkTiling(const std::vector<ink_block>& blocks, const std::vector<ink_bundle>& bundles,
                 std::uint32_t capacity);

// Blocks and pieces inside a store of `storeSize` vertices, bundles within `capacity`, and the
// pieces covering the blocks as checkTiling says.
void checkStoreGeometry(const std::vector<ink_block>& blocks,
                        const std::vector<ink_bundle>& bundles, std::uint64_t storeSize,
                        std::uint32_t capacity);

bool operator==(const ink_block& a, const ink_block& b);

// `actual` is the same list as `expected`, as test::bundlesDifference compares them; aborts with
// the difference.
void checkSameBundles(const std::vector<ink_bundle>& actual,
                      const std::vector<ink_bundle>& expected);

}  // namespace zarn::ink::fuzz
