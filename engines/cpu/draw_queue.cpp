/*
 * Collects triangle strips for one target, then draws them in three parallel passes. append makes
 * room for a strip and records its draw; drawAll maps and snaps the vertices, bins triangle
 * indices by tile and rasterizes tile by tile. The passes share _vertices, _fixed, _draws and
 * _bins, and each reads what the one before it wrote, so their order is fixed. Triangles are
 * numbered through all queued draws, and the records stay sorted by firstTriangle, which is how a
 * triangle finds its draw.
 */
#include "engines/cpu/draw_queue.h"

#include <algorithm>
#include <stdexcept>

#include "engines/cpu/surface.h"
#include "engines/cpu/thread_pool.h"

namespace zarn::graphics::cpu {

namespace {

// Triangles a chunk bins at least: fewer would cost more in bins than they save in time.
constexpr std::size_t minimumChunk = 8192;

}  // namespace

// Strips of 5 and 4 vertices give records with firstVertex 0 and 5, firstTriangle 0 and 3, and 3
// and 2 triangles. The returned pointer holds until the next append, whose resize may move the
// vertices.
screen_vertex* draw_queue::append(const std::shared_ptr<surface>& target, std::uint32_t count,
                                  const vertex_mapping& mapping, const draw_shading& shading,
                                  const pixel_rect& clip) {
    if (!_draws.empty() && target != _target) {
        throw std::logic_error("ink CPU engine: queued draws into two targets");
    }
    const std::size_t first = _vertices.size();
    _vertices.resize(first + count);
    try {
        _draws.push_back({first, _triangles, std::size_t{count} - 2u, mapping, shading, clip});
    } catch (...) {
        // Takes the new vertices back when the record could not be stored; _target and _triangles
        // are still untouched here, so the queue is as it was before the call.
        _vertices.resize(first);
        throw;
    }
    _target = target;
    _triangles += std::size_t{count} - 2u;
    return _vertices.data() + first;
}

// Overwrites the draw's vertices in place, so it must run once per draw. Draws own disjoint vertex
// ranges, which lets the pool transform several at a time.
void draw_queue::transform(const draw_record& draw) {
    // The GL engine's vertex program and viewport transform, in the same single-precision steps.
    const vertex_mapping& m = draw.mapping;
    const float halfWidth = m.width * 0.5f;
    const float halfHeight = m.height * 0.5f;
    const float centreX = m.left + halfWidth;
    const float centreY = m.top + halfHeight;
    screen_vertex* vertex = _vertices.data() + draw.firstVertex;
    fixed_vertex* fixed = _fixed.data() + draw.firstVertex;
    for (std::size_t i = 0; i < draw.triangles + 2u; ++i, ++vertex, ++fixed) {
        const float clipX = vertex->x * m.sx - 1.0f;
        const float clipY = 1.0f - vertex->y * m.sy;
        vertex->x = clipX * halfWidth + centreX;
        vertex->y = centreY - clipY * halfHeight;
        *fixed = snapVertex(*vertex);
    }
}

// Finds the first draw that starts after the triangle and steps back one. With draws starting at 0
// and 3, triangle 2 gives draw 0 and triangle 3 gives draw 1.
std::size_t draw_queue::drawOf(std::size_t triangle) const {
    const auto after = std::upper_bound(
        _draws.begin(), _draws.end(), triangle,
        [](std::size_t t, const draw_record& draw) { return t < draw.firstTriangle; });
    return static_cast<std::size_t>(after - _draws.begin()) - 1u;
}

void draw_queue::bin(std::uint32_t chunk, std::size_t first, std::size_t end,
                     std::uint32_t tilesX) {
    // Each chunk writes to its own set of bins, so chunks need no lock between them.
    std::vector<std::vector<std::uint32_t>>& bins = _bins[chunk];
    std::size_t d = drawOf(first);
    for (std::size_t t = first; t < end; ++t) {
        while (t >= _draws[d].firstTriangle + _draws[d].triangles) {
            ++d;
        }
        const draw_record& draw = _draws[d];
        const std::size_t vertex = draw.firstVertex + (t - draw.firstTriangle);
        pixel_rect box;
        if (!triangleBounds(_vertices.data() + vertex, _fixed.data() + vertex, draw.clip, box)) {
            continue;
        }
        const auto index = static_cast<std::uint32_t>(t);
        // right and bottom are exclusive, hence the - 1: a box from 60 to 128 touches tile columns
        // 0 and 1, one from 60 to 130 also column 2. The index relies on draw.clip lying within
        // the target.
        for (std::int32_t ty = box.top / tileSide; ty <= (box.bottom - 1) / tileSide; ++ty) {
            for (std::int32_t tx = box.left / tileSide; tx <= (box.right - 1) / tileSide; ++tx) {
                bins[static_cast<std::size_t>(ty) * tilesX + static_cast<std::size_t>(tx)]
                    .push_back(index);
            }
        }
    }
}

void draw_queue::shadeTile(std::uint32_t tile, std::uint32_t tilesX,
                           const target_view& view) const {
    const auto tx = static_cast<std::int32_t>(tile % tilesX);
    const auto ty = static_cast<std::int32_t>(tile / tilesX);
    const pixel_rect area{
        tx * tileSide, ty * tileSide,
        std::min(tx * tileSide + tileSide, static_cast<std::int32_t>(view.width)),
        std::min(ty * tileSide + tileSide, static_cast<std::int32_t>(view.height))};
    std::size_t d = 0;
    // Chunks cover ascending triangle ranges, so reading them in order restores the queued order
    // and d only has to move forward.
    for (std::uint32_t chunk = 0; chunk < _chunks; ++chunk) {
        for (const std::uint32_t t : _bins[chunk][tile]) {
            while (t >= _draws[d].firstTriangle + _draws[d].triangles) {
                ++d;
            }
            const draw_record& draw = _draws[d];
            const std::size_t vertex = draw.firstVertex + (t - draw.firstTriangle);
            // Clipping to the tile's area keeps this task off pixels that belong to other tiles,
            // which may be shaded at the same moment.
            rasterizeTriangle(_vertices.data() + vertex, _fixed.data() + vertex, draw.shading,
                              intersect(area, draw.clip), view);
        }
    }
}

void draw_queue::drawAll(thread_pool& pool) {
    // Empties the queue on each way out of drawAll, the early return included. clear() keeps the
    // vectors' memory for the next round.
    struct reset_on_exit {
        draw_queue& queue;
        ~reset_on_exit() {
            queue._vertices.clear();
            queue._draws.clear();
            queue._triangles = 0;
            queue._target.reset();
            for (std::uint32_t c = 0; c < queue._chunks; ++c) {
                for (auto& tileBins : queue._bins[c]) {
                    tileBins.clear();
                }
            }
            queue._chunks = 0;
        }
    } reset{*this};
    if (_draws.empty() || _target == nullptr || _target->empty()) {
        return;
    }
    const target_view view = _target->view();
    // Rounded up so that a partial tile at the edge counts: a width of 130 gives 193 / 64 = 3
    // columns.
    const std::uint32_t tilesX = (view.width + tileSide - 1) / tileSide;
    const std::uint32_t tilesY = (view.height + tileSide - 1) / tileSide;
    const std::uint32_t tiles = tilesX * tilesY;

    _fixed.resize(_vertices.size());
    pool.run(static_cast<std::uint32_t>(_draws.size()),
             [&](std::uint32_t d) { transform(_draws[d]); });

    // One chunk at least and four per pool thread at most; 20000 triangles ask for 20000 / 8192 =
    // 2 chunks.
    const std::size_t wanted = std::max<std::size_t>(1, _triangles / minimumChunk);
    _chunks =
        static_cast<std::uint32_t>(std::min<std::size_t>(wanted, std::size_t{pool.size()} * 4u));
    if (_bins.size() < _chunks) {
        _bins.resize(_chunks);
    }
    for (std::uint32_t c = 0; c < _chunks; ++c) {
        _bins[c].resize(tiles);
    }
    pool.run(_chunks, [&](std::uint32_t c) {
        // A chunk ends where the next begins, so no triangle is binned twice or left out: 25000
        // triangles in 3 chunks split at 8333 and 16666.
        bin(c, _triangles * c / _chunks, _triangles * (c + 1u) / _chunks, tilesX);
    });
    pool.run(tiles, [&](std::uint32_t tile) { shadeTile(tile, tilesX, view); });
}

}  // namespace zarn::graphics::cpu
