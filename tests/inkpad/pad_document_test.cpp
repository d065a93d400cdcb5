/*
 * Plays scripted sequences of edits on a pad_document and compares the page they leave with the
 * expected ids, drawing order and positions. A table row is a list of operations that one
 * parameterized test runs on a fresh document, checking after each operation whether it reported a
 * change. The helpers give strokes known ids and start positions, so a lost, reordered or moved
 * stroke shows in the final comparison. The separate tests check the modified flag, refused
 * strokes, the slots that changes name and the limit on kept snapshots.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/ink_configuration.h"
#include "tools/inkpad/pad_document.h"

namespace zarn::ink::inkpad {
namespace {

// One step of a sequence: add a new stroke (ids are given out from 0 in order), erase or move
// some, clear, open a page of `ids`, undo, redo.
struct op {
    enum kind { add, erase, eraseMore, move, clear, open, undo, redo } what;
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
        // The set is for erase and move. Opening a page reads o.ids itself, because its order and
        // duplicates matter there.
        const std::set<std::uint32_t> ids(o.ids.begin(), o.ids.end());
        bool changed = false;
        switch (o.what) {
            case op::add: {
                // The id comes from the document, not from a counter here, and an undone id is not
                // given out again: add, add, undo, add leaves 0 and 2.
                const std::uint32_t id = d.nextId();
                // Stroke 2 starts at x 20, for example, so after a move by 100 it is expected at
                // 120.
                document_change c = d.add(strokeAt(id, 10.0f * static_cast<float>(id)));
                EXPECT_EQ(c.what, document_change::kind::appended);
                // Must stop here when null, as the next line dereferences it.
                ASSERT_TRUE(c.appended);
                EXPECT_EQ(c.appended->getId(), id);
                changed = true;
                break;
            }
            case op::erase:
                // An empty result means that nothing changed and no entry was made: after erasing
                // the unknown id 7, the next undo takes back the add before it.
                changed = d.erase(ids).has_value();
                break;
            case op::eraseMore:
                // The true joins this erase to the one just before it, so a single undo restores
                // the strokes of both. After an undo there is no erase to join, and it becomes an
                // entry of its own.
                changed = d.erase(ids, true).has_value();
                break;
            case op::move:
                changed = d.move(ids, 100.0f, 0.0f).has_value();
                break;
            case op::clear:
                changed = d.clear().has_value();
                break;
            case op::open: {
                std::vector<stroke_ptr> page;
                for (std::uint32_t id : o.ids) {
                    // Ids are passed on as the row gives them, even repeated ones. With {3, 3, 4}
                    // the document has to renumber the page to 0, 1, 2.
                    page.push_back(strokeAt(id, -1.0f));
                }
                d.replace(page);
                changed = true;
                break;
            }
            case op::undo:
                changed = d.undo().has_value();
                break;
            case op::redo:
                changed = d.redo().has_value();
                break;
        }
        EXPECT_EQ(changed, o.changes);
    }
    EXPECT_EQ(idsOf(d), GetParam().expected);
    // A wrong stroke count has only been reported above, not stopped at, so the index is bounded
    // by both sizes. An empty expectedX checks no positions.
    for (std::size_t i = 0; i < GetParam().expectedX.size() && i < d.strokes().size(); ++i) {
        EXPECT_EQ(d.strokes()[i]->points()->points()[0].x, GetParam().expectedX[i])
            << "stroke " << d.strokes()[i]->getId();
    }
}

// The last row, traced: the adds, erase and move leave stroke 1 at x 110, then stroke 2 is added.
// Three undos take back that add, the move and the erase; two redos repeat the erase and the move,
// leaving stroke 1 at 110 again.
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

// The flag depends on where the history stands relative to the last save, so a redo that returns
// to the saved state turns it off again.
TEST(pad_document, modifiedFollowsSavesThroughUndoAndRedo) {
    pad_document d;
    EXPECT_FALSE(d.modified());
    d.add(strokeAt(d.nextId(), 0));
    EXPECT_TRUE(d.modified());
    d.markSaved();
    EXPECT_FALSE(d.modified());
    d.undo();
    EXPECT_TRUE(d.modified());
    d.redo();
    EXPECT_FALSE(d.modified());
    // The saved state lies in a redo branch that a new change cuts: it cannot come back.
    d.undo();
    d.add(strokeAt(d.nextId(), 0));
    d.undo();
    // The page is empty as in a new document, yet it differs from the save, which held one stroke.
    EXPECT_TRUE(d.modified());
}

TEST(pad_document, addRefusesEmptyAndDuplicateStrokes) {
    pad_document d;
    // An id need not be the next free one; 4 on an empty page is accepted, and both refused adds
    // must leave it alone.
    d.add(strokeAt(4, 0));
    EXPECT_THROW(d.add(nullptr), std::invalid_argument);
    EXPECT_THROW(d.add(strokeAt(4, 0)), std::invalid_argument);
    EXPECT_EQ(idsOf(d), std::vector<std::uint32_t>{4});
    EXPECT_EQ(d.nextId(), 5u);  // past every id in use
}

// The slots a change names are those of its own entry: what an undo leaves is what the redo
// arrives at, and the other way round.
TEST(pad_document, undoLeavesWhatRedoArrivesAt) {
    pad_document d;
    d.add(strokeAt(d.nextId(), 0));
    auto erased = d.erase({0});
    // The slots are read through this optional below, so an empty one has to end the test here.
    ASSERT_TRUE(erased);
    auto undone = d.undo();
    ASSERT_TRUE(undone);
    EXPECT_EQ(undone->arrive, erased->leave);
    EXPECT_EQ(undone->leave, erased->arrive);
    auto redone = d.redo();
    ASSERT_TRUE(redone);
    EXPECT_EQ(redone->arrive, undone->leave);
}

TEST(pad_document, keepsAtMostMaxSnapshotsDroppingTheOldest) {
    pad_document d;
    std::vector<snapshot_slot*> slots;
    // Each round makes two entries, an add and a clear, and gives a snapshot to the clear alone.
    // Two rounds over the limit push out the snapshots of rounds 0 and 1.
    for (std::size_t i = 0; i < pad_document::maxSnapshots + 2; ++i) {
        d.add(strokeAt(d.nextId(), 0));
        auto c = d.clear();
        ASSERT_TRUE(c);
        d.keepSnapshot(c->leave, createInkData(std::make_shared<host::ink_configuration>()));
        slots.push_back(c->leave);
    }
    EXPECT_EQ(d.snapshotCount(), pad_document::maxSnapshots);
    EXPECT_FALSE(slots[0]->ink);
    EXPECT_FALSE(slots[1]->ink);
    EXPECT_TRUE(slots.back()->ink);
    // A cut redo branch takes its snapshots with it.
    for (int i = 0; i < 3; ++i) {
        // The three undos step back over the last clear, the last add and the clear before it. Two
        // of these entries hold snapshots, so cutting them leaves two fewer than the limit.
        d.undo();
    }
    d.add(strokeAt(d.nextId(), 0));
    EXPECT_EQ(d.snapshotCount(), pad_document::maxSnapshots - 2);
}

}  // namespace
}  // namespace zarn::ink::inkpad
