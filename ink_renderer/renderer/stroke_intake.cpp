#include <stdexcept>

#include "ink_renderer/ink_data/bundling.h"
#include "ink_renderer/ink_data/geometry_extent.h"
#include "ink_renderer/ink_data/vertex_growth.h"
#include "ink_renderer/renderer/live_bundling.h"
#include "ink_renderer/renderer/renderer.h"
#include "ink_renderer/renderer/renderer_operation.h"
#include "ink_renderer/renderer/same_owner.h"
#include "ink_renderer/renderer/stroke_tessellator.h"

namespace zarn::ink {

// A new stroke goes right behind the last block (at 0 without blocks), so that the blocks stay
// contiguous and each one lies inside its bundle. The renderer's own end can differ from there:
// another holder of the shared vectors appended blocks behind it, a reset moved it below kept
// blocks, another renderer on the same vectors replaced the blocks by a shorter live stroke, or
// an intake that a host exception interrupted left vertices that no block refers to. Written
// behind such a gap, the stroke would lie outside its bundle's vertices and never be drawn.
// Whatever made the blocks bundled them (append, updateStroke, addStroke; setInkData adopts
// bundled data), so all of them count as bundled: a count kept from before would bundle blocks a
// second time or leave the new one out. While stopped nothing is written and the counters stay.
void ink_renderer::continueBehindBlocks() {
    _bundledBlocks = static_cast<std::uint32_t>(_blocks->size());
    if (_tessellation.stopped()) {
        return;
    }
    const std::uint64_t end = usedVertices(*_blocks);
    if (end <= kMaxVertexCount) {
        _tessellation.continueAt(static_cast<std::uint32_t>(end));
    }
}

// The stroke's point list and its count; false when asking for them raised the budget signal:
// like every host operation that intake calls, that stops the renderer instead of reaching the
// host. A stroke without a point list has no points.
bool ink_renderer::pointsOrStop(iink_stroke& stroke, std::shared_ptr<iink_point_list>& points,
                                std::uint32_t& count) {
    try {
        points = stroke.getPoints();
        count = points ? points->size() : 0u;
        return true;
    } catch (const max_vertex_reached_exception&) {
        _tessellation.stop();
        return false;
    }
}

// Whether the renderer's vectors hold geometry other than its own live stroke (the single block
// from vertex 0 that its last live update made, of whichever stroke) while another object (an
// ink data, or a renderer that adopted one) shares them. A live update replaces every block and
// rewrites the store from the committed end; on shared vectors that would take kept strokes away
// from their other holders and overwrite their vertices. The renderer's own live geometry it may
// replace: views of a live renderer show each new live stroke.
bool ink_renderer::sharesOtherGeometry() const {
    const bool shared =
        _store.vertices().use_count() > 1 || _blocks.use_count() > 1 || _bundles.use_count() > 1;
    if (!shared || _blocks->empty()) {
        return false;
    }
    return !_ownLive.holds(_blocks);
}

// Gives the renderer copies of its vectors, so that what the others hold stays as it is. The
// copies are made before any is installed: a failed allocation changes nothing.
void ink_renderer::detachGeometry() {
    auto vertices = std::make_shared<ink_data::vertex_vector>(*_store.vertices());
    auto blocks = std::make_shared<std::vector<ink_renderer::ink_block>>(*_blocks);
    auto bundles = std::make_shared<std::vector<ink_renderer::ink_bundle>>(*_bundles);
    _store.replace(std::move(vertices));
    _blocks = std::move(blocks);
    _bundles = std::move(bundles);
    _liveBundler.forget();
}

// A live update that did not finish leaves no block and no bundle: what it cleared stays
// cleared, and nothing it made half-way is drawn.
void ink_renderer::dropLiveGeometry() {
    _liveBundler.forget();
    _bundles->clear();
    _blocks->clear();
}

// Removes the blocks an intake call appended from index `count` on, when it failed before they
// were bundled.
void ink_renderer::dropBlocksFrom(std::size_t count) {
    if (_blocks->size() > count) {
        _blocks->erase(_blocks->begin() + static_cast<std::ptrdiff_t>(count), _blocks->end());
    }
}

void ink_renderer::updateStroke(const std::shared_ptr<iink_stroke>& stroke) {
    const renderer_operation operation(*this);
    if (!stroke) {
        throw std::invalid_argument("updateStroke needs a stroke");
    }
    // The points are read through the current stroke; any other stroke (or none being current)
    // would mix two point lists, so the call is ignored.
    if (!_stroke || stroke != _stroke) {
        return;
    }
    // The point list and its count are asked once for the whole call.
    std::shared_ptr<iink_point_list> points;
    std::uint32_t count = 0;
    if (!pointsOrStop(*stroke, points, count) || count == 0) {
        return;
    }
    if (sharesOtherGeometry()) {
        detachGeometry();
    }
    _ownLive.forget();
    // The bundles of the previous update are set aside (not copied) so that the full ones can
    // be taken over; the renderer's own bundles and blocks are emptied first all the same, so an
    // exception from the tessellation or the bundling leaves them empty.
    try {
        std::vector<ink_bundle> previous;
        live_capacity capacity(*_configuration);
        if (_liveBundler.reusable(_bundles, *_blocks, stroke, capacity)) {
            previous.swap(*_bundles);
        }
        _liveBundler.forget();
        _bundles->clear();
        // The live block's weak pointer to the stroke is kept for the new block: taking it anew
        // and releasing the old one are two atomic operations in every update.
        std::weak_ptr<iink_stroke> liveStroke;
        if (_blocks->size() == 1) {
            liveStroke = std::move(_blocks->front().stroke);
        }
        _blocks->clear();
        tessellatePoints(stroke, *points, count, _tessellation.pointIndex(), 0,
                         std::move(liveStroke));
        _liveBundler.bundle(*_blocks, _bundles, previous, capacity);
        _ownLive.remember(_blocks);
    } catch (const max_vertex_reached_exception&) {
        // From a host operation outside the per-point loop (the bundle capacity): the same stop
        // as inside it.
        dropLiveGeometry();
        _tessellation.stop();
    } catch (...) {
        dropLiveGeometry();
        throw;
    }
}

void ink_renderer::addStroke(const std::shared_ptr<iink_stroke>& stroke) {
    const renderer_operation operation(*this);
    if (!stroke) {
        throw std::invalid_argument("addStroke needs a stroke");
    }
    std::shared_ptr<iink_point_list> points;
    std::uint32_t count = 0;
    if (!pointsOrStop(*stroke, points, count) || count == 0) {
        return;
    }
    _stroke = stroke;
    _ownLive.forget();
    _tessellation.rewindPoints();
    continueBehindBlocks();
    // A provisional tail left by updateStroke becomes final, so that the new stroke is written
    // exactly where its block starts.
    _tessellation.commit();
    // The block is appended only once the whole stroke is tessellated, and bundling puts the
    // bundles back as they were when it fails; so when either fails, the block goes too and no
    // block lies outside the bundles.
    const std::size_t blocksBefore = _blocks->size();
    try {
        tessellatePoints(stroke, *points, count, 0, _tessellation.vertexEnd());
        _tessellation.commit();
        _bundledBlocks = bundleBlocks(_configuration, _blocks, _bundledBlocks, _bundles);
    } catch (const max_vertex_reached_exception&) {
        dropBlocksFrom(blocksBefore);
        _tessellation.commit();
        _tessellation.stop();
    } catch (...) {
        dropBlocksFrom(blocksBefore);
        throw;
    }
}

namespace {

// The bounds of a pending tail, taken while the call already ends with its own outcome: what
// taking them may raise (store growth) must not replace that outcome.
void abandonQuietly(stroke_tessellator& tessellator) {
    if (!tessellator.started()) {
        return;
    }
    try {
        tessellator.abandonPending();
    } catch (...) {
    }
}

}  // namespace

void ink_renderer::tessellatePoints(const std::shared_ptr<iink_stroke>& stroke,
                                    iink_point_list& points, std::uint32_t count,
                                    std::uint32_t firstPoint, std::uint32_t blockStart,
                                    std::weak_ptr<iink_stroke> reuse) {
    {
        // Started at the first point, inside the try: it asks the host for the call's values,
        // which may raise the budget signal like any other host operation.
        stroke_tessellator tessellator(*this, points, count);
        for (std::uint32_t i = firstPoint; i < count; ++i) {
            if (_tessellation.stopped()) {
                return;
            }
            _tessellation.restartAtCommit();
            try {
                // Inside the try: growing the store asks the host for the growth percent.
                if (!tessellator.started()) {
                    tessellator.start();
                }
                tessellator.restartAtCommit();
                const bool smooth = _configuration->useSmoothing();
                tessellator.tessellate(i, smooth, std::uint64_t{i} + 1u == count);
            } catch (const max_vertex_reached_exception&) {
                abandonQuietly(tessellator);
                _tessellation.stop();
            } catch (...) {
                abandonQuietly(tessellator);
                throw;
            }
            _tessellation.pointDone();
        }
    }
    if (_tessellation.stopped()) {
        return;
    }
    ink_block block;
    if (sameOwner(reuse, stroke)) {
        block.stroke = std::move(reuse);
    } else {
        block.stroke = stroke;
    }
    block.start = blockStart;
    block.bundleOffset = 0;
    const std::uint32_t end = _tessellation.vertexEnd();
    block.count = end >= blockStart ? end - blockStart : 0u;
    _blocks->push_back(std::move(block));
}

}  // namespace zarn::ink
