#pragma once

// The partial eraser: the part of a stroke's ink under the eraser's disk goes, and what remains
// becomes new strokes (pieces), each with its own id and the stroke's pen.
//
// The ink at a point of the stroke's centre line reaches its drawn half width h around it
// (drawnHalfWidth), so the disk of radius r at c erases the stretches of the centre line where
// |p - c| < r + h(p): there the ink overlaps the disk. A piece keeps the stroke's own points
// outside that stretch exactly as they were, bit for bit, and ends at a cut point where
// |p - c| = r + h(p), with the position and pressure interpolated along the segment (and the
// auxiliary channels of the nearer point): the piece's round end then just touches the disk's edge.
// Ink that only touches the disk (distance equal to r + h) stays.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "tools/inkpad/pad_document.h"
#include "tools/inkpad/page_geometry.h"

namespace zarn::ink::inkpad {

struct eraser_disk {
    float x, y, radius;
};

// The pieces that remain of `stroke` after `disk` (possibly none), or nothing when the disk
// erases none of its ink. New ids come from `nextId`.
std::optional<std::vector<stroke_ptr>> eraseUnderDisk(const host::ink_stroke& stroke,
                                                      const eraser_disk& disk,
                                                      const std::function<std::uint32_t()>& nextId);

// Where the ink of `original` and that of its `pieces` (what eraseUnderDisk left of it, after
// any number of disks) differ: around the points that went and the cuts, as far as a point's
// neighbours shape the smoothed curve through it (two either side), widened by the stroke's
// widest drawn half width. Outside it the pieces draw what the stroke drew.
page_rect changedArea(const host::ink_stroke& original, const std::vector<stroke_ptr>& pieces);

// The disks an eraser of `radius` leaves moving from (x1, y1) to (x2, y2): one at each end and
// between them no farther apart than half the radius, so that the band they clear is at least
// 0.96 of the disk's width everywhere.
std::vector<eraser_disk> disksAlong(float x1, float y1, float x2, float y2, float radius);

}  // namespace zarn::ink::inkpad
