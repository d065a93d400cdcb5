#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "host/ink_configuration.h"
#include "host/ink_stroke.h"
#include "host/strip_hit_test.h"
#include "ink_renderer/ink_data/ink_data.h"

namespace zarn::ink::host {
namespace {

using vertex = ink_data::ink_vertex;

// Ink data with one block per strip, each drawn for a stroke with the strip's index as its id.
struct strips {
    std::shared_ptr<ink_data> data =
        std::make_shared<ink_data>(std::make_shared<ink_configuration>());
    std::vector<std::shared_ptr<ink_stroke>> strokes;

    void add(const std::vector<std::array<float, 2>>& points) {
        auto stroke = std::make_shared<ink_stroke>(static_cast<std::uint32_t>(strokes.size()));
        ink_data::ink_block block;
        block.stroke = stroke;
        block.start = static_cast<std::uint32_t>(data->vertices->size());
        block.count = static_cast<std::uint32_t>(points.size());
        for (const auto& p : points) {
            data->vertices->push_back({p[0], p[1], 1.0f, 1.0f});
        }
        data->blocks->push_back(block);
        strokes.push_back(std::move(stroke));
    }
};

std::vector<unsigned int> found(const strips& s, const hit_area& area) {
    std::map<unsigned int, bool> ids;
    findStrokesInArea(*s.data, area, ids);
    std::vector<unsigned int> result;
    for (const auto& [id, hit] : ids) {
        EXPECT_TRUE(hit);
        result.push_back(id);
    }
    return result;
}

struct area_case {
    const char* name;
    hit_area area;
    std::vector<unsigned int> ids;
};

class strip_hit_test : public ::testing::TestWithParam<area_case> {};

// 0: a triangle with corners (0,0), (10,0), (0,10); 1: a square strip from (20,0) to (30,10);
// 2: a strip of two triangles without area along y = 20; 3: a triangle with a corner that is not
// a number; 4: a square under the square of 1, as a later stroke would cover it.
strips fixture() {
    strips s;
    s.data->vertices->clear();
    s.add({{0, 0}, {10, 0}, {0, 10}});
    s.add({{20, 0}, {30, 0}, {20, 10}, {30, 10}});
    s.add({{0, 20}, {5, 20}, {10, 20}, {15, 20}});
    s.add({{40, 0}, {50, 0}, {std::numeric_limits<float>::quiet_NaN(), 10}});
    s.add({{22, 2}, {28, 2}, {22, 8}, {28, 8}});
    return s;
}

TEST_P(strip_hit_test, findsTheStripsThatShareAPointWithTheArea) {
    EXPECT_EQ(found(fixture(), GetParam().area), GetParam().ids);
}

INSTANTIATE_TEST_SUITE_P(
    areas, strip_hit_test,
    ::testing::Values(area_case{"inside_the_triangle", {1, 1, 2, 2}, {0}},
                      // Inside the triangle's bounding box but beyond its long edge x + y = 10.
                      area_case{"beyond_the_long_edge", {6, 6, 9, 9}, {}},
                      area_case{"touching_the_long_edge", {5, 5, 9, 9}, {0}},
                      area_case{"crossing_a_corner", {-5, -5, 0.5, 0.5}, {0}},
                      area_case{"covered_and_covering", {24, 4, 26, 6}, {1, 4}},
                      area_case{"around_everything", {-100, -100, 100, 100}, {0, 1, 4}},
                      area_case{"on_the_triangles_without_area", {4, 19, 6, 21}, {}},
                      area_case{"near_the_strip_with_a_nan", {40, 0, 42, 2}, {}},
                      area_case{"reversed_corners", {2, 2, 1, 1}, {}},
                      area_case{"empty_space", {60, 60, 70, 70}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(strip_hit_test_blocks, skipsGoneStrokesAndBlocksBeyondTheStore) {
    strips s = fixture();
    s.strokes[0].reset();  // the block's stroke is gone
    auto late = std::make_shared<ink_stroke>(9);
    ink_data::ink_block beyond;
    beyond.stroke = late;
    beyond.start = static_cast<std::uint32_t>(s.data->vertices->size()) - 2;
    beyond.count = 10;
    s.data->blocks->push_back(beyond);
    EXPECT_EQ(found(s, {-100, -100, 100, 100}), (std::vector<unsigned int>{1, 4}));
    // Ids already in the map stay, as with findIds.
    std::map<unsigned int, bool> ids{{77, true}};
    findStrokesInArea(*s.data, {1, 1, 2, 2}, ids);
    EXPECT_EQ(ids.size(), 1u);
}

TEST(strip_hit_test_blocks, testsOnlyTheNamedBlocks) {
    const strips s = fixture();
    const auto named = [&](std::vector<std::uint32_t> blocks, const hit_area& area) {
        std::map<unsigned int, bool> ids;
        findStrokesInArea(static_cast<const iink_data&>(*s.data), blocks, area, ids);
        std::vector<unsigned int> result;
        for (const auto& [id, hit] : ids) {
            result.push_back(id);
        }
        return result;
    };
    // Around everything: the named blocks that hold ink, in whatever order, past the last skipped.
    EXPECT_EQ(named({4, 99, 1}, {-100, -100, 100, 100}), (std::vector<unsigned int>{1, 4}));
    EXPECT_EQ(named({0}, {-100, -100, 100, 100}), (std::vector<unsigned int>{0}));
    // A named block the area misses, and a block the area meets that is not named.
    EXPECT_EQ(named({0}, {24, 4, 26, 6}), (std::vector<unsigned int>{}));
    EXPECT_EQ(named({}, {1, 1, 2, 2}), (std::vector<unsigned int>{}));
    EXPECT_EQ(named({1, 0}, {2, 2, 1, 1}), (std::vector<unsigned int>{}));
}

}  // namespace
}  // namespace zarn::ink::host
