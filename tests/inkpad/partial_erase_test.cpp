/*
 * Cuts strokes with eraser disks and compares what is left with tables of expected pieces. Each
 * table entry becomes one stroke, and its disks are applied in turn to whatever pieces the disks
 * before them left, as along an eraser's path. Every cut is checked on the spot against the stroke
 * it came from, and the final pieces are then compared with the table. A separate test covers how
 * a path is turned into disks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tools/inkpad/partial_erase.h"

namespace zarn::ink::inkpad {
namespace {

// The disks act in the order given. Empty pieces with changes set mean that all the ink goes; with
// changes unset the pieces are not looked at.
struct erase_case {
    const char* name;
    float width;
    std::vector<ink_point> points;
    std::vector<eraser_disk> disks;
    bool changes;                                 // whether any ink goes
    std::vector<std::vector<page_point>> pieces;  // expected, to 1e-3
};

void PrintTo(const erase_case& c, std::ostream* os) {
    *os << c.name;
}

class partial_erase : public ::testing::TestWithParam<erase_case> {};

// Compares all the fields without tolerance, so a kept point that was recomputed or rounded on the
// way counts as a different one.
bool sameBits(const ink_point& a, const ink_point& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST_P(partial_erase, leavesThePiecesOutsideTheDisksReach) {
    const erase_case& c = GetParam();
    // The id, colour and highlighter flag are marks to follow: pieces must carry over the colour
    // and the flag, but not the id 7.
    auto stroke = std::make_shared<host::ink_stroke>(7);
    stroke->setWidth(c.width);
    stroke->setColor(3);
    stroke->setHighlighter(true);
    for (const ink_point& p : c.points) {
        stroke->append(p);
    }
    // New ids start well above 7, so an id of 100 or more shows that a piece took its id from the
    // callback.
    std::uint32_t next = 100;
    std::vector<stroke_ptr> pieces = {stroke};
    bool changed = false;
    for (const eraser_disk& disk : c.disks) {
        std::vector<stroke_ptr> left;
        for (const stroke_ptr& piece : pieces) {
            // No value means that the disk took nothing and the piece stays as it is. A value
            // holding an empty list means that the whole piece is gone, so nothing is added to
            // what is left.
            auto cut = eraseUnderDisk(*piece, disk, [&] { return next++; });
            changed = changed || cut.has_value();
            if (cut) {
                // Every point of a piece is one of the cut stroke's own, bit for bit, or a cut
                // where the piece's round end just touches this disk.
                for (const stroke_ptr& p : *cut) {
                    // Points are compared with the piece just cut, not with the first stroke,
                    // since a cut made by an earlier disk counts as the piece's own point for the
                    // next one.
                    for (const ink_point& q : p->points()->points()) {
                        bool own = false;
                        for (const ink_point& o : piece->points()->points()) {
                            own = own || sameBits(o, q);
                        }
                        if (!own) {
                            // The ink's half width at the cut's own pressure counts too: a disk of
                            // radius 5 over ink of half width 2 cuts 7 from its centre, at x 43
                            // and 57 for a centre at 50.
                            const float reach = disk.radius + drawnHalfWidth(c.width, q.pressure);
                            EXPECT_NEAR(std::hypot(q.x - disk.x, q.y - disk.y), reach, 1e-3f)
                                << "cut at " << q.x << "," << q.y;
                        }
                    }
                }
                left.insert(left.end(), cut->begin(), cut->end());
            } else {
                left.push_back(piece);
            }
        }
        pieces = std::move(left);
    }
    EXPECT_EQ(changed, c.changes);
    if (!c.changes) {
        return;
    }
    // The counts must agree before the loop indexes the expected pieces.
    ASSERT_EQ(pieces.size(), c.pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        SCOPED_TRACE("piece " + std::to_string(i));
        const stroke_ptr& piece = pieces[i];
        EXPECT_GE(piece->getId(), 100u);  // a stroke of its own
        EXPECT_EQ(piece->width(), c.width);
        EXPECT_EQ(piece->getColor(), 3u);
        EXPECT_TRUE(piece->isHighlighter());
        const auto& got = piece->points()->points();
        ASSERT_EQ(got.size(), c.pieces[i].size());
        for (std::size_t k = 0; k < got.size(); ++k) {
            EXPECT_NEAR(got[k].x, c.pieces[i][k].x, 1e-3f) << "point " << k;
            EXPECT_NEAR(got[k].y, c.pieces[i][k].y, 1e-3f) << "point " << k;
        }
    }
}

// The last two values of threePoints differ from point to point, so that sameBits() also notices
// when they are mixed up or lost.
const std::vector<ink_point> line = {{0, 0, 1, 0, 0}, {100, 0, 1, 0, 0}};
const std::vector<ink_point> threePoints = {{0, 0, 1, 1, 2}, {50, 0, 1, 3, 4}, {100, 0, 1, 5, 6}};
const std::vector<ink_point> zigzag = {{0.1f, 0.3f, 0.9f, 1, 0},
                                       {20.7f, 10.1f, 0.95f, 2, 0},
                                       {40.3f, -0.2f, 1.0f, 3, 0},
                                       {60.9f, 10.6f, 0.85f, 4, 0},
                                       {80.2f, 0.4f, 0.9f, 5, 0}};

// Off the line, the cut follows from Pythagoras: a disk 4 away with reach 7 cuts √(49 - 16), about
// 5.74, to each side, and at the floor √(169 - 144) = 5. A distance equal to the reach takes
// nothing. With rising pressure, the first disk meets ink at the floor, so its reach is 3 + 4 ×
// 0.8 = 6.2 on both sides. At the second, pressure is about 1.21 on the left and 1.44 on the
// right, so the cuts lie 7.84 and 8.77 from the centre.
INSTANTIATE_TEST_SUITE_P(
    strokes, partial_erase,
    ::testing::Values(
        // Half width 2, disk 5: the reach is 7 each side of the centre.
        erase_case{
            "middleOfALine", 2, line, {{50, 0, 5}}, true, {{{0, 0}, {43, 0}}, {{57, 0}, {100, 0}}}},
        erase_case{"startOfALine", 2, line, {{0, 0, 5}}, true, {{{7, 0}, {100, 0}}}},
        erase_case{"theWholeLine", 2, line, {{0, 0, 5}, {50, 0, 60}}, true, {}},
        erase_case{"besideTheInk", 2, line, {{50, 7.5f, 5}}, false, {}},
        erase_case{"justTouchingKeepsEverything", 2, line, {{50, 7, 5}}, false, {}},
        erase_case{"overTheEdgeOfTheInk",
                   2,
                   line,
                   {{50, 4, 5}},
                   true,
                   {{{0, 0}, {50 - std::sqrt(33.0f), 0}}, {{50 + std::sqrt(33.0f), 0}, {100, 0}}}},
        erase_case{"aPointInTheMiddleGoes",
                   2,
                   threePoints,
                   {{50, 0, 5}},
                   true,
                   {{{0, 0}, {43, 0}}, {{57, 0}, {100, 0}}}},
        erase_case{"aDot", 2, {{10, 10, 1, 0, 0}}, {{12, 10, 1}}, true, {}},
        erase_case{"aDotMissed", 2, {{10, 10, 1, 0, 0}}, {{20, 10, 1}}, false, {}},
        // Pressure 0.2 draws at the floor 0.8: half width 8, reach 13 from the disk's centre.
        erase_case{"lightInkAtTheFloor",
                   10,
                   {{0, 0, 0.2f, 0, 0}, {100, 0, 0.2f, 0, 0}},
                   {{50, 12, 5}},
                   true,
                   {{{0, 0}, {45, 0}}, {{55, 0}, {100, 0}}}},
        // The pressure rises along the segment and crosses the floor: the cut still lands where
        // the ink's edge meets the disk.
        erase_case{
            "pressureRisingThroughTheFloor",
            4,
            {{0, 0, 0.2f, 0, 0}, {100, 0, 1.6f, 0, 0}},
            {{30, 0, 3}, {80, 0, 3}},
            true,
            {{{0, 0}, {23.8f, 0}}, {{36.2f, 0}, {72.15909f, 0}}, {{88.77119f, 0}, {100, 0}}}},
        erase_case{"zigzagKeepsItsOwnPoints",
                   1,
                   zigzag,
                   {{40.3f, -0.2f, 4}},
                   true,
                   {{{0.1f, 0.3f}, {20.7f, 10.1f}, {35.88391f, 2.12070f}},
                    {{44.69994f, 2.10676f}, {60.9f, 10.6f}, {80.2f, 0.4f}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The path is 50 long and the radius 4, so gaps of at most 2 take at least 26 disks. Halfway
// between two centres 2 apart the disks still reach √(16 - 1), about 3.87, to the side, so the
// erased band has nearly straight edges.
TEST(partial_erase, disksAlongAPathLieAtMostHalfARadiusApart) {
    const auto disks = disksAlong(0, 0, 30, 40, 4);
    ASSERT_GE(disks.size(), 2u);
    // The ends are compared exactly: the first and last disks must sit on the path's own end
    // points, or ink there would be missed.
    EXPECT_EQ(disks.front().x, 0.0f);
    EXPECT_EQ(disks.back().x, 30.0f);
    EXPECT_EQ(disks.back().y, 40.0f);
    for (std::size_t i = 1; i < disks.size(); ++i) {
        EXPECT_LE(std::hypot(disks[i].x - disks[i - 1].x, disks[i].y - disks[i - 1].y),
                  2.0f + 1e-4f);
    }
    // A path of no length must still give one disk.
    EXPECT_EQ(disksAlong(5, 5, 5, 5, 4).size(), 1u);  // a tap
}

}  // namespace
}  // namespace zarn::ink::inkpad
