#pragma once

// Tessellating a file's strokes on several threads. The library keeps each object on one thread
// at a time, so the workers take the strokes in chunks, in stroke order as they come free, each
// chunk with addStroke into one of a few small stores that are used again and again; each chunk's
// vertices are then copied into the file's store where the chunks before it end (as soon as that
// is known, by whichever worker is free), and the join only takes the blocks. The result is the
// geometry that one renderer taking every stroke with addStroke would hold: the same vertices
// bit for bit, blocks and bundles (bundling a run of blocks at once places them as bundling
// them one by one does).
//
//   auto ink = host::tessellateStrokes(document.strokes, configuration, {threads, makeEngine});
//   renderer->setInkData(ink.data);  // draw or hit-test it with any renderer
//
// The file's store is reserved from the strokes' point count rather than grown (never below the
// configured initial vertex count): on a cold process first touching fresh memory costs as much
// as the tessellation, so the split touches no more of it than one renderer would.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "graphics/iengine.h"
#include "host/ink_stroke.h"
#include "ink_renderer/ink_renderer.h"

namespace zarn::ink::host {

struct tessellation_options {
    // Workers at most (0 counts as 1); fewer when the strokes are too few to gain from more.
    unsigned threads = 1;
    // Each worker takes at least this many points: below about 16,384 (some 20 ms of work) a
    // worker costs more to start and join than it saves.
    std::uint64_t minPointsPerWorker = 16384;
    // With fewer threads than this tessellateStrokes keeps the strokes on one worker. The split
    // touches no more fresh memory than one worker does, so it pays from two: pinned to 2
    // cores, two workers tessellate 1.15 (a handwriting page) to 1.34 (scribble) times as many
    // points a second as one (one-shot inkr stats, medians of 9 pairs). strokeExtents, which
    // keeps no store, splits on any number of threads too.
    unsigned minThreadsToSplit = 2;
    // Gives each worker's renderer its engine, called on the calling thread before the workers
    // start; the renderers only create their resources with it and never draw, so an engine
    // that draws nothing will do. Required.
    std::function<std::shared_ptr<graphics::iengine>()> makeEngine;
    // The most vertices that the stores of the call may hold at once, the workers' and the
    // result's together (0: no cap). A store that would take them past it is not made or grown:
    // the growth is refused with the budget signal, every worker stops at its next stroke, and
    // the result says so (stopped, refusedVertices). Reserving ahead is a speed aid the cap
    // narrows: a store that cannot have its reserve starts at the configured initial count.
    std::uint64_t maxVertices = 0;
};

struct tessellated_ink {
    // The file's ink data: its store is reserved for the whole file's point count
    // (reservedVertexCount), and grows only when that is exceeded.
    std::shared_ptr<iink_data> data;
    // The bounds of every vertex written, as getBounds() of the renderer taking every stroke
    // would say: four zeros when no stroke has points. `data` holds them too, as getInkData()
    // of that renderer would.
    rectangle bounds;
    // How many workers tessellated.
    unsigned workers = 1;
    // The host's budget signal (max_vertex_reached_exception) stopped a worker: the geometry
    // ends where that worker stopped, as a single renderer's would.
    bool stopped = false;
    // The smallest total of vertices that options.maxVertices refused (0: none): the file needs
    // more than that. The geometry is then cut short (stopped) and only good for the message.
    std::uint64_t refusedVertices = 0;
};

// Throws std::invalid_argument when `configuration` or options.makeEngine is empty, what a
// renderer throws (the first failing chunk's exception, in stroke order) and
// std::system_error when the second thread cannot be started (one that starts the others; where
// it cannot start them all, fewer take every chunk). Where the cap refuses the split's stores or
// the budget signal stops a renderer, one worker tessellates the file again, so that the result
// is the one worker's on every thread count. `configuration` is asked from every
// worker at once: its operations must be safe to call concurrently (ink_configuration's are:
// they only read).
tessellated_ink tessellateStrokes(const std::vector<std::shared_ptr<ink_stroke>>& strokes,
                                  const std::shared_ptr<iink_renderer_configuration>& configuration,
                                  const tessellation_options& options);

// The smallest rectangle around vertices: left and right the least and greatest x, top and
// bottom the least and greatest y.
struct vertex_extent {
    float left, top, right, bottom;
};

// The extent of each stroke's geometry as tessellateStrokes makes it, one entry a stroke: that
// of its block's vertices whose x and y are both finite (nothing for a stroke without such
// vertices). The workers take their strokes in small batches and drop each batch once it is
// measured, so their stores stay small and warm in the cache instead of holding the file.
// Throws as tessellateStrokes does. Where options.maxVertices refuses, the strokes from there on
// have no extent (tessellateStrokes then reports the refusal).
std::vector<std::optional<vertex_extent>> strokeExtents(
    const std::vector<std::shared_ptr<ink_stroke>>& strokes,
    const std::shared_ptr<iink_renderer_configuration>& configuration,
    const tessellation_options& options);

// The extent of each of `strokes`' geometry in `data`, which a renderer tessellated them into,
// as strokeExtents measures it (its blocks' vertices whose x and y are both finite; nothing for
// a stroke without such vertices or without a block there). For a host that keeps its own
// renderer and store.
std::vector<std::optional<vertex_extent>> strokeExtentsIn(
    const iink_data& data, const std::vector<std::shared_ptr<ink_stroke>>& strokes);

// A file's strokes tessellated in batches, runs of strokes handed out one at a time in stroke
// order, for a host that draws each batch as it comes and never needs the whole file's geometry
// at once. Each batch's store is one of a few that are used again and again, so they stay warm in
// the cache instead of first touching a store for the whole file, and nothing is joined.
// Background workers tessellate the batches ahead of the one being drawn.
//
//   host::tessellation_batches batches(strokes, configuration, options);
//   while (auto batch = batches.next()) {
//       drawing->setInkData(batch);  // draw it with a renderer of the engine
//       drawing->drawInk(...);
//   }
//   if (batches.refusedVertices() != 0) ...  // the file needs more than options.maxVertices
//
// Drawing the batches one after the other draws the triangles that drawing the ink data of
// tessellateStrokes draws, in the same order: each stroke's vertices are the same bit for bit
// (they depend on the stroke and the configuration only), only the bundles are cut otherwise.
class tessellation_batches {
public:
    struct options_type {
        // Workers tessellating ahead on threads of their own; 0: next() tessellates each batch on
        // the calling thread.
        unsigned workers = 1;
        // A batch holds the strokes whose geometry comes to about this many vertices (at least
        // one stroke), as reckoned from their point counts.
        std::uint64_t batchVertices = std::uint64_t{1} << 16;
        // Gives each store's renderer its engine, on the calling thread (tessellateStrokes'
        // makeEngine). Required.
        std::function<std::shared_ptr<graphics::iengine>()> makeEngine;
        // The most vertices the file's geometry may have, and that the stores hold at once
        // (0: no cap). Past it the batches stop: next() gives no more, refusedVertices() says
        // how many were needed.
        std::uint64_t maxVertices = 0;
    };

    // Throws std::invalid_argument when `configuration` or options.makeEngine is empty,
    // std::system_error when a worker cannot be started, and what making a renderer throws.
    // The strokes must live, unchanged, as long as this object and every batch drawn from it.
    tessellation_batches(const std::vector<std::shared_ptr<ink_stroke>>& strokes,
                         std::shared_ptr<iink_renderer_configuration> configuration,
                         const options_type& options);
    // Stops the workers at their next stroke and joins them.
    ~tessellation_batches();
    tessellation_batches(const tessellation_batches&) = delete;
    tessellation_batches& operator=(const tessellation_batches&) = delete;

    // The next batch's geometry, in stroke order: an ink data whose blocks are the batch's
    // strokes (those with points). It is good until the next call of next() (its store is then
    // filled again); whoever holds it must not use it after that. Empty once every batch has
    // been handed out or the cap refused. Throws what tessellating a batch threw (a renderer's
    // exception); the batches end there.
    std::shared_ptr<iink_data> next();

    // The vertices of the batches handed out so far.
    std::uint64_t vertices() const { return _handedOut; }
    // The total that the cap refused: more than options.maxVertices are needed (0: none).
    std::uint64_t refusedVertices() const { return _refused; }

private:
    struct batch;
    struct store;
    struct cap_holder;
    void work();
    void tessellate(std::size_t index);
    void stop();

    const std::vector<std::shared_ptr<ink_stroke>>& _strokes;
    std::shared_ptr<iink_renderer_configuration> _configuration;
    std::uint64_t _maxVertices;
    std::unique_ptr<cap_holder> _cap;
    std::vector<batch> _batches;
    std::vector<store> _stores;  // batch i is written into store i % size

    std::mutex _lock;
    std::condition_variable _changed;
    std::size_t _nextToTake = 0;  // the next batch a worker takes
    std::size_t _nextToHand = 0;  // the next batch next() hands out
    bool _stopping = false;
    std::uint64_t _handedOut = 0;
    std::uint64_t _refused = 0;
    std::vector<std::thread> _workers;
};

// A configuration that answers `initialVertexCount` and otherwise asks `base`: the store of a
// renderer or ink data made with it is reserved once for what it will hold.
std::shared_ptr<iink_renderer_configuration> withInitialVertexCount(
    std::shared_ptr<iink_renderer_configuration> base, std::uint32_t initialVertexCount);

// The initial vertex count reserved for `points` points in `strokes` strokes on the smoothed path
// (`smoothed`) or the simple one: what handwriting usually needs at the default sample spacing,
// within ink_configuration's largest initial count.
std::uint32_t reservedVertexCount(std::uint64_t points, std::uint64_t strokes, bool smoothed);

}  // namespace zarn::ink::host
