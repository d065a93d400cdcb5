/*
 * Turns a pointer drag into segments on the page and erases the ink near each of them. press
 * starts a gesture, motion and release carry it on from the last point, and eraseTo chooses
 * between whole strokes and partial cuts. _erasedInGesture goes to the document with each change
 * and turns true after the first that succeeds, which sets the later changes of a drag apart from
 * its first. Events outside a gesture do nothing.
 */
#include "tools/inkpad/eraser_tool.h"

#include <algorithm>
#include <optional>

#include "tools/inkpad/partial_erase.h"
#include "tools/inkpad/stroke_hits.h"

namespace zarn::ink::inkpad {

void eraser_tool::press(const pointer_event& event) {
    _active = true;
    _erasedInGesture = false;
    // The last point starts at the press itself, so the first segment has no length and a mere tap
    // erases too.
    _lastX = event.x;
    _lastY = event.y;
    eraseTo(event.x, event.y);
}

void eraser_tool::motion(const pointer_event& event) {
    if (_active) {
        eraseTo(event.x, event.y);
    }
}

void eraser_tool::release(const pointer_event& event) {
    if (_active) {
        eraseTo(event.x, event.y);
        _active = false;
    }
}

void eraser_tool::eraseTo(float x, float y) {
    const canvas_view& view = _c.view;
    const float x1 = view.toPageX(_lastX), y1 = view.toPageY(_lastY);
    const float x2 = view.toPageX(x), y2 = view.toPageY(y);
    // The radius is set in drawable pixels: 12 at zoom 2 covers 6 page units, so the eraser looks
    // equally large at any zoom.
    const float radius = _c.settings.eraserRadius / view.zoom();
    // Moved on only after the old point is converted, and before the early return below, so both
    // modes continue from here.
    _lastX = x;
    _lastY = y;
    if (_c.settings.partialEraser) {
        erasePartly(x1, y1, x2, y2, radius);
        return;
    }
    const auto hits = strokesNearSegment(strokesOf(_c.document), x1, y1, x2, y2, radius);
    if (_c.document.erase(hits, _erasedInGesture)) {
        _erasedInGesture = true;
    }
}

// The replacements are collected for all strokes and handed over together at the end, so the
// indices into strokes() and bounds() hold during the loop.
void eraser_tool::erasePartly(float x1, float y1, float x2, float y2, float radius) {
    const std::vector<eraser_disk> disks = disksAlong(x1, y1, x2, y2, radius);
    const page_rect reach{std::min(x1, x2) - radius, std::min(y1, y2) - radius,
                          std::max(x1, x2) + radius, std::max(y1, y2) + radius};
    pad_document& document = _c.document;
    // Pieces that a later disk cuts again never reach the page: ids are given to the last.
    auto noId = [] { return 0u; };
    std::vector<stroke_replacement> replacements;
    for (std::size_t i = 0; i < document.strokes().size(); ++i) {
        if (!meets(document.bounds()[i], reach)) {
            continue;
        }
        const stroke_ptr& stroke = document.strokes()[i];
        // Each disk cuts what the disks before it left; a disk whose box (widened by its
        // radius again) misses a piece's ink bounds leaves that piece as it is, with no work.
        std::vector<stroke_ptr> pieces = {stroke};
        // reaches[k] is the box of pieces[k]; the two lists have to be changed together.
        std::vector<page_rect> reaches = {document.bounds()[i]};
        bool cut = false;
        for (const eraser_disk& disk : disks) {
            const float r = 2.0f * disk.radius;
            const page_rect around{disk.x - r, disk.y - r, disk.x + r, disk.y + r};
            for (std::size_t k = 0; k < pieces.size();) {
                std::optional<std::vector<stroke_ptr>> left;
                if (meets(reaches[k], around)) {
                    left = eraseUnderDisk(*pieces[k], disk, noId);
                }
                // No value means the disk left the piece as it was. An empty list is different:
                // nothing of the piece remains.
                if (!left) {
                    ++k;
                    continue;
                }
                cut = true;
                const auto at = static_cast<std::ptrdiff_t>(k);
                pieces.erase(pieces.begin() + at);
                reaches.erase(reaches.begin() + at);
                for (std::size_t n = 0; n < left->size(); ++n) {
                    const auto to = at + static_cast<std::ptrdiff_t>(n);
                    // The bounds are taken before the next line moves the piece away.
                    reaches.insert(reaches.begin() + to, inkBounds(*(*left)[n]));
                    pieces.insert(pieces.begin() + to, std::move((*left)[n]));
                }
                // Steps over the parts this disk has just made. A piece cut in two moves k on by
                // 2; one erased entirely leaves k where it is, as the next piece has slid into its
                // place.
                k += left->size();
            }
        }
        // The flag decides, not the number of pieces: a stroke erased entirely has none left and
        // still needs its replacement.
        if (cut) {
            for (const stroke_ptr& piece : pieces) {
                piece->setId(document.nextId());
            }
            // Needs the pieces, so it comes before they are moved into the replacement.
            const page_rect changed = changedArea(*stroke, pieces);
            replacements.push_back({stroke->getId(), std::move(pieces), changed});
        }
    }
    if (document.split(replacements, _erasedInGesture)) {
        _erasedInGesture = true;
    }
}

}  // namespace zarn::ink::inkpad
