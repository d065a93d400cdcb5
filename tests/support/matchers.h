#pragma once

// gMock matchers for the library's records, and the check that an operation throws and changes
// nothing, so that tests say what they compare and show both sides when it differs.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>

#include "ink_renderer/ink_data/ink_data.h"
#include "ink_renderer/ink_renderer.h"

namespace zarn::ink::test {

inline bool sameFloatBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A vertex equal to `expected` bit for bit in all four floats (so -0 differs from 0, and a NaN
// matches the same NaN).
MATCHER_P(VertexBitsAre, expected, "") {
    const ink_data::ink_vertex& e = expected;
    const bool same = sameFloatBits(arg.x, e.x) && sameFloatBits(arg.y, e.y) &&
                      sameFloatBits(arg.pressure, e.pressure) && sameFloatBits(arg.edge, e.edge);
    if (!same) {
        *result_listener << "is (" << arg.x << ", " << arg.y << ", " << arg.pressure << ", "
                         << arg.edge << "), expected (" << e.x << ", " << e.y << ", " << e.pressure
                         << ", " << e.edge << ")";
    }
    return same;
}

// A block, or a piece of one in a bundle, by where it lies.
MATCHER_P3(BlockIs, start, bundleOffset, count, "") {
    if (arg.start == start && arg.bundleOffset == bundleOffset && arg.count == count) {
        return true;
    }
    *result_listener << "is {start " << arg.start << ", offset " << arg.bundleOffset << ", count "
                     << arg.count << "}";
    return false;
}

// A bundle by its vertex range and its number of pieces.
MATCHER_P3(BundleIs, start, count, pieces, "") {
    if (arg.start == start && arg.count == count && arg.blocks.size() == pieces) {
        return true;
    }
    *result_listener << "is {start " << arg.start << ", count " << arg.count << ", "
                     << arg.blocks.size() << " pieces}";
    return false;
}

// Whether `operation` throws E and `state()` (any comparable, printable snapshot) is the same
// after it as before.
template <class E, class Operation, class State>
::testing::AssertionResult throwsAndChangesNothing(Operation operation, State state) {
    const auto before = state();
    try {
        operation();
    } catch (const E&) {
        const auto after = state();
        if (after == before) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "threw as expected, but the state changed: " << ::testing::PrintToString(after)
               << ", was " << ::testing::PrintToString(before);
    } catch (...) {
        return ::testing::AssertionFailure() << "threw another exception";
    }
    return ::testing::AssertionFailure() << "did not throw";
}

}  // namespace zarn::ink::test
