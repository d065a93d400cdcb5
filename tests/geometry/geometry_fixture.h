#pragma once

// A renderer on the recording engine with the fake host, and small helpers to read what intake
// wrote.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "ink_renderer/ink_data/ink_data.h"
#include "ink_renderer/renderer/renderer.h"
#include "tests/support/matchers.h"
#include "tests/support/recording_engine.h"
#include "tests/support/test_host.h"

namespace zarn::ink::test {

using vertex = ink_data::ink_vertex;

inline ink_point pt(float x, float y, float pressure = 1.0f) {
    return {x, y, pressure, 0, 0};
}

// Bit-for-bit equality of floats (so that -0 and 0 differ and NaN equals itself).
inline bool sameBits(float a, float b) {
    return sameFloatBits(a, b);
}

inline bool sameVertex(const vertex& a, const vertex& b) {
    return ::testing::Matches(VertexBitsAre(b))(a);
}

struct geometry_test : ::testing::Test {
    std::shared_ptr<test_configuration> configuration = std::make_shared<test_configuration>();
    std::shared_ptr<recording_engine> engine = std::make_shared<recording_engine>();
    std::shared_ptr<ink_renderer> renderer;

    // Created on first use, so that a test can change the configuration first.
    ink_renderer& r() {
        if (!renderer) {
            renderer =
                std::dynamic_pointer_cast<ink_renderer>(createInkRenderer(configuration, engine));
        }
        return *renderer;
    }

    std::vector<vertex> written(std::uint32_t start, std::uint32_t count) {
        const auto& store = *r().store().vertices();
        return {store.begin() + start, store.begin() + start + count};
    }
    std::vector<vertex> written() { return written(0, r().tessellation().vertexEnd()); }
};

// Compares two vertex lists bit for bit and names the first difference.
inline ::testing::AssertionResult sameVertices(const std::vector<vertex>& actual,
                                               const std::vector<vertex>& expected) {
    if (actual.size() != expected.size()) {
        return ::testing::AssertionFailure()
               << "count " << actual.size() << ", expected " << expected.size();
    }
    for (std::size_t k = 0; k < actual.size(); ++k) {
        if (!sameVertex(actual[k], expected[k])) {
            const auto& a = actual[k];
            const auto& e = expected[k];
            return ::testing::AssertionFailure()
                   << "vertex " << k << ": (" << a.x << ", " << a.y << ", " << a.pressure << ", "
                   << a.edge << "), expected (" << e.x << ", " << e.y << ", " << e.pressure << ", "
                   << e.edge << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace zarn::ink::test
