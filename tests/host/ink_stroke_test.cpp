/*
 * Checks when a run of points counts as a tap and what placing a stroke does to its points and
 * attributes. The tap table hands bare point lists to isTap, while the placing test builds whole
 * strokes with strokeOf and reads the placed copy back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/ink_stroke.h"

namespace zarn::ink::host {
namespace {

// Id, color and highlighter get set values so that a placed copy can be checked for carrying them
// over. No width is set, since placed takes it as its last argument.
std::shared_ptr<ink_stroke> strokeOf(const std::vector<ink_point>& points) {
    auto stroke = std::make_shared<ink_stroke>(7);
    stroke->setColor(3);
    stroke->setHighlighter(true);
    for (const ink_point& p : points) {
        stroke->append(p);
    }
    return stroke;
}

TEST(ink_stroke, aTapIsTwoOrMorePointsAtOnePlace) {
    struct row {
        std::vector<ink_point> points;
        bool tap;
    };
    // Only x and y decide: the third row differs in pressure and aux1 and is still a tap, while in
    // the fourth one point half a unit away is enough to refuse it.
    const row rows[] = {
        {{}, false},
        {{{1, 2, 1, 0, 0}}, false},
        {{{1, 2, 0.3f, 0, 0}, {1, 2, 0.9f, 5, 0}}, true},
        {{{1, 2, 1, 0, 0}, {1, 2, 1, 0, 0}, {1, 2.5f, 1, 0, 0}}, false},
        {{{0.0f, 0, 1, 0, 0}, {-0.0f, 0, 1, 0, 0}}, true},  // -0 is the same place as 0
    };
    for (const row& r : rows) {
        EXPECT_EQ(isTap(r.points), r.tap) << r.points.size() << " points";
    }
}

TEST(ink_stroke, placedMovesThePointsAndMakesATapOneDot) {
    auto stroke = strokeOf({{2, 3, 0.5f, 1, 2}, {4, -1, 0.25f, 3, 4}});
    // Scale first, then offset: the second point (4, -1) goes to 2 * 4 + 10 = 18 and 2 * -1 - 5 =
    // -7. The width 6 is taken as given, not scaled.
    auto moved = stroke->placed(2.0f, 10.0f, -5.0f, 6.0f);
    EXPECT_EQ(moved->getId(), 7u);
    EXPECT_EQ(moved->getColor(), 3u);
    EXPECT_TRUE(moved->isHighlighter());
    EXPECT_EQ(moved->width(), 6.0f);
    const std::vector<ink_point>& points = moved->points()->points();
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1].x, 18.0f);
    EXPECT_EQ(points[1].y, -7.0f);
    EXPECT_EQ(points[1].pressure, 0.25f);
    EXPECT_EQ(points[1].aux1, 3u);

    // The firmest press is the middle point, so taking the first or last pressure would fail.
    // Computing -0.0 * 1 + 0 would give +0, which the sign check below catches.
    auto tap =
        strokeOf({{-0.0f, 1, 0.2f, 10, 0}, {-0.0f, 1, 0.7f, 20, 0}, {-0.0f, 1, 0.4f, 30, 0}});
    auto placedTap = tap->placed(1.0f, 0.0f, 0.0f, 2.0f);
    const std::vector<ink_point>& dot = placedTap->points()->points();
    ASSERT_EQ(dot.size(), 1u);
    EXPECT_EQ(dot[0].pressure, 0.7f);  // the firmest press of the tap
    EXPECT_EQ(dot[0].aux1, 10u);       // the rest from its first point
    EXPECT_TRUE(std::signbit(dot[0].x)) << "a stroke not moved keeps its coordinates to the bit";
}

}  // namespace
}  // namespace zarn::ink::host
