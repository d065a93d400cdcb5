#pragma once

// Pixels of the dry layer kept for undo and redo. Before areas of the layer are redrawn for a
// change of the page from state A to state B, their pixels (which show A) are kept as a step
// "from B back to A"; an undo from B to A then copies them back instead of drawing the strokes
// there again, and a gesture made of many steps (an eraser drag drawn over many frames) is undone
// by taking its steps back in turn. Each step taken back keeps the pixels it covers first, so
// that a redo is a copy too. The steps hold only for the view they were kept in: the owner
// clears them when the view, the paper or the layer's size changes. At most maxBytes are kept;
// the oldest steps go first.
// Needs the pad's GL context current whenever it is used.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include <epoxy/gl.h>

#include "tools/inkpad/dry_layer.h"

namespace zarn::ink::inkpad {

class pixel_history {
public:
    static constexpr std::size_t maxBytes = 64u << 20;

    pixel_history() = default;
    ~pixel_history();
    pixel_history(const pixel_history&) = delete;
    pixel_history& operator=(const pixel_history&) = delete;

    // Keeps `areas` of the layer, which shows state `shown`, as the step from `next` back to it.
    void keep(const dry_layer& layer, const std::vector<pixel_rect>& areas, std::uint64_t next,
              std::uint64_t shown);
    // Brings the layer, which shows state `shown`, to state `wanted` by copying kept steps back,
    // if kept steps lead there; keeps what they cover as the step back to `shown` first. Returns
    // whether it did.
    bool restore(dry_layer& layer, std::uint64_t shown, std::uint64_t wanted);
    void clear();
    std::size_t bytes() const { return _bytes; }

private:
    struct piece {
        pixel_rect area;
        GLuint texture = 0;
        GLuint framebuffer = 0;
    };
    struct step {
        std::uint64_t from, to;
        std::vector<piece> pieces;
        std::size_t bytes = 0;
    };
    static void release(step& s);
    void add(const dry_layer& layer, const std::vector<pixel_rect>& areas, std::uint64_t next,
             std::uint64_t shown);
    void trim();
    bool findPath(std::uint64_t from, std::uint64_t to, std::vector<std::size_t>& path) const;

    std::deque<step> _steps;  // oldest first
    std::size_t _bytes = 0;
};

}  // namespace zarn::ink::inkpad
