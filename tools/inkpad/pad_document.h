#pragma once

// The pad's document: the strokes on the page in drawing order, the file they belong to, and
// the history of every change, undone and redone without limit. It knows nothing of windows or
// GPUs, so its rules are tested on their own.
//
// Usage:
// 1. Make a stroke with nextId() and add() it when the pen is lifted.
// 2. erase(), split(), move(), insert(), clear() and open() change the page; each records one
//    entry of the history (or none when it changed nothing) and returns whether it did.
// 3. undo() and redo() step through the history; the file's name and canvas follow them, so that
//    undoing an open brings back the page and the name it had.
// 4. Whoever draws the page takes the changes with takeChanges(): each lists the strokes that
//    left the page and those that came onto it, so that only their area need be drawn again.
//    Strokes are never changed once on the page (a moved stroke is a new one), so the history
//    and any snapshot of strokes() share them without copying ink.
// 5. markSaved() after writing the page to path(); modified() tells whether the page differs
//    from what its file holds (an untitled page: from the empty page).

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "host/ink_document.h"
#include "host/ink_stroke.h"
#include "tools/inkpad/page_geometry.h"

namespace zarn::ink::inkpad {

using stroke_ptr = std::shared_ptr<host::ink_stroke>;

// Ids go through the ids pass as float(id) + 1, exact up to this value.
constexpr std::uint32_t largestHitTestableId = 16777214;

struct document_change {
    std::vector<stroke_ptr> removed;   // strokes that left the page
    std::vector<stroke_ptr> inserted;  // strokes that came onto it
    // Where the page's ink changed, when that is known to be less than the strokes' areas (a
    // stroke split by the eraser changed only around the cuts); empty otherwise.
    page_rect area = nothing;
    // The inserted strokes lie on top of everything and nothing left: drawing them over the
    // page as it was drawn shows the new page.
    bool onTop = false;
};

// A stroke that takes the place of another in the drawing order, as a piece of it does.
struct stroke_replacement {
    std::uint32_t id;                // the stroke replaced
    std::vector<stroke_ptr> pieces;  // in order; may be empty (the stroke goes)
    // Where the ink changed; empty: the whole stroke's area.
    page_rect changed = nothing;
};

class pad_document {
public:
    const std::vector<stroke_ptr>& strokes() const { return _strokes; }
    // The area each stroke's ink covers (inkBounds), in the order of strokes().
    const std::vector<page_rect>& bounds() const { return _bounds; }
    // The stroke with this id, or null.
    stroke_ptr find(std::uint32_t id) const;
    // An id no stroke of the document or its history has.
    std::uint32_t nextId() { return _nextId++; }

    // Throws std::invalid_argument for an empty pointer or an id already on the page.
    void add(stroke_ptr stroke);
    // Removes the strokes with these ids. With `continueGesture`, and the last change an erase
    // of the same gesture that was neither undone nor saved, the removal joins that entry (one
    // undo for one eraser drag); the same holds for split().
    bool erase(const std::set<std::uint32_t>& ids, bool continueGesture = false);
    // Each listed stroke gives way to its pieces, in its place of the drawing order. Pieces need
    // ids no stroke has (nextId()); throws std::invalid_argument otherwise.
    bool split(const std::vector<stroke_replacement>& replacements, bool continueGesture = false);
    // Replaces the strokes with these ids by copies moved by (dx, dy), in the same places of the
    // drawing order and with the same ids.
    bool move(const std::set<std::uint32_t>& ids, float dx, float dy);
    // Puts strokes on top of the page (a paste). Throws std::invalid_argument as add() does.
    bool insert(std::vector<stroke_ptr> strokes);
    bool clear();
    // The page becomes `file`'s strokes, named `path`, as one change that undo takes back. Ids
    // are kept when they are unique and hit-testable, otherwise all are renumbered from 0. The
    // opened page counts as saved.
    void open(std::vector<stroke_ptr> strokes, const std::filesystem::path& path,
              const host::ink_canvas& canvas);
    // The same for work recovered from an autosave: untitled and unsaved.
    void recover(std::vector<stroke_ptr> strokes, const host::ink_canvas& canvas);

    bool undo();
    bool redo();
    bool canUndo() const { return _applied > 0; }
    bool canRedo() const { return _applied < _entries.size(); }

    // The changes to the page since the last call, oldest first.
    std::vector<document_change> takeChanges();

    const std::filesystem::path& path() const { return _path; }
    const host::ink_canvas& canvas() const { return _canvas; }
    void markSaved(const std::filesystem::path& path);
    bool modified() const;
    // Names the state of the page: equal numbers, equal pages. Autosave compares them.
    std::uint64_t state() const;

private:
    struct step {
        std::vector<std::pair<std::size_t, stroke_ptr>> removed;   // indices before the step
        std::vector<std::pair<std::size_t, stroke_ptr>> inserted;  // indices after the step
        page_rect area = nothing;  // document_change::area, both ways
    };
    enum class kind { add, erase, split, move, insert, clear, open };
    struct named {
        std::filesystem::path path;
        host::ink_canvas canvas;
    };
    struct entry {
        kind what;
        std::vector<step> steps;
        std::uint64_t state;  // the state this entry arrives at
        named before, after;  // the file's name and canvas on either side
    };

    void record(kind what, step change);
    bool joinsLast(kind what, bool continueGesture) const;
    void joinLast(step change);
    void replacePage(kind what, std::vector<stroke_ptr> strokes, named file);
    void takeOut(std::size_t index);
    void putIn(std::size_t index, const stroke_ptr& stroke);
    void forward(const step& change);
    void backward(const step& change);
    void checkNew(const std::vector<stroke_ptr>& strokes) const;
    std::vector<std::pair<std::size_t, stroke_ptr>> withIds(
        const std::set<std::uint32_t>& ids) const;

    std::vector<stroke_ptr> _strokes;
    std::vector<page_rect> _bounds;
    std::deque<entry> _entries;
    std::size_t _applied = 0;  // entries in effect; the rest can be redone
    std::uint32_t _nextId = 0;
    std::uint64_t _lastState = 0;  // the empty page is state 0
    std::filesystem::path _path;
    host::ink_canvas _canvas;
    // The state last written to each file: a file's name maps to what it holds.
    std::map<std::filesystem::path, std::uint64_t> _saved = {{{}, 0}};
    std::vector<document_change> _changes;
};

// A copy of `stroke` with the same id and pen, its points moved by (dx, dy).
stroke_ptr movedStroke(const host::ink_stroke& stroke, float dx, float dy);

}  // namespace zarn::ink::inkpad
