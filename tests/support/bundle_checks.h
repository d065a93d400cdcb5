#pragma once

// Checks of bundle lists shared by the tests and the fuzz targets: whether a list is the bundling
// of a block list, and whether two lists are the same. Each names the first fault or difference
// it finds ("" when there is none), so that a test can print it and a fuzz target abort with it.

#include <cstdint>
#include <string>
#include <vector>

#include "ink_renderer/ink_data/ink_data.h"
#include "ink_renderer/ink_renderer.h"

namespace zarn::ink::test {

// Whether both refer to the same stroke (or both to none), also once the stroke is gone.
bool sameStroke(const ink_data::ink_block& a, const ink_data::ink_block& b);

// What is wrong with `bundles` as the bundling of all of `blocks` (which follow each other in the
// store) into an empty list with a bundle capacity of `capacity` (at least 3), or "" when nothing
// is: every bundle holds one piece or more and at most `capacity` vertices, which its pieces fill
// side by side; the pieces cover every block, in order, each referring to its block's stroke; a
// block that does not fit is split: its piece fills its bundle, and its continuation opens the
// next bundle two vertices before the split; every bundle but the last is full.
std::string tilingFault(const std::vector<ink_data::ink_block>& blocks,
                        const std::vector<ink_data::ink_bundle>& bundles, std::uint32_t capacity);

// How `actual` differs from `expected`: the number of bundles, a bundle's start, count or number
// of pieces, or a piece's start, offset, count or stroke (compared by identity, also once gone);
// "" when they are the same.
std::string bundlesDifference(const std::vector<ink_data::ink_bundle>& actual,
                              const std::vector<ink_data::ink_bundle>& expected);

}  // namespace zarn::ink::test
