#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ink_renderer/ink_data/ink_data.h"
#include "ink_renderer/ink_renderer.h"
#include "ink_renderer/renderer/same_owner.h"

namespace zarn::ink {

// Remembers the live block the renderer's last updateStroke made: which block vector holds it,
// its stroke and its size. While the renderer's block vector still holds exactly that one block
// from vertex 0, the geometry there is the renderer's own, whichever stroke is current now: a
// live update may rewrite it even while views (getInkData) share the vectors, and the views show
// the new stroke. Anything else there (kept strokes, an adopted ink data, another renderer's live
// stroke, blocks appended by another holder) belongs to someone else too.
class own_live_block {
public:
    using ink_block = ink_data::ink_block;

    // Whether `blocks` (the renderer's block vector) holds just the block remembered.
    bool holds(const std::shared_ptr<std::vector<ink_block>>& blocks) const {
        if (!_remembered || !sameOwner(_blocks, blocks) || blocks->size() != 1) {
            return false;
        }
        const ink_block& only = blocks->front();
        return only.start == 0 && only.count == _count && sameOwner(only.stroke, _stroke);
    }

    // After a live update that made the one block of `blocks`. The weak pointers are taken only
    // when they change: each take is an atomic operation.
    void remember(const std::shared_ptr<std::vector<ink_block>>& blocks) {
        if (blocks->size() != 1) {
            forget();
            return;
        }
        const ink_block& only = blocks->front();
        if (!sameOwner(_blocks, blocks)) {
            _blocks = blocks;
        }
        if (!sameOwner(_stroke, only.stroke)) {
            _stroke = only.stroke;
        }
        _count = only.count;
        _remembered = true;
    }

    // The blocks are no longer (only) the renderer's live block.
    void forget() { _remembered = false; }

private:
    std::weak_ptr<const std::vector<ink_block>> _blocks;
    std::weak_ptr<iink_stroke> _stroke;
    std::uint32_t _count = 0;
    bool _remembered = false;
};

}  // namespace zarn::ink
