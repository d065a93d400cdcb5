#pragma once

// What the readers of ink files return: the strokes in file order, the canvas they were drawn
// on, warnings about what a reader could not use that may change the picture, and notes about
// what it left out that cannot. A file a reader cannot use at all yields
// ink_file_error instead, naming the file, the line or element, and the fault. The registry that
// picks a file's reader is host/formats/format_registry.h.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/ink_stroke.h"

namespace zarn::ink::host {

// The drawing area in the ink's coordinates: x and y of its corner with the smallest coordinates
// (the top left when y points down, as in pixels), its width and its height. `given` tells
// whether the file stated it; otherwise it is the ink's bounds plus a margin.
struct ink_canvas {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    bool given = false;
};

struct ink_document {
    ink_canvas canvas;
    std::vector<std::shared_ptr<ink_stroke>> strokes;
    std::vector<std::string> warnings;  // one line each, already naming the file and the place
    // What a reader left out that cannot change a static picture (timestamps, trace views,
    // channels such as time or tilt), in the same form; tools show these only when asked.
    std::vector<std::string> notes;
    // The points' aux1 hold their times after the file's earliest sample (host/input/point_time.h):
    // a file that states a time for every point of every stroke (InkML's T channel, IAM-OnDB).
    bool timed = false;
};

class ink_file_error : public std::runtime_error {
public:
    // `place` is "LINE" or "LINE:COLUMN" when known, else an element such as "/strokes/3/width";
    // it may be empty when the fault concerns the whole file. what() is "FILE:PLACE: MESSAGE".
    ink_file_error(std::string file, std::string place, const std::string& message);
    const std::string& file() const { return _file; }
    const std::string& place() const { return _place; }

private:
    std::string _file;
    std::string _place;
};

// Files larger than this are refused before they are read: a reader holds the whole text and a
// parsed form of it, a few times the file's size.
constexpr std::uintmax_t maxInkFileBytes = 128u * 1024u * 1024u;

// Largest magnitude accepted for a coordinate, pressure or width: beyond it geometry overflows.
constexpr double maxInkValue = 1.0e7;

// The canvas size a reader accepts when a file states one.
constexpr double maxCanvasSide = 1.0e6;

// Reads a file's text. Throws ink_file_error when it is missing, unreadable, not a regular file
// or larger than maxInkFileBytes.
std::string readInkFileText(const std::filesystem::path& path);

// The canvas of ink without a stated one: its points' bounds widened by the largest half width
// at its largest pressure, plus 8 units on each side; 256 x 256 at the origin without points.
// The readers fill it in with `given` false; a tool that knows better (inkr frames the
// tessellated drawing in output pixels) may ignore it.
ink_canvas canvasAroundInk(const std::vector<std::shared_ptr<ink_stroke>>& strokes);

// "LINE:COLUMN" (both from 1) of a byte offset in text.
std::string textPosition(std::string_view text, std::size_t offset);

}  // namespace zarn::ink::host
