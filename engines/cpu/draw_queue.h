#pragma once

// Draws waiting for their pixels, all into one target: the strips' vertices as the vertex stage
// left them and each draw's shading. drawAll bins the triangles into tiles of the target and
// shades the tiles in parallel; each tile takes its triangles in the order they were queued, so
// the pixels do not depend on how many threads there are or which thread takes which tile.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "engines/cpu/rasterizer.h"

namespace zarn::graphics::cpu {

class surface;
class thread_pool;

inline constexpr std::int32_t tileSide = 64;

// The vertex stage's mapping: clip = (x * sx - 1, 1 - y * sy), then the viewport's rectangle
// (whole pixels) with row 0 at the top.
struct vertex_mapping {
    float sx = 0.0f;
    float sy = 0.0f;
    float left = 0.0f;
    float top = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

class draw_queue {
public:
    // `entryLimit`: see defaultEntryLimit (smaller ones are for tests).
    explicit draw_queue(std::size_t entryLimit = defaultEntryLimit) : _entryLimit(entryLimit) {}

    // Queued vertices beyond which queue() asks for drawing first: memory stays bounded, and
    // small enough that the queue stays in the cache from one pass to the next (the largest
    // limit, 2^21 vertices, first touched 54 MB of queue for a scribble: 1.10 to 1.16 times the
    // CPU time of 2^17, and 2^16 gained nothing more). A large target takes more, so that a
    // pass over its tiles draws enough to pay for itself: 64 vertices a tile.
    static constexpr std::size_t vertexLimit = std::size_t{1} << 21;
    static std::size_t vertexLimitFor(std::uint32_t width, std::uint32_t height) {
        const std::size_t tiles =
            std::size_t{(width + tileSide - 1) / tileSide} * ((height + tileSide - 1) / tileSide);
        return std::clamp(tiles * 64u, std::size_t{1} << 17, vertexLimit);
    }

    const std::shared_ptr<surface>& target() const { return _target; }
    bool empty() const { return _draws.empty(); }
    std::size_t vertices() const { return _vertices.size(); }

    // Room for a strip of `count` vertices (at least 3, at most vertexLimit) for `target`, which
    // must be the queue's target unless the queue is empty. The caller writes the vertices there
    // in the host's coordinates (x, y, pressure, edge); drawAll maps them to the target.
    screen_vertex* append(const std::shared_ptr<surface>& target, std::uint32_t count,
                          const vertex_mapping& mapping, const draw_shading& shading,
                          const pixel_rect& clip);

    // Maps the vertices of the draw appended last, once the caller has written them, to the
    // target (the vertex stage's transform and the snapping) on the calling thread, so that
    // drawAll need not: for a caller with time to spare while a pass is drawn in the
    // background. The same values as drawAll's mapping. Only after the draws before it were
    // mapped so too; otherwise drawAll maps it.
    void transformLast();

    // Draws everything queued and empties the queue, also when drawing throws.
    void drawAll(thread_pool& pool);

    // The most entries the tile lists of the last drawAll held at once: what binning kept of
    // the queued triangles, for tests that bound the lists' memory.
    std::size_t listedAtLastDraw() const { return _listed; }

    // Tile-list entries (4 bytes each) that binning holds at most before the tiles are shaded
    // and the rest of the queue binned anew: triangles so large that they reach thousands of
    // tiles each, and cannot be dropped where others overwrite them, take several rounds
    // instead of memory that grows with triangles x tiles.
    static constexpr std::size_t defaultEntryLimit = std::size_t{1} << 24;

private:
    struct draw_record {
        std::size_t firstVertex;
        std::size_t firstTriangle;
        std::size_t triangles;
        vertex_mapping mapping;
        draw_shading shading;
        pixel_rect clip;
    };

    void transform(const draw_record& draw);
    std::size_t bin(std::uint32_t chunk, std::size_t first, std::size_t end, std::uint32_t tilesX,
                    const target_view& view, std::size_t budget);
    void clearBins();
    void shadeTile(std::uint32_t tile, std::uint32_t tilesX, const target_view& view) const;
    std::size_t drawOf(std::size_t triangle) const;

    std::shared_ptr<surface> _target;
    std::vector<screen_vertex> _vertices;
    std::vector<fixed_vertex> _fixed;  // _vertices snapped, filled by drawAll
    std::vector<draw_record> _draws;
    std::size_t _triangles = 0;
    std::size_t _transformed = 0;  // the draws before it are mapped already (transformLast)
    // Per chunk of triangles, per tile: the triangles of the chunk that touch the tile, in order,
    // from the last one that overwrites the whole tile (whatever came before it there is
    // dropped, and the tile's flag in _overwritten is set).
    std::vector<std::vector<std::vector<std::uint32_t>>> _bins;
    std::vector<std::vector<std::uint8_t>> _overwritten;
    struct busy_tile {
        std::size_t entries;  // in every chunk's list
        std::uint32_t tile;
    };
    std::vector<busy_tile> _busyTiles;  // the tiles a pass shades, the busiest first
    std::uint32_t _chunks = 0;
    std::size_t _listed = 0;
    std::size_t _entryLimit;
};

}  // namespace zarn::graphics::cpu
