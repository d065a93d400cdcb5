#pragma once

// The selected strokes, by id, with the area their ink covers, and while they are dragged the
// offset they are drawn at (page units) before the move is made a change of the document.

#include <cstdint>
#include <set>

#include "tools/inkpad/pad_document.h"
#include "tools/inkpad/page_geometry.h"

namespace zarn::ink::inkpad {

class selection {
public:
    const std::set<std::uint32_t>& ids() const { return _ids; }
    bool empty() const { return _ids.empty(); }
    // The area the selected ink covers, moved by the offset.
    page_rect bounds() const;
    bool contains(float pageX, float pageY) const;

    void choose(std::set<std::uint32_t> ids, const pad_document& document);
    void clear();
    // Drops what left the page and measures the rest again (after any change of the page).
    void follow(const pad_document& document);

    float offsetX() const { return _dx; }
    float offsetY() const { return _dy; }
    bool moving() const { return _moving; }
    void beginMove();
    void setOffset(float dx, float dy);
    // Ends the drag: the offset goes back to 0, and the caller moves the strokes by what it was.
    void endMove();

    // Counts changes of what is selected or where it is drawn, so that a view can tell.
    std::uint64_t serial() const { return _serial; }

private:
    std::set<std::uint32_t> _ids;
    page_rect _bounds = nothing;
    float _dx = 0.0f;
    float _dy = 0.0f;
    bool _moving = false;
    std::uint64_t _serial = 0;
};

}  // namespace zarn::ink::inkpad
