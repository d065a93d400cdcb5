#pragma once

// The check that a bundle list is the bundling of a block list, shared by the tests and the fuzz
// targets: it names the first fault it finds, so that a test can print it and a fuzz target can
// abort with it.

#include <cstdint>
#include <string>
#include <vector>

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

}  // namespace zarn::ink::test
