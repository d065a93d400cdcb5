/*
 * Keeps the page as an ordered list of strokes, with a history that can be walked both ways. An
 * edit is described as a step of removed and inserted strokes with their indices, then applied by
 * forward through record or joinLast; undo runs the steps through backward, redo through forward
 * again. Each applied step also queues a document_change for takeChanges. _applied separates done
 * entries from undone ones, and every entry carries a state number that markSaved stores per path
 * and modified compares.
 */
#include "tools/inkpad/pad_document.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <unordered_set>

namespace zarn::ink::inkpad {

// Builds a new stroke and leaves the given one alone, because the history holds the original for
// undo. Each point is copied whole, so only x and y differ.
stroke_ptr movedStroke(const host::ink_stroke& stroke, float dx, float dy) {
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

// The result is in rising index order, which forward and backward depend on. Ids that are not on
// the page are skipped.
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

// Runs before any change, so a throw leaves the page as it was. find catches a clash with the
// page, seen a clash within the list itself.
void pad_document::checkNew(const std::vector<stroke_ptr>& strokes) const {
    std::unordered_set<std::uint32_t> seen;
    for (const stroke_ptr& stroke : strokes) {
        if (!stroke) {
            throw std::invalid_argument("a stroke for the page is an empty pointer");
        }
        if (find(stroke->getId()) || !seen.insert(stroke->getId()).second) {
            throw std::invalid_argument("a stroke with id " + std::to_string(stroke->getId()) +
                                        " is already on the page");
        }
    }
}

void pad_document::add(stroke_ptr stroke) {
    insert({std::move(stroke)});
}

bool pad_document::insert(std::vector<stroke_ptr> strokes) {
    checkNew(strokes);
    if (strokes.empty()) {
        return false;
    }
    step change;
    for (stroke_ptr& stroke : strokes) {
        // Keeps _nextId above every id that came in: after id 7 it is at least 8.
        _nextId = std::max(_nextId, stroke->getId() + 1);
        // The page does not grow until the step is recorded, so the offset is counted here: two
        // strokes for a page of five get indices 5 and 6.
        change.inserted.emplace_back(_strokes.size() + change.inserted.size(), std::move(stroke));
    }
    record(change.inserted.size() == 1 ? kind::add : kind::insert, std::move(change));
    return true;
}

// Lets one gesture undo as a whole: an eraser drag that hits strokes in three calls becomes one
// entry with three steps. The last entry must be of the same kind and still applied, with nothing
// undone after it.
bool pad_document::joinsLast(kind what, bool continueGesture) const {
    if (!continueGesture || _applied != _entries.size() || _applied == 0 ||
        _entries.back().what != what) {
        return false;
    }
    // A saved state must stay a state of the history, or its file would name no page.
    const std::uint64_t current = state();
    return std::none_of(_saved.begin(), _saved.end(),
                        [&](const auto& saved) { return saved.second == current; });
}

// The entry gets a new state number because the page after it is now a different one. Call only
// when joinsLast agreed.
void pad_document::joinLast(step change) {
    entry& last = _entries.back();
    forward(change);
    last.steps.push_back(std::move(change));
    last.state = ++_lastState;
}

bool pad_document::erase(const std::set<std::uint32_t>& ids, bool continueGesture) {
    step change;
    change.removed = withIds(ids);
    if (change.removed.empty()) {
        return false;
    }
    if (joinsLast(kind::erase, continueGesture)) {
        joinLast(std::move(change));
    } else {
        record(kind::erase, std::move(change));
    }
    return true;
}

bool pad_document::split(const std::vector<stroke_replacement>& replacements,
                         bool continueGesture) {
    std::map<std::uint32_t, const stroke_replacement*> byId;
    std::vector<stroke_ptr> pieces;
    for (const stroke_replacement& r : replacements) {
        // Unknown ids are passed over, and for a repeated id only the first replacement counts,
        // pieces included.
        if (find(r.id) && byId.emplace(r.id, &r).second) {
            pieces.insert(pieces.end(), r.pieces.begin(), r.pieces.end());
        }
    }
    // The strokes being split are still on the page here, so a piece may not reuse the id of its
    // own original.
    checkNew(pieces);
    if (byId.empty()) {
        return false;
    }
    step change;
    std::size_t shift = 0;  // pieces inserted before, less strokes removed before
    for (std::size_t i = 0; i < _strokes.size(); ++i) {
        auto found = byId.find(_strokes[i]->getId());
        if (found == byId.end()) {
            continue;
        }
        change.removed.emplace_back(i, _strokes[i]);
        // Without a changed area from the caller, the whole bounds of the old stroke are taken.
        change.area = unite(change.area,
                            isEmpty(found->second->changed) ? _bounds[i] : found->second->changed);
        for (const stroke_ptr& piece : found->second->pieces) {
            _nextId = std::max(_nextId, piece->getId() + 1);
            // Removed indices refer to the page before, inserted ones to the page after. Splitting
            // B into two and C into one on A B C puts the pieces of B at 1 and 2 and that of C at
            // 3.
            change.inserted.emplace_back(i + shift, piece);
            ++shift;
        }
        // A stroke with no pieces wraps shift below zero; unsigned addition wraps back, so i = 1
        // then gives index 0 as needed.
        --shift;
    }
    if (joinsLast(kind::split, continueGesture)) {
        joinLast(std::move(change));
    } else {
        record(kind::split, std::move(change));
    }
    return true;
}

bool pad_document::move(const std::set<std::uint32_t>& ids, float dx, float dy) {
    step change;
    change.removed = withIds(ids);
    if (change.removed.empty() || (dx == 0.0f && dy == 0.0f)) {
        return false;
    }
    for (const auto& [index, stroke] : change.removed) {
        // The same index keeps each moved stroke at its height among the others.
        change.inserted.emplace_back(index, movedStroke(*stroke, dx, dy));
    }
    record(kind::move, std::move(change));
    return true;
}

bool pad_document::clear() {
    if (_strokes.empty()) {
        return false;
    }
    step change;
    for (std::size_t i = 0; i < _strokes.size(); ++i) {
        change.removed.emplace_back(i, _strokes[i]);
    }
    record(kind::clear, std::move(change));
    return true;
}

// Swaps the whole page in one step, so a single undo brings back the old strokes, path and canvas.
void pad_document::replacePage(kind what, std::vector<stroke_ptr> strokes, named file) {
    std::unordered_set<std::uint32_t> seen;
    bool keepIds = true;
    for (const stroke_ptr& stroke : strokes) {
        if (!stroke) {
            throw std::invalid_argument("a page to open holds an empty pointer");
        }
        // One duplicate or too large id gives up all of them: 4, 4, 9 become 0, 1, 2.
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
        _nextId = std::max(_nextId, strokes[i]->getId() + 1);
        change.inserted.emplace_back(i, strokes[i]);
    }
    const named before{_path, _canvas};
    record(what, std::move(change));
    entry& opened = _entries.back();
    // record gave the entry the old path and canvas on both sides; the sides must differ here for
    // undo and redo to switch files.
    opened.before = before;
    opened.after = std::move(file);
    _path = opened.after.path;
    _canvas = opened.after.canvas;
}

void pad_document::open(std::vector<stroke_ptr> strokes, const std::filesystem::path& path,
                        const host::ink_canvas& canvas) {
    replacePage(kind::open, std::move(strokes), {path, canvas});
    // Comes after replacePage, when path is already the page's own, so it just notes the new state
    // as saved.
    markSaved(path);
}

// The page has no path, and its new state number matches no saved one, so it counts as modified
// until it is saved.
void pad_document::recover(std::vector<stroke_ptr> strokes, const host::ink_canvas& canvas) {
    replacePage(kind::open, std::move(strokes), {{}, canvas});
}

void pad_document::record(kind what, step change) {
    // A new edit drops what was undone: with five entries and _applied at 3, the last two go.
    _entries.erase(_entries.begin() + static_cast<std::ptrdiff_t>(_applied), _entries.end());
    forward(change);
    entry& added = _entries.emplace_back();
    added.what = what;
    added.steps.push_back(std::move(change));
    added.state = ++_lastState;
    added.before = added.after = {_path, _canvas};
    ++_applied;
}

// _strokes and _bounds change together, here and in putIn, so that an index means the same stroke
// in both.
void pad_document::takeOut(std::size_t index) {
    _strokes.erase(_strokes.begin() + static_cast<std::ptrdiff_t>(index));
    _bounds.erase(_bounds.begin() + static_cast<std::ptrdiff_t>(index));
}

void pad_document::putIn(std::size_t index, const stroke_ptr& stroke) {
    _strokes.insert(_strokes.begin() + static_cast<std::ptrdiff_t>(index), stroke);
    _bounds.insert(_bounds.begin() + static_cast<std::ptrdiff_t>(index), inkBounds(*stroke));
}

// Takes strokes out from the back, so the smaller indices stay valid, then puts them in from the
// front, where each index is already the final one.
void pad_document::forward(const step& change) {
    document_change done;
    done.area = change.area;
    done.onTop = change.removed.empty();
    for (auto it = change.removed.rbegin(); it != change.removed.rend(); ++it) {
        takeOut(it->first);
        done.removed.push_back(it->second);
    }
    for (const auto& [index, stroke] : change.inserted) {
        // Stays true only if nothing was removed and each stroke landed at the end of the list.
        done.onTop = done.onTop && index == _strokes.size();
        putIn(index, stroke);
        done.inserted.push_back(stroke);
    }
    _changes.push_back(std::move(done));
}

// The mirror of forward: the inserted strokes leave from the back, then the removed ones return to
// their old indices in rising order.
void pad_document::backward(const step& change) {
    document_change done;
    done.area = change.area;
    done.onTop = change.inserted.empty();
    for (auto it = change.inserted.rbegin(); it != change.inserted.rend(); ++it) {
        takeOut(it->first);
        done.removed.push_back(it->second);
    }
    for (const auto& [index, stroke] : change.removed) {
        done.onTop = done.onTop && index == _strokes.size();
        putIn(index, stroke);
        done.inserted.push_back(stroke);
    }
    _changes.push_back(std::move(done));
}

bool pad_document::undo() {
    if (!canUndo()) {
        return false;
    }
    const entry& e = _entries[--_applied];
    // Last step first, since the indices of a step fit only the page that step left behind.
    for (auto it = e.steps.rbegin(); it != e.steps.rend(); ++it) {
        backward(*it);
    }
    _path = e.before.path;
    _canvas = e.before.canvas;
    return true;
}

bool pad_document::redo() {
    if (!canRedo()) {
        return false;
    }
    const entry& e = _entries[_applied++];
    for (const step& s : e.steps) {
        forward(s);
    }
    _path = e.after.path;
    _canvas = e.after.canvas;
    return true;
}

std::vector<document_change> pad_document::takeChanges() {
    std::vector<document_change> taken;
    taken.swap(_changes);
    return taken;
}

// 0 names the page before the first entry. Undo returns to an earlier number, so undoing back to
// the saved state makes modified false again.
std::uint64_t pad_document::state() const {
    return _applied == 0 ? 0 : _entries[_applied - 1].state;
}

void pad_document::markSaved(const std::filesystem::path& path) {
    _saved[path] = state();
    if (path == _path) {
        return;
    }
    // Saved under another name: the page is that file's now, in every state since it was
    // opened (undoing a stroke keeps the name; undoing the open brings back the one before).
    std::size_t first = _applied;
    // Stops just after the latest applied open: for open, add, add, all applied, first becomes 1.
    while (first > 0 && _entries[first - 1].what != kind::open) {
        --first;
    }
    // Runs past _applied, so that undone edits carry the new name too when they are redone.
    for (std::size_t i = first; i < _entries.size(); ++i) {
        entry& e = _entries[i];
        if (e.before.path == _path) {
            e.before.path = path;
        }
        if (e.after.path == _path) {
            e.after.path = path;
        }
    }
    // Only the after side of the open changes; its before side still names the file that undo
    // returns to.
    if (first > 0 && _entries[first - 1].after.path == _path) {
        _entries[first - 1].after.path = path;
    }
    _path = path;
}

// Compared per path: a page whose path has no saved state counts as modified.
bool pad_document::modified() const {
    auto found = _saved.find(_path);
    return found == _saved.end() || found->second != state();
}

}  // namespace zarn::ink::inkpad
