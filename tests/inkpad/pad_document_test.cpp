#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/inkpad/pad_document.h"

namespace zarn::ink::inkpad {
namespace {

// One step of a sequence: add a new stroke (ids are given out from 0 in order), erase or move
// some, clear, open a page of `ids`, undo, redo.
struct op {
    enum kind { add, erase, eraseMore, split, splitMore, move, clear, open, undo, redo } what;
    // Read by erase, eraseMore, move and open; the other kinds ignore it.
    std::vector<std::uint32_t> ids = {};
    bool changes = true;  // whether it changes the page (an entry, or an undo/redo that moves)
};

struct history_case {
    const char* name;
    std::vector<op> ops;
    std::vector<std::uint32_t> expected;  // ids on the page, in drawing order
    std::vector<float> expectedX = {};    // the first point's x of each, when it matters
};

// The first point sits at (x, 0), so its x shows directly whether a move was applied, undone or
// redone.
stroke_ptr strokeAt(std::uint32_t id, float x) {
    auto stroke = std::make_shared<host::ink_stroke>(id);
    stroke->append(x, 0.0f, 1.0f);
    stroke->append(x + 1.0f, 1.0f, 1.0f);
    return stroke;
}

// Keeps the drawing order, so comparing the result also catches strokes that came back in the
// wrong place.
std::vector<std::uint32_t> idsOf(const pad_document& d) {
    std::vector<std::uint32_t> ids;
    for (const stroke_ptr& s : d.strokes()) {
        ids.push_back(s->getId());
    }
    return ids;
}

class history : public ::testing::TestWithParam<history_case> {};

TEST_P(history, sequenceLeavesTheExpectedStrokes) {
    pad_document d;
    for (std::size_t i = 0; i < GetParam().ops.size(); ++i) {
        const op& o = GetParam().ops[i];
        SCOPED_TRACE("operation " + std::to_string(i));
        const std::set<std::uint32_t> ids(o.ids.begin(), o.ids.end());
        bool changed = false;
        switch (o.what) {
            case op::add: {
                const std::uint32_t id = d.nextId();
                d.add(strokeAt(id, 10.0f * static_cast<float>(id)));
                changed = true;
                break;
            }
            case op::erase:
                changed = d.erase(ids);
                break;
            case op::eraseMore:
                changed = d.erase(ids, true);
                break;
            case op::split:
            case op::splitMore: {
                // Each listed stroke gives way to two pieces, new ids in order.
                std::vector<stroke_replacement> r;
                for (std::uint32_t id : o.ids) {
                    const std::uint32_t a = d.nextId(), b = d.nextId();
                    r.push_back({id, {strokeAt(a, 1000.0f), strokeAt(b, 2000.0f)}});
                }
                changed = d.split(r, o.what == op::splitMore);
                break;
            }
            case op::move:
                changed = d.move(ids, 100.0f, 0.0f);
                break;
            case op::clear:
                changed = d.clear();
                break;
            case op::open: {
                std::vector<stroke_ptr> page;
                for (std::uint32_t id : o.ids) {
                    page.push_back(strokeAt(id, -1.0f));
                }
                d.open(page, "opened.json", {});
                changed = true;
                break;
            }
            case op::undo:
                changed = d.undo();
                break;
            case op::redo:
                changed = d.redo();
                break;
        }
        EXPECT_EQ(changed, o.changes);
    }
    EXPECT_EQ(idsOf(d), GetParam().expected);
    // The bounds kept beside the strokes are theirs, in the same order.
    ASSERT_EQ(d.bounds().size(), d.strokes().size());
    for (std::size_t i = 0; i < d.strokes().size(); ++i) {
        EXPECT_EQ(d.bounds()[i].x1, inkBounds(*d.strokes()[i]).x1);
    }
    for (std::size_t i = 0; i < GetParam().expectedX.size() && i < d.strokes().size(); ++i) {
        EXPECT_EQ(d.strokes()[i]->points()->points()[0].x, GetParam().expectedX[i])
            << "stroke " << d.strokes()[i]->getId();
    }
}

INSTANTIATE_TEST_SUITE_P(
    sequences, history,
    ::testing::Values(
        history_case{"addThree", {{op::add}, {op::add}, {op::add}}, {0, 1, 2}},
        history_case{"undoAdd", {{op::add}, {op::add}, {op::undo}}, {0}},
        history_case{"undoRedoAdd", {{op::add}, {op::add}, {op::undo}, {op::redo}}, {0, 1}},
        history_case{
            "undoPastTheStart",
            {{op::add}, {op::undo}, {op::undo, {}, false}, {op::redo}, {op::redo, {}, false}},
            {0}},
        history_case{"eraseMiddle", {{op::add}, {op::add}, {op::add}, {op::erase, {1}}}, {0, 2}},
        history_case{"undoEraseRestoresTheOrder",
                     {{op::add}, {op::add}, {op::add}, {op::erase, {0, 2}}, {op::undo}},
                     {0, 1, 2}},
        history_case{"eraseNothing", {{op::add}, {op::erase, {7}, false}, {op::undo}}, {}},
        history_case{
            "eraseGestureIsOneUndo",
            {{op::add}, {op::add}, {op::add}, {op::erase, {0}}, {op::eraseMore, {2}}, {op::undo}},
            {0, 1, 2}},
        history_case{"eraseGestureRedoneWhole",
                     {{op::add},
                      {op::add},
                      {op::add},
                      {op::erase, {0}},
                      {op::eraseMore, {2}},
                      {op::undo},
                      {op::redo}},
                     {1}},
        history_case{
            "eraseAfterUndoStartsAnewChange",
            {{op::add}, {op::add}, {op::erase, {0}}, {op::undo}, {op::eraseMore, {1}}, {op::undo}},
            {0, 1}},
        history_case{"moveKeepsIdsAndOrder",
                     {{op::add}, {op::add}, {op::add}, {op::move, {0, 2}}},
                     {0, 1, 2},
                     {100.0f, 10.0f, 120.0f}},
        history_case{
            "undoMove", {{op::add}, {op::add}, {op::move, {1}}, {op::undo}}, {0, 1}, {0.0f, 10.0f}},
        history_case{"redoMove",
                     {{op::add}, {op::add}, {op::move, {1}}, {op::undo}, {op::redo}},
                     {0, 1},
                     {0.0f, 110.0f}},
        history_case{"splitKeepsThePlaceInTheOrder",
                     {{op::add}, {op::add}, {op::add}, {op::split, {1}}},
                     {0, 3, 4, 2},
                     {0.0f, 1000.0f, 2000.0f, 20.0f}},
        history_case{"splitTwoAndUndo",
                     {{op::add}, {op::add}, {op::add}, {op::split, {0, 2}}, {op::undo}},
                     {0, 1, 2}},
        history_case{"splitGestureIsOneUndo",
                     {{op::add}, {op::add}, {op::split, {0}}, {op::splitMore, {3}}, {op::undo}},
                     {0, 1}},
        history_case{"splitGestureRedoneWhole",
                     {{op::add}, {op::split, {0}}, {op::splitMore, {1}}, {op::undo}, {op::redo}},
                     {3, 4, 2}},
        history_case{"splitOfNothing", {{op::add}, {op::split, {7}, false}}, {0}},
        history_case{"clearAndUndo", {{op::add}, {op::add}, {op::clear}, {op::undo}}, {0, 1}},
        history_case{"clearEmptyPage", {{op::clear, {}, false}}, {}},
        history_case{"newChangeCutsRedo",
                     {{op::add}, {op::add}, {op::undo}, {op::add}, {op::redo, {}, false}},
                     {0, 2}},
        history_case{
            "openReplacesAndUndoBringsBack", {{op::add}, {op::open, {5, 9}}, {op::undo}}, {0}},
        history_case{"openThenDraw", {{op::open, {5, 9}}, {op::add}}, {5, 9, 10}},
        history_case{"openRenumbersDuplicateIds", {{op::open, {3, 3, 4}}}, {0, 1, 2}},
        history_case{"openRenumbersIdsBeyondTheIdsPass", {{op::open, {16777215}}}, {0}},
        history_case{"longUndoRedoChain",
                     {{op::add},
                      {op::add},
                      {op::erase, {0}},
                      {op::move, {1}},
                      {op::add},
                      {op::undo},
                      {op::undo},
                      {op::undo},
                      {op::redo},
                      {op::redo}},
                     {1},
                     {110.0f}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(pad_document, modifiedFollowsSavesThroughUndoAndRedo) {
    pad_document d;
    EXPECT_FALSE(d.modified());
    d.add(strokeAt(d.nextId(), 0));
    EXPECT_TRUE(d.modified());
    d.markSaved("a.json");
    EXPECT_FALSE(d.modified());
    EXPECT_EQ(d.path(), "a.json");
    d.undo();
    EXPECT_TRUE(d.modified());
    EXPECT_EQ(d.path(), "a.json");  // undoing a stroke keeps the page's name
    d.redo();
    EXPECT_FALSE(d.modified());
    // The saved state lies in a redo branch that a new change cuts: it cannot come back.
    d.undo();
    d.add(strokeAt(d.nextId(), 0));
    d.undo();
    EXPECT_TRUE(d.modified());
    // An eraser drag never joins the saved state's entry: the file would name no page.
    pad_document e;
    e.add(strokeAt(e.nextId(), 0));
    e.add(strokeAt(e.nextId(), 10));
    e.erase({0});
    e.markSaved("e.json");
    e.erase({1}, true);
    e.undo();
    EXPECT_FALSE(e.modified());
}

// Open B, undo: the page and its name are A's again, and A's state counts as saved only if A
// holds it; the opened file stays B's.
TEST(pad_document, theNameFollowsUndoAndRedoOfAnOpen) {
    pad_document d;
    d.add(strokeAt(d.nextId(), 0));
    d.markSaved("a.json");
    d.add(strokeAt(d.nextId(), 10));  // unsaved on A
    d.open({strokeAt(50, 0), strokeAt(51, 0)}, "b.json", {1, 2, 3, 4, true});
    EXPECT_EQ(d.path(), "b.json");
    EXPECT_FALSE(d.modified());
    EXPECT_TRUE(d.canvas().given);
    d.undo();
    EXPECT_EQ(d.path(), "a.json");
    EXPECT_EQ(idsOf(d), (std::vector<std::uint32_t>{0, 1}));
    EXPECT_TRUE(d.modified());
    EXPECT_FALSE(d.canvas().given);
    d.undo();
    EXPECT_FALSE(d.modified());  // what a.json holds
    d.redo();
    d.redo();
    EXPECT_EQ(d.path(), "b.json");
    EXPECT_FALSE(d.modified());
    // Saved as c: the states since the open are c's; undoing the open still gives back a.
    d.add(strokeAt(d.nextId(), 0));
    d.markSaved("c.json");
    d.undo();
    EXPECT_EQ(d.path(), "c.json");
    d.undo();
    EXPECT_EQ(d.path(), "a.json");
    d.redo();
    EXPECT_EQ(d.path(), "c.json");
    // Recovered work is untitled and unsaved.
    d.recover({strokeAt(70, 0)}, {});
    EXPECT_EQ(d.path(), "");
    EXPECT_TRUE(d.modified());
}

TEST(pad_document, addRefusesEmptyAndDuplicateStrokes) {
    pad_document d;
    d.add(strokeAt(4, 0));
    EXPECT_THROW(d.add(nullptr), std::invalid_argument);
    EXPECT_THROW(d.add(strokeAt(4, 0)), std::invalid_argument);
    EXPECT_THROW(d.insert({strokeAt(8, 0), strokeAt(8, 0)}), std::invalid_argument);
    EXPECT_THROW(d.split({{4, {strokeAt(4, 0)}}}), std::invalid_argument);
    EXPECT_EQ(idsOf(d), std::vector<std::uint32_t>{4});
    EXPECT_EQ(d.nextId(), 5u);  // past every id in use
}

// What the drawing of the page learns: the strokes that left and came, and whether the new ones
// lie on top of an otherwise unchanged page.
TEST(pad_document, changesListWhatLeftAndCame) {
    pad_document d;
    auto a = strokeAt(d.nextId(), 0);
    auto b = strokeAt(d.nextId(), 10);
    d.add(a);
    d.add(b);
    auto added = d.takeChanges();
    ASSERT_EQ(added.size(), 2u);
    EXPECT_TRUE(added[1].onTop);
    EXPECT_EQ(added[1].inserted, std::vector<stroke_ptr>{b});
    EXPECT_TRUE(d.takeChanges().empty());
    d.erase({a->getId()});
    d.undo();  // a comes back beneath b: not on top
    d.redo();
    auto changes = d.takeChanges();
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].removed, std::vector<stroke_ptr>{a});
    EXPECT_EQ(changes[1].inserted, std::vector<stroke_ptr>{a});
    EXPECT_FALSE(changes[1].onTop);
    EXPECT_EQ(changes[2].removed, std::vector<stroke_ptr>{a});
    d.undo();
    d.undo();  // b goes: what is left is unchanged, nothing new on top
    d.redo();  // b again, on top
    changes = d.takeChanges();
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[2].inserted, std::vector<stroke_ptr>{b});
    EXPECT_TRUE(changes[2].onTop);
    // A move is a new stroke in the old one's place, so snapshots of the page keep the old one.
    const std::vector<stroke_ptr> snapshot = d.strokes();
    d.move({b->getId()}, 5, 0);
    EXPECT_EQ(snapshot[1], b);
    EXPECT_NE(d.strokes()[1], b);
    EXPECT_EQ(b->points()->points()[0].x, 10.0f);
}

}  // namespace
}  // namespace zarn::ink::inkpad
