/*
 * Holds the page as an ordered list of strokes and a linear history of the changes made to it. An
 * edit is first described as a step of indexed removals and insertions; record() then applies it
 * with forward() and stores it as an entry. undo() takes an entry's steps back with backward(),
 * and redo() replays them with forward(). The entries before _applied are in effect, and the rest
 * wait for redo until a new change cuts them off. Returned changes point at snapshot slots inside
 * the entry, so those pointers are good only while that entry stays in the history.
 */
#include "tools/inkpad/pad_document.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

namespace zarn::ink::inkpad {

stroke_ptr movedStroke(const host::ink_stroke& stroke, float dx, float dy) {
    // Points are shifted in a copy because the history keeps the original stroke object, and
    // undoing a move puts that same object back.
    stroke_ptr moved = stroke.withoutPoints();
    const auto& points = stroke.points()->points();
    moved->points()->reserve(points.size());
    for (ink_point p : points) {
        p.x += dx;
        p.y += dy;
        moved->append(p);
    }
    return moved;
}

stroke_ptr pad_document::find(std::uint32_t id) const {
    for (const stroke_ptr& stroke : _strokes) {
        if (stroke->getId() == id) {
            return stroke;
        }
    }
    return nullptr;
}

// Walks the page rather than the ids, so the pairs come out in rising index order, which forward()
// and backward() depend on. Ids that are not on the page are skipped.
std::vector<std::pair<std::size_t, stroke_ptr>> pad_document::withIds(
    const std::set<std::uint32_t>& ids) const {
    std::vector<std::pair<std::size_t, stroke_ptr>> found;
    for (std::size_t i = 0; i < _strokes.size(); ++i) {
        if (ids.count(_strokes[i]->getId()) != 0) {
            found.emplace_back(i, _strokes[i]);
        }
    }
    return found;
}

document_change pad_document::add(stroke_ptr stroke) {
    if (!stroke) {
        throw std::invalid_argument("add needs a stroke");
    }
    if (find(stroke->getId())) {
        throw std::invalid_argument("a stroke with id " + std::to_string(stroke->getId()) +
                                    " is already on the page");
    }
    // A stroke may bring an id that did not come from nextId(): with _nextId at 3, adding id 7
    // moves the counter to 8.
    _nextId = std::max(_nextId, stroke->getId() + 1);
    step change;
    change.inserted.emplace_back(_strokes.size(), stroke);
    document_change result = record(entry::kind::add, std::move(change));
    result.what = document_change::kind::appended;
    result.appended = std::move(stroke);
    return result;
}

std::optional<document_change> pad_document::erase(const std::set<std::uint32_t>& ids,
                                                   bool continueGesture) {
    step change;
    change.removed = withIds(ids);
    if (change.removed.empty()) {
        return std::nullopt;
    }
    // Joining needs the erase to be the newest entry and still in effect. It is also ruled out
    // when that entry is the saved state: joining leaves _applied as it is, so modified() would go
    // on reporting no difference from the file.
    if (continueGesture && _applied == _entries.size() && _applied > 0 &&
        _entries.back().what == entry::kind::erase && _savedAt != _applied) {
        entry& last = _entries.back();
        forward(change);
        // Stays a step of its own because its indices count from the page the earlier steps left.
        // Erasing B and then C from A B C D records index 1 twice; undo puts C back at 1, then B
        // at 1.
        last.steps.push_back(std::move(change));
        // The snapshot after the entry shows the page without this removal, so it is dropped; the
        // one before the entry still holds.
        keepSnapshot(&last.after, nullptr);
        ++_revision;
        // The state between the steps is no state of the history: nothing to keep of it.
        return document_change{};
    }
    return record(entry::kind::erase, std::move(change));
}

std::optional<document_change> pad_document::move(const std::set<std::uint32_t>& ids, float dx,
                                                  float dy) {
    step change;
    change.removed = withIds(ids);
    if (change.removed.empty() || (dx == 0.0f && dy == 0.0f)) {
        return std::nullopt;
    }
    // Both lists use the same indices: once all the originals are out, inserting the copies in
    // rising order puts each one where its original was.
    for (const auto& [index, stroke] : change.removed) {
        change.inserted.emplace_back(index, movedStroke(*stroke, dx, dy));
    }
    return record(entry::kind::move, std::move(change));
}

std::optional<document_change> pad_document::clear() {
    if (_strokes.empty()) {
        return std::nullopt;
    }
    step change;
    for (std::size_t i = 0; i < _strokes.size(); ++i) {
        change.removed.emplace_back(i, _strokes[i]);
    }
    return record(entry::kind::clear, std::move(change));
}

document_change pad_document::replace(std::vector<stroke_ptr> strokes) {
    std::unordered_set<std::uint32_t> seen;
    bool keepIds = true;
    for (const stroke_ptr& stroke : strokes) {
        if (!stroke) {
            throw std::invalid_argument("replace needs strokes, not empty pointers");
        }
        // One duplicate or too large id renumbers the whole page: ids 5, 9, 5 become 0, 1, 2. The
        // null check above throws before the page or the history has changed.
        keepIds = keepIds && stroke->getId() <= largestHitTestableId &&
                  seen.insert(stroke->getId()).second;
    }
    step change;
    for (std::size_t i = 0; i < _strokes.size(); ++i) {
        change.removed.emplace_back(i, _strokes[i]);
    }
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        if (!keepIds) {
            strokes[i]->setId(static_cast<std::uint32_t>(i));
        }
        // The counter only goes up, as strokes taken off the page live on in the history with
        // their ids.
        _nextId = std::max(_nextId, strokes[i]->getId() + 1);
        change.inserted.emplace_back(i, strokes[i]);
    }
    return record(entry::kind::replace, std::move(change));
}

document_change pad_document::record(entry::kind what, step change) {
    // A new change cuts the redo branch, and with it the snapshots held there.
    if (_savedAt > _applied) {
        // Positions alone would mislead here. Saved at 3, undone to 1 and followed by two new
        // changes, _applied is 3 again but the strokes are different ones.
        _savedLost = true;
    }
    // The slots live inside the entries, so their addresses must leave _snapshotOrder before
    // pop_back() destroys them; otherwise keepSnapshot() would later write through dangling
    // pointers.
    while (_entries.size() > _applied) {
        entry& cut = _entries.back();
        std::erase(_snapshotOrder, &cut.before);
        std::erase(_snapshotOrder, &cut.after);
        _entries.pop_back();
    }
    forward(change);
    entry& added = _entries.emplace_back();
    added.what = what;
    added.steps.push_back(std::move(change));
    ++_applied;
    ++_revision;
    document_change result;
    result.arrive = &added.after;
    result.leave = &added.before;
    return result;
}

// Removal indices refer to the page before the step, so erasing runs from the highest down: taking
// 3 and then 1 out of A B C D leaves the lower index valid. Insertion indices refer to the
// finished page, so they are filled from the lowest up.
void pad_document::forward(const step& change) {
    for (auto it = change.removed.rbegin(); it != change.removed.rend(); ++it) {
        _strokes.erase(_strokes.begin() + static_cast<std::ptrdiff_t>(it->first));
    }
    for (const auto& [index, stroke] : change.inserted) {
        _strokes.insert(_strokes.begin() + static_cast<std::ptrdiff_t>(index), stroke);
    }
}

// The mirror image of forward(): the inserted strokes come out from the back, then the removed
// ones return in rising order to their old places.
void pad_document::backward(const step& change) {
    for (auto it = change.inserted.rbegin(); it != change.inserted.rend(); ++it) {
        _strokes.erase(_strokes.begin() + static_cast<std::ptrdiff_t>(it->first));
    }
    for (const auto& [index, stroke] : change.removed) {
        _strokes.insert(_strokes.begin() + static_cast<std::ptrdiff_t>(index), stroke);
    }
}

std::optional<document_change> pad_document::undo() {
    if (!canUndo()) {
        return std::nullopt;
    }
    entry& e = _entries[--_applied];
    // Later steps go first, since their indices assume that the earlier ones are in effect.
    for (auto it = e.steps.rbegin(); it != e.steps.rend(); ++it) {
        backward(*it);
    }
    ++_revision;
    document_change result;
    result.arrive = &e.before;
    result.leave = &e.after;
    return result;
}

std::optional<document_change> pad_document::redo() {
    if (!canRedo()) {
        return std::nullopt;
    }
    entry& e = _entries[_applied++];
    for (const step& s : e.steps) {
        forward(s);
    }
    ++_revision;
    document_change result;
    result.arrive = &e.after;
    result.leave = &e.before;
    // Redoing an add without a snapshot is adding the stroke again.
    if (e.what == entry::kind::add && !e.after.ink) {
        // An add entry holds exactly one step with one insertion, as only erases are joined. When
        // a snapshot is held the change stays a replacement, and the caller can take the geometry
        // from `arrive`.
        result.what = document_change::kind::appended;
        result.appended = e.steps.front().inserted.front().second;
    }
    return result;
}

void pad_document::markSaved() {
    _savedAt = _applied;
    _savedLost = false;
}

void pad_document::keepSnapshot(snapshot_slot* slot, std::shared_ptr<iink_data> ink) {
    if (slot == nullptr) {
        return;
    }
    // Leaving the queue first keeps a slot from being listed twice and makes a refilled one the
    // newest. Null ink just empties the slot.
    std::erase(_snapshotOrder, slot);
    slot->ink = std::move(ink);
    if (!slot->ink) {
        return;
    }
    _snapshotOrder.push_back(slot);
    // Age counts from when a slot was filled, not from its last use: a ninth snapshot empties the
    // slot filled longest ago.
    while (_snapshotOrder.size() > maxSnapshots) {
        _snapshotOrder.front()->ink.reset();
        _snapshotOrder.pop_front();
    }
}

std::size_t pad_document::snapshotCount() const {
    return _snapshotOrder.size();
}

}  // namespace zarn::ink::inkpad
