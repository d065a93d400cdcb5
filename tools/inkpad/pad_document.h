#pragma once

// The pad's document: the strokes on the page, in drawing order, and the history of every
// change to them (added, erased, moved, cleared, replaced by an opened file), undone and redone
// without limit. It knows nothing of windows or GPUs, so its rules are tested on their own.
//
// Usage:
// 1. Make a stroke with nextId() and add() it when the pen is lifted.
// 2. erase(), move(), clear() and replace() change the strokes; each returns the change, or
//    nothing when it changed nothing (no entry is recorded then).
// 3. undo() and redo() return the change they made, or nothing at either end of the history.
// 4. A view that keeps geometry of the strokes (the kept renderer) applies each change: an
//    appended stroke is added to it, anything else means its geometry is replaced. A change also
//    names two geometry slots of the history: `arrive` may hold a frozen snapshot of the state
//    the change arrives at (use it instead of rebuilding), and `leave` receives the geometry of
//    the state left behind, if the view can hand it over frozen. Slots are only a cache: an
//    empty one means "rebuild from strokes()", and at most maxSnapshots are kept.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "host/ink_stroke.h"
#include "ink_renderer/ink_renderer.h"

namespace zarn::ink::inkpad {

using stroke_ptr = std::shared_ptr<host::ink_stroke>;

// Ids go through the ids pass as float(id) + 1, exact up to this value.
constexpr std::uint32_t largestHitTestableId = 16777214;

struct snapshot_slot {
    std::shared_ptr<iink_data> ink;
};

struct document_change {
    enum class kind { appended, replaced };
    kind what = kind::replaced;
    stroke_ptr appended;              // the stroke added last, for kind::appended
    snapshot_slot* arrive = nullptr;  // may hold the geometry of the new state
    snapshot_slot* leave = nullptr;   // may take the geometry of the old state
};

class pad_document {
public:
    // Snapshots of whole geometries kept at once; older ones are dropped (rebuilt when needed).
    static constexpr std::size_t maxSnapshots = 8;

    const std::vector<stroke_ptr>& strokes() const { return _strokes; }
    // The stroke with this id, or null.
    stroke_ptr find(std::uint32_t id) const;
    // An id no stroke of the document or its history has.
    std::uint32_t nextId() { return _nextId++; }

    // Throws std::invalid_argument for an empty stroke or one whose id is already on the page.
    document_change add(stroke_ptr stroke);
    // Removes the strokes with these ids. With `continueGesture`, and the last change an erase
    // that was not undone, the removal joins that change (one undo for one eraser drag).
    std::optional<document_change> erase(const std::set<std::uint32_t>& ids,
                                         bool continueGesture = false);
    // Replaces the strokes with these ids by copies moved by (dx, dy), in the same places of the
    // drawing order and with the same ids.
    std::optional<document_change> move(const std::set<std::uint32_t>& ids, float dx, float dy);
    std::optional<document_change> clear();
    // The page becomes `strokes` (an opened file), as one change that undo takes back. Ids are
    // kept when they are unique and hit-testable, otherwise all are renumbered from 0 in order.
    document_change replace(std::vector<stroke_ptr> strokes);

    std::optional<document_change> undo();
    std::optional<document_change> redo();
    bool canUndo() const { return _applied > 0; }
    bool canRedo() const { return _applied < _entries.size(); }

    // Whether the strokes differ from the last markSaved() (or from the empty page).
    bool modified() const { return _savedAt != _applied || _savedLost; }
    void markSaved();
    // Counts every change, so that an autosave can tell whether anything happened since.
    std::uint64_t revision() const { return _revision; }

    // Keeps `ink` in `slot`, dropping the oldest snapshot beyond maxSnapshots.
    void keepSnapshot(snapshot_slot* slot, std::shared_ptr<iink_data> ink);
    std::size_t snapshotCount() const;

private:
    struct step {
        std::vector<std::pair<std::size_t, stroke_ptr>> removed;   // indices before the step
        std::vector<std::pair<std::size_t, stroke_ptr>> inserted;  // indices after the step
    };
    struct entry {
        enum class kind { add, erase, move, clear, replace } what;
        std::vector<step> steps;
        snapshot_slot before;
        snapshot_slot after;
    };

    document_change record(entry::kind what, step change);
    void forward(const step& change);
    void backward(const step& change);
    std::vector<std::pair<std::size_t, stroke_ptr>> withIds(
        const std::set<std::uint32_t>& ids) const;

    std::vector<stroke_ptr> _strokes;
    std::deque<entry> _entries;  // a deque keeps the slots' addresses while it grows
    std::size_t _applied = 0;    // entries in effect; the rest can be redone
    std::size_t _savedAt = 0;
    bool _savedLost = false;  // the saved state was in a redo branch that was cut
    std::uint32_t _nextId = 0;
    std::uint64_t _revision = 0;
    std::deque<snapshot_slot*> _snapshotOrder;
};

// A copy of `stroke` with the same id and pen, its points moved by (dx, dy).
stroke_ptr movedStroke(const host::ink_stroke& stroke, float dx, float dy);

}  // namespace zarn::ink::inkpad
