#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "engines/cpu/rasterizer.h"

// The rasteriser's scans (the tiny boxes tested pixel by pixel, the narrow ones a row at a time in
// lanes, the wide ones by each edge's crossing) must cover exactly the pixel centres that the
// rule says: inside all three edges, or on an edge that is a top or a left one. Each triangle is
// drawn alone as an ids pass and compared with that rule evaluated at every pixel centre of the
// target in 64-bit integers.

namespace zarn::graphics::test {
namespace {

using cpu::fixed_vertex;
using cpu::screen_vertex;

constexpr std::int32_t side = 24;

// Whether the pixel centre (px, py) lies inside the snapped triangle, by the fill rule.
bool insideByRule(const fixed_vertex (&f)[3], std::int32_t px, std::int32_t py) {
    std::int64_t x[3];
    std::int64_t y[3];
    for (int i = 0; i < 3; ++i) {
        x[i] = f[i].x;
        y[i] = f[i].y;
    }
    const std::int64_t area = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
    if (area == 0) {
        return false;
    }
    if (area < 0) {
        std::swap(x[1], x[2]);
        std::swap(y[1], y[2]);
    }
    const std::int64_t cx = std::int64_t{px} * 256 + 128;
    const std::int64_t cy = std::int64_t{py} * 256 + 128;
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        const std::int64_t dx = x[j] - x[i];
        const std::int64_t dy = y[j] - y[i];
        const std::int64_t e = dx * (cy - y[i]) - dy * (cx - x[i]);
        const bool topOrLeft = (dy == 0 && dx > 0) || dy < 0;
        if (e < 0 || (e == 0 && !topOrLeft)) {
            return false;
        }
    }
    return true;
}

struct triangle_family {
    const char* name;
    float largest;   // the most a vertex lies from the triangle's first, in pixels
    bool onCentres;  // vertices on pixel centres and half-way between them (edges through centres)
};

class rasterizer_cover : public ::testing::TestWithParam<triangle_family> {};

TEST_P(rasterizer_cover, coversExactlyThePixelCentresTheFillRuleGives) {
    const triangle_family& family = GetParam();
    std::mt19937 random(20270103);
    std::uniform_real_distribution<float> place(2.0f, side - 2.0f);
    std::uniform_real_distribution<float> reach(-family.largest, family.largest);
    std::uniform_int_distribution<int> halfSteps(-static_cast<int>(2 * family.largest),
                                                 static_cast<int>(2 * family.largest));
    cpu::draw_shading shading;
    shading.kind = cpu::program_kind::ids;
    shading.idPlusOne = 1.0f;
    std::uint32_t id = 0;
    std::memcpy(&id, &shading.idPlusOne, sizeof id);
    std::vector<std::uint32_t> cells(side * side);
    const cpu::target_view target{cells.data(), side, side, false};
    // A clip short of the target on every side, so that the clip is tested too.
    const cpu::pixel_rect clip{1, 2, side - 2, side - 1};
    int covering = 0;
    for (int n = 0; n < 4000; ++n) {
        screen_vertex v[3];
        const float x0 = family.onCentres ? std::floor(place(random)) + 0.5f : place(random);
        const float y0 = family.onCentres ? std::floor(place(random)) + 0.5f : place(random);
        v[0] = {x0, y0, 1.0f, 1.0f};
        for (int i = 1; i < 3; ++i) {
            const float dx = family.onCentres ? halfSteps(random) * 0.5f : reach(random);
            const float dy = family.onCentres ? halfSteps(random) * 0.5f : reach(random);
            v[i] = {x0 + dx, y0 + dy, 1.0f, 1.0f};
        }
        fixed_vertex f[3];
        cpu::snapVertices(v, f, 3);
        std::fill(cells.begin(), cells.end(), 0u);
        cpu::rasterizeTriangle(v, f, shading, clip, target);
        bool any = false;
        for (std::int32_t py = 0; py < side; ++py) {
            for (std::int32_t px = 0; px < side; ++px) {
                const bool inClip =
                    px >= clip.left && px < clip.right && py >= clip.top && py < clip.bottom;
                const bool expected = inClip && insideByRule(f, px, py);
                any = any || expected;
                ASSERT_EQ(cells[py * side + px] == id, expected)
                    << family.name << " triangle " << n << " (" << v[0].x << ", " << v[0].y
                    << "), (" << v[1].x << ", " << v[1].y << "), (" << v[2].x << ", " << v[2].y
                    << ") at pixel " << px << ", " << py;
            }
        }
        covering += any ? 1 : 0;
    }
    // The family must reach the scans at all: most of its triangles cover some pixel centre.
    EXPECT_GT(covering, 1000) << family.name;
}

INSTANTIATE_TEST_SUITE_P(families, rasterizer_cover,
                         ::testing::Values(triangle_family{"slivers", 1.5f, false},
                                           triangle_family{"fewPixels", 3.0f, false},
                                           triangle_family{"narrowAndWide", 12.0f, false},
                                           triangle_family{"edgesThroughCentres", 2.0f, true},
                                           triangle_family{"largeEdgesThroughCentres", 8.0f, true}),
                         [](const ::testing::TestParamInfo<triangle_family>& info) {
                             return info.param.name;
                         });

}  // namespace
}  // namespace zarn::graphics::test
