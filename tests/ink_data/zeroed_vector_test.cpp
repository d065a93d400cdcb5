#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "ink_renderer/ink_data/ink_data.h"

// The store's vector behaves as std::vector does where the project uses it: whatever way an
// element comes into the size, it is zero unless a value was given, also when the memory behind
// it held something before (a smaller resize gave it up).

namespace zarn::ink {
namespace {

using vertex = ink_data::ink_vertex;
using vertices = ink_data::vertex_vector;

bool allZero(const vertices& v, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
        const vertex& x = v[i];
        if (x.x != 0.0f || x.y != 0.0f || x.pressure != 0.0f || x.edge != 0.0f) {
            return false;
        }
    }
    return true;
}

void fill(vertices& v, float value) {
    for (vertex& x : v) {
        x = vertex{value, value, value, value};
    }
}

TEST(zeroed_vector, everyElementComingIntoTheSizeIsZero) {
    vertices v(100);
    EXPECT_EQ(v.size(), 100u);
    EXPECT_TRUE(allZero(v, 0, 100));
    fill(v, 7.0f);
    v.resize(40);  // given up, still holding sevens behind the size
    v.resize(90);  // within the capacity
    EXPECT_EQ(v.capacity(), 100u);
    EXPECT_EQ(v[39].x, 7.0f);
    EXPECT_TRUE(allZero(v, 40, 90));
    fill(v, 3.0f);
    v.clear();
    v.resize(100);
    EXPECT_TRUE(allZero(v, 0, 100));
    v[99] = vertex{5.0f, 5.0f, 5.0f, 5.0f};
    v.resize(100000);  // beyond the capacity: the elements are copied, the new ones zero
    EXPECT_EQ(v.capacity(), 100000u);
    EXPECT_EQ(v[99].edge, 5.0f);
    EXPECT_TRUE(allZero(v, 0, 99));
    EXPECT_TRUE(allZero(v, 100, 100000));
}

TEST(zeroed_vector, valuesCopiesAndGrowthKeepWhatTheyHold) {
    vertices v(3, vertex{1.0f, 2.0f, 3.0f, 4.0f});
    v.push_back(v[0]);  // a value inside the block that the growth gives up
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v.back().edge, 4.0f);
    for (int i = 0; i < 1000; ++i) {
        v.push_back(vertex{static_cast<float>(i), 0.0f, 0.0f, 0.0f});
    }
    EXPECT_EQ(v.size(), 1004u);
    EXPECT_EQ(v[1003].x, 999.0f);
    v.resize(1010, vertex{9.0f, 9.0f, 9.0f, 9.0f});
    EXPECT_EQ(v[1009].y, 9.0f);
    EXPECT_EQ(v[1003].x, 999.0f);

    const vertices copy = v;
    ASSERT_EQ(copy.size(), v.size());
    EXPECT_EQ(std::memcmp(copy.data(), v.data(), v.size() * sizeof(vertex)), 0);
    vertices moved = vertices(copy);
    EXPECT_EQ(moved.size(), v.size());
    const std::vector<vertex> range(v.begin(), v.end());
    const vertices back(range.begin(), range.end());
    EXPECT_EQ(std::memcmp(back.data(), v.data(), v.size() * sizeof(vertex)), 0);
    vertices empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.begin(), empty.end());
    empty = v;
    EXPECT_EQ(empty.size(), v.size());
}

TEST(zeroed_vector, aRefusedGrowthChangesNothing) {
    vertices v(10, vertex{1.0f, 1.0f, 1.0f, 1.0f});
    EXPECT_THROW(v.resize(vertices::max_size() + 1), std::length_error);
    EXPECT_EQ(v.size(), 10u);
    EXPECT_EQ(v.capacity(), 10u);
    EXPECT_EQ(v[9].x, 1.0f);
}

}  // namespace
}  // namespace zarn::ink
