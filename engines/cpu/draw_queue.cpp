#include "engines/cpu/draw_queue.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "engines/cpu/surface.h"
#include "engines/cpu/thread_pool.h"

namespace zarn::graphics::cpu {

namespace {

// Triangles a chunk bins at least: fewer would cost more in bins than they save in time.
constexpr std::size_t minimumChunk = 8192;

// A triangle whose box spans more tiles than this on both axes is binned row by row: only the
// tiles its shape reaches are listed, and those it overwrites whole drop what came before.
constexpr std::int32_t largeTriangleTiles = 2;

// Most tiles of a target drawn without binning on one thread (256 x 256 pixels).
constexpr std::uint32_t unbinnedTiles = 16;

// Whether every vertex lies within a tile of the target's edges (in sub-pixels).
bool allNear(const std::vector<fixed_vertex>& fixed, const target_view& view) {
    constexpr std::int32_t reach = tileSide * 256;
    const std::int32_t right = static_cast<std::int32_t>(view.width) * 256 + reach;
    const std::int32_t bottom = static_cast<std::int32_t>(view.height) * 256 + reach;
    bool inside = true;
    for (const fixed_vertex& f : fixed) {
        inside = inside && f.x != notFixed && f.x >= -reach && f.x <= right && f.y >= -reach &&
                 f.y <= bottom;
    }
    return inside;
}

// The columns of pixels [first, last) that the triangle can reach in the rows of pixel centres
// [top, bottom] (conservatively: a pixel of margin, from the unsnapped vertices); false when it
// reaches none.
bool rowSpan(const screen_vertex* v, double top, double bottom, double& first, double& last) {
    top -= 1.0;
    bottom += 1.0;
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (int i = 0; i < 3; ++i) {
        const double xi = v[i].x;
        const double yi = v[i].y;
        if (yi >= top && yi <= bottom) {
            low = std::min(low, xi);
            high = std::max(high, xi);
        }
        const screen_vertex& w = v[(i + 1) % 3];
        for (const double band : {top, bottom}) {
            if ((yi < band && w.y > band) || (yi > band && w.y < band)) {
                const double x = xi + (band - yi) * (double{w.x} - xi) / (double{w.y} - yi);
                low = std::min(low, x);
                high = std::max(high, x);
            }
        }
    }
    if (!(low <= high)) {
        return false;
    }
    first = std::floor(low) - 1.0;
    last = std::floor(high) + 2.0;
    return true;
}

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

void draw_queue::transformLast() {
    if (_draws.empty() || _transformed + 1 != _draws.size()) {
        return;
    }
    _fixed.resize(_vertices.size());
    transform(_draws.back());
    _transformed = _draws.size();
}

void draw_queue::transform(const draw_record& draw) {
    // The GL engine's vertex program and viewport transform, in the same single-precision steps.
    const vertex_mapping& m = draw.mapping;
    const float halfWidth = m.width * 0.5f;
    const float halfHeight = m.height * 0.5f;
    const float centreX = m.left + halfWidth;
    const float centreY = m.top + halfHeight;
    screen_vertex* vertex = _vertices.data() + draw.firstVertex;
    for (std::size_t i = 0; i < draw.triangles + 2u; ++i, ++vertex) {
        const float clipX = vertex->x * m.sx - 1.0f;
        const float clipY = 1.0f - vertex->y * m.sy;
        vertex->x = clipX * halfWidth + centreX;
        vertex->y = centreY - clipY * halfHeight;
    }
    snapVertices(_vertices.data() + draw.firstVertex, _fixed.data() + draw.firstVertex,
                 draw.triangles + 2u);
}

// Finds the first draw that starts after the triangle and steps back one. With draws starting at 0
// and 3, triangle 2 gives draw 0 and triangle 3 gives draw 1.
std::size_t draw_queue::drawOf(std::size_t triangle) const {
    const auto after = std::upper_bound(
        _draws.begin(), _draws.end(), triangle,
        [](std::size_t t, const draw_record& draw) { return t < draw.firstTriangle; });
    return static_cast<std::size_t>(after - _draws.begin()) - 1u;
}

// Bins the triangles [first, end) until the chunk's lists hold more than `budget` entries;
// returns where it stopped (`end` when it binned them all).
std::size_t draw_queue::bin(std::uint32_t chunk, std::size_t first, std::size_t end,
                            std::uint32_t tilesX, const target_view& view, std::size_t budget) {
    std::size_t listed = 0;
    std::vector<std::vector<std::uint32_t>>& bins = _bins[chunk];
    std::vector<std::uint8_t>& overwritten = _overwritten[chunk];
    const auto tileArea = [&](std::int32_t tx, std::int32_t ty) {
        return pixel_rect{
            tx * tileSide, ty * tileSide,
            std::min(tx * tileSide + tileSide, static_cast<std::int32_t>(view.width)),
            std::min(ty * tileSide + tileSide, static_cast<std::int32_t>(view.height))};
    };
    std::size_t d = drawOf(first);
    for (std::size_t t = first; t < end; ++t) {
        if (listed > budget) {
            return t;
        }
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
        const std::int32_t left = box.left / tileSide;
        const std::int32_t right = (box.right - 1) / tileSide;
        const std::int32_t top = box.top / tileSide;
        const std::int32_t bottom = (box.bottom - 1) / tileSide;
        if (right - left < largeTriangleTiles || bottom - top < largeTriangleTiles) {
            for (std::int32_t ty = top; ty <= bottom; ++ty) {
                for (std::int32_t tx = left; tx <= right; ++tx) {
                    bins[static_cast<std::size_t>(ty) * tilesX + static_cast<std::size_t>(tx)]
                        .push_back(index);
                    ++listed;
                }
            }
            continue;
        }
        const screen_vertex* corners = _vertices.data() + vertex;
        const fixed_vertex* snapped = _fixed.data() + vertex;
        const bool overwrites = canOverwrite(draw.shading, view);
        for (std::int32_t ty = top; ty <= bottom; ++ty) {
            double from = 0.0;
            double to = 0.0;
            if (!rowSpan(corners, ty * tileSide + 0.5, ty * tileSide + tileSide - 0.5, from, to)) {
                continue;
            }
            // Inside the box, so that both columns are well inside int32.
            const double columns = std::min(to, static_cast<double>(box.right)) - 1.0;
            if (columns < std::max(from, static_cast<double>(box.left))) {
                continue;
            }
            const std::int32_t spanLeft = std::max(
                left, static_cast<std::int32_t>(std::max(from, static_cast<double>(box.left))) /
                          tileSide);
            const std::int32_t spanRight =
                std::min(right, static_cast<std::int32_t>(columns) / tileSide);
            // The tiles it overwrites whole lie in one run (the triangle and its full coverage
            // are both convex): found from both ends.
            std::int32_t fullLeft = spanRight + 1;
            std::int32_t fullRight = spanRight;
            const auto overwritesTile = [&](std::int32_t tx) {
                const pixel_rect area = tileArea(tx, ty);
                const pixel_rect clipped = intersect(area, draw.clip);
                return clipped.left == area.left && clipped.top == area.top &&
                       clipped.right == area.right && clipped.bottom == area.bottom &&
                       overwritesArea(corners, snapped, draw.shading, area, view);
            };
            if (overwrites) {
                for (std::int32_t tx = spanLeft; tx <= spanRight; ++tx) {
                    if (overwritesTile(tx)) {
                        fullLeft = tx;
                        break;
                    }
                }
                while (fullRight > fullLeft && !overwritesTile(fullRight)) {
                    --fullRight;
                }
            }
            for (std::int32_t tx = spanLeft; tx <= spanRight; ++tx) {
                const std::size_t tile =
                    static_cast<std::size_t>(ty) * tilesX + static_cast<std::size_t>(tx);
                if (tx >= fullLeft && tx <= fullRight) {
                    listed -= bins[tile].size();
                    bins[tile].clear();
                    overwritten[tile] = 1;
                }
                bins[tile].push_back(index);
                ++listed;
            }
        }
    }
    return end;
}

void draw_queue::shadeTile(std::uint32_t tile, std::uint32_t tilesX,
                           const target_view& view) const {
    const auto tx = static_cast<std::int32_t>(tile % tilesX);
    const auto ty = static_cast<std::int32_t>(tile / tilesX);
    const pixel_rect area{
        tx * tileSide, ty * tileSide,
        std::min(tx * tileSide + tileSide, static_cast<std::int32_t>(view.width)),
        std::min(ty * tileSide + tileSide, static_cast<std::int32_t>(view.height))};
    // What the last chunk that overwrote the whole tile drew before is overwritten: start there.
    std::uint32_t start = 0;
    for (std::uint32_t chunk = _chunks; chunk-- > 0;) {
        if (_overwritten[chunk][tile] != 0) {
            start = chunk;
            break;
        }
    }
    std::size_t d = 0;
    for (std::uint32_t chunk = start; chunk < _chunks; ++chunk) {
        const std::vector<std::uint32_t>& list = _bins[chunk][tile];
        // The list's triangles a draw at a time, so that each draw's program is made once.
        for (std::size_t k = 0; k < list.size();) {
            while (list[k] >= _draws[d].firstTriangle + _draws[d].triangles) {
                ++d;
            }
            const draw_record& draw = _draws[d];
            const std::size_t drawEnd = draw.firstTriangle + draw.triangles;
            std::size_t end = k + 1;
            while (end < list.size() && list[end] < drawEnd) {
                ++end;
            }
            const triangle_run run{_vertices.data(), _fixed.data(), list.data() + k, end - k,
                                   static_cast<std::ptrdiff_t>(draw.firstVertex) -
                                       static_cast<std::ptrdiff_t>(draw.firstTriangle)};
            rasterizeTriangles(run, draw.shading, intersect(area, draw.clip), view);
            k = end;
        }
    }
}

void draw_queue::clearBins() {
    std::size_t listed = 0;
    for (std::uint32_t c = 0; c < _chunks; ++c) {
        for (auto& tileBins : _bins[c]) {
            listed += tileBins.size();
            tileBins.clear();
        }
        std::fill(_overwritten[c].begin(), _overwritten[c].end(), std::uint8_t{0});
    }
    _listed = std::max(_listed, listed);
    _chunks = 0;
}

void draw_queue::drawAll(thread_pool& pool) {
    struct reset_on_exit {
        draw_queue& queue;
        ~reset_on_exit() {
            queue._vertices.clear();
            queue._draws.clear();
            queue._triangles = 0;
            queue._transformed = 0;
            queue._target.reset();
            queue.clearBins();
        }
    } reset{*this};
    _listed = 0;
    if (_draws.empty() || _target == nullptr || _target->empty()) {
        return;
    }
    const target_view view = _target->view();
    const std::uint32_t tilesX = (view.width + tileSide - 1) / tileSide;
    const std::uint32_t tilesY = (view.height + tileSide - 1) / tileSide;
    const std::uint32_t tiles = tilesX * tilesY;

    _fixed.resize(_vertices.size());
    if (_transformed < _draws.size()) {
        pool.run(static_cast<std::uint32_t>(_draws.size() - _transformed),
                 [&](std::uint32_t d) { transform(_draws[_transformed + d]); });
    }
    if (tiles == 1 || (pool.size() == 1 && tiles <= unbinnedTiles && allNear(_fixed, view))) {
        // One tile: its list would hold every triangle in order, so they are drawn as queued. So
        // are a small target's on one thread, which would draw its tiles one after the other:
        // binning would only sort the triangles into them (a sixth of the time of a 256 x 256
        // image of a sketch). Not where a vertex lies far out (a very wide stroke), whose
        // triangles binning drops from the tiles later ones overwrite.
        const pixel_rect area{0, 0, static_cast<std::int32_t>(view.width),
                              static_cast<std::int32_t>(view.height)};
        for (const draw_record& draw : _draws) {
            const triangle_run run{_vertices.data(), _fixed.data(), nullptr, draw.triangles,
                                   static_cast<std::ptrdiff_t>(draw.firstVertex)};
            rasterizeTriangles(run, draw.shading, intersect(area, draw.clip), view);
        }
        return;
    }

    // Rounds: the queue's triangles from `begin` on, in chunks binned at once; where a chunk's
    // lists pass their share of the entry limit, the round ends with the triangles before it, later
    // chunks' lists are dropped, and the next round bins anew from there.
    std::vector<std::size_t> binnedTo;
    for (std::size_t begin = 0; begin < _triangles;) {
        const std::size_t left = _triangles - begin;
        const std::size_t wanted = std::max<std::size_t>(1, left / minimumChunk);
        _chunks = static_cast<std::uint32_t>(
            std::min<std::size_t>(wanted, std::size_t{pool.size()} * 4u));
        if (_bins.size() < _chunks) {
            _bins.resize(_chunks);
            _overwritten.resize(_chunks);
        }
        for (std::uint32_t c = 0; c < _chunks; ++c) {
            _bins[c].resize(tiles);
            _overwritten[c].assign(tiles, 0);
        }
        binnedTo.assign(_chunks, 0);
        const std::size_t budget = _entryLimit / _chunks;
        pool.run(_chunks, [&](std::uint32_t c) {
            binnedTo[c] = bin(c, begin + left * c / _chunks, begin + left * (c + 1u) / _chunks,
                              tilesX, view, budget);
        });
        std::size_t end = _triangles;
        for (std::uint32_t c = 0; c < _chunks; ++c) {
            if (binnedTo[c] < begin + left * (c + 1u) / _chunks) {
                end = binnedTo[c];
                for (std::uint32_t later = c + 1; later < _chunks; ++later) {
                    for (auto& tileBins : _bins[later]) {
                        tileBins.clear();
                    }
                }
                _chunks = c + 1;
                break;
            }
        }
        // Only the tiles something reaches, the busiest first: a pass ends when its last tile
        // does, so a long one taken last would leave the other threads waiting.
        _busyTiles.clear();
        for (std::uint32_t tile = 0; tile < tiles; ++tile) {
            std::size_t entries = 0;
            for (std::uint32_t c = 0; c < _chunks; ++c) {
                entries += _bins[c][tile].size();
            }
            if (entries > 0) {
                _busyTiles.push_back({entries, tile});
            }
        }
        std::sort(_busyTiles.begin(), _busyTiles.end(),
                  [](const busy_tile& a, const busy_tile& b) { return a.entries > b.entries; });
        pool.run(static_cast<std::uint32_t>(_busyTiles.size()),
                 [&](std::uint32_t i) { shadeTile(_busyTiles[i].tile, tilesX, view); });
        clearBins();
        begin = end;
    }
}

}  // namespace zarn::graphics::cpu
