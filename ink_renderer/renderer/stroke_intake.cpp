#include <optional>
#include <stdexcept>

#include "ink_renderer/ink_data/bundling.h"
#include "ink_renderer/ink_data/geometry_extent.h"
#include "ink_renderer/ink_data/vertex_growth.h"
#include "ink_renderer/renderer/live_bundling.h"
#include "ink_renderer/renderer/renderer.h"
#include "ink_renderer/renderer/stroke_tessellator.h"

namespace zarn::ink {

namespace {

// A new stroke goes right behind the last block (at 0 without blocks), so that the blocks stay
// contiguous and each one lies inside its bundle. The renderer's own end can differ from there:
// another holder of the shared vectors appended blocks behind it, a reset moved it below kept
// blocks, another renderer on the same vectors replaced the blocks by a shorter live stroke, or
// an intake that a host exception interrupted left vertices that no block refers to. Written
// behind such a gap, the stroke would lie outside its bundle's vertices and never be drawn.
// Whatever made the blocks bundled them (append, updateStroke, addStroke; setInkData adopts
// bundled data), so all of them count as bundled: a count kept from before would bundle blocks a
// second time or leave the new one out. While stopped nothing is written and the counters stay.
void continueBehindBlocks(ink_renderer& r) {
    r._bundledBlocks = static_cast<std::uint32_t>(r._blocks->size());
    if (r._stopped) {
        return;
    }
    const std::uint64_t end = usedVertices(*r._blocks);
    if (end <= kMaxVertexCount) {
        r._vertexEnd = static_cast<std::uint32_t>(end);
        r._vertexCommit = r._vertexEnd;
    }
}

}  // namespace

void ink_renderer::updateStroke(const std::shared_ptr<iink_stroke>& stroke) {
    if (!stroke) {
        throw std::invalid_argument("updateStroke needs a stroke");
    }
    // The points are read through the current stroke; any other stroke (or none being current)
    // would mix two point lists, so the call is ignored.
    if (!_stroke || stroke != _stroke) {
        return;
    }
    // The point list and its count are asked once for the whole call.
    const auto points = stroke->getPoints();
    const std::uint32_t count = points ? points->size() : 0u;
    if (count == 0) {
        return;
    }
    // The bundles of the previous update are set aside (not copied) so that the full ones can
    // be taken over; the renderer's own bundles and blocks are emptied first all the same, so an
    // exception from the tessellation leaves them empty.
    std::vector<ink_bundle> previous;
    live_capacity capacity(*_configuration);
    if (liveBundlesReusable(*this, stroke, capacity)) {
        previous.swap(*_bundles);
    }
    _liveBundling = {};
    _bundles->clear();
    _blocks->clear();
    tessellatePoints(stroke, *points, count, _pointIndex, 0);
    bundleLiveBlock(*this, previous, capacity);
}

void ink_renderer::addStroke(const std::shared_ptr<iink_stroke>& stroke) {
    if (!stroke) {
        throw std::invalid_argument("addStroke needs a stroke");
    }
    const auto points = stroke->getPoints();
    const std::uint32_t count = points ? points->size() : 0u;
    if (count == 0) {
        return;
    }
    _stroke = stroke;
    _pointIndex = 0;
    continueBehindBlocks(*this);
    // A provisional tail left by updateStroke becomes final, so that the new stroke is written
    // exactly where its block starts.
    _vertexCommit = _vertexEnd;
    tessellatePoints(stroke, *points, count, 0, _vertexEnd);
    _vertexCommit = _vertexEnd;
    _bundledBlocks = bundleBlocks(_configuration, _blocks, _bundledBlocks, _bundles);
}

void ink_renderer::tessellatePoints(const std::shared_ptr<iink_stroke>& stroke,
                                    iink_point_list& points, std::uint32_t count,
                                    std::uint32_t firstPoint, std::uint32_t blockStart) {
    // Made at the first point, inside the try: it asks the host for the call's values, which may
    // raise the budget signal like any other host operation.
    std::optional<stroke_tessellator> tessellator;
    for (std::uint32_t i = firstPoint; i < count; ++i) {
        if (_stopped) {
            return;
        }
        _vertexEnd = _vertexCommit;
        try {
            // Inside the try: growing the store asks the host for the growth percent.
            if (!tessellator) {
                tessellator.emplace(*this, points, count);
            }
            tessellator->restartAtCommit();
            const bool smooth = _configuration->useSmoothing();
            tessellator->tessellate(i, smooth, std::uint64_t{i} + 1u == count);
        } catch (const max_vertex_reached_exception&) {
            if (tessellator) {
                tessellator->abandonPending();
            }
            _stopped = true;
        } catch (...) {
            if (tessellator) {
                tessellator->abandonPending();
            }
            throw;
        }
        ++_pointIndex;
    }
    tessellator.reset();
    if (_stopped) {
        return;
    }
    ink_block block;
    block.stroke = stroke;
    block.start = blockStart;
    block.bundleOffset = 0;
    block.count = _vertexEnd >= blockStart ? _vertexEnd - blockStart : 0u;
    _blocks->push_back(std::move(block));
}

}  // namespace zarn::ink
