#pragma once

// The public interface of the ink renderer: records, the interfaces the library implements and
// those the host implements, and the two factory functions. Every object crosses the boundary as
// a std::shared_ptr. All calls run on the host's thread; a renderer and every ink data sharing
// its vectors must be used from one thread at a time.
//
// Calls from inside the library's callbacks (the configuration, a stroke or its point list, the
// engine): while an operation of a renderer or an ink data runs, calling an operation of that
// same object, or of any renderer or ink data that shares its vectors (its snapshots, a renderer
// that adopted it, the ink data on either side of a running append), is not allowed: it throws
// std::logic_error and changes nothing, and the running operation goes on. The queries
// getBounds, getBundleCount and getBlockCount stay allowed, and calls into unrelated objects
// (another renderer with its own vectors, another ink data) are allowed. A renderer whose host
// drops its last reference from inside a callback lives until the running operation returns;
// an ink data must not be released from inside its own append.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <type_traits>
#include <vector>

#include "graphics/graphics_fwd.h"
#include "graphics/records.h"
#include "zarn/ibase.h"

#if defined(_WIN32)
#if defined(INK_RENDERER_BUILDING_SHARED)
#define INK_RENDERER_API __declspec(dllexport)
#elif defined(INK_RENDERER_STATIC)
#define INK_RENDERER_API
#else
#define INK_RENDERER_API __declspec(dllimport)
#endif
#else
#define INK_RENDERER_API __attribute__((visibility("default")))
#endif

namespace zarn::ink {

// A 2-D vector of two floats, copied and assigned as one unit.
struct float2 {
    float x = 0.0f;
    float y = 0.0f;
};

// One input sample of a stroke, 20 bytes; the host returns points by address, so the layout is
// shared with it. aux1 and aux2 belong to the host: the library copies them unchanged into every
// point it derives from this one and never interprets them. A default-constructed point lies at
// (0, 0); its other fields are left uninitialised.
struct ink_point {
    float x = 0.0f;
    float y = 0.0f;
    float pressure;  // the half width is getWidth() times the larger of this and a floor
    std::uint32_t aux1;
    std::uint32_t aux2;
};
static_assert(sizeof(ink_point) == 20 && std::is_trivially_copyable_v<ink_point>);
static_assert(offsetof(ink_point, x) == 0 && offsetof(ink_point, y) == 4);
static_assert(offsetof(ink_point, pressure) == 8);
static_assert(offsetof(ink_point, aux1) == 12 && offsetof(ink_point, aux2) == 16);

// Bounds: left is the smallest x, top the largest y, right the largest x, bottom the smallest y.
struct rectangle {
    float left;
    float top;
    float right;
    float bottom;
};

class iink_stroke;
class iink_point_list;
class iink_ids_map;

// Every tunable value, implemented by the host. Each operation must return the same value for
// as long as any object created with it exists. Other operations ask on each use; stroke intake
// (updateStroke, addStroke) asks what it needs once per call, useSmoothing once per point, in
// this order:
//  1. the stroke's getPoints, and size on the list;
//  2. at the call's first point getWidth, then getDotSegmentCount;
//  3. for each point useSmoothing, then the points it reads (at; each about once per call: a
//     point's successor is first read once the geometry before the point is final);
//  4. getSampleSpacing, then getSamplingFlag, when the call samples its first curve segment
//     (on the smoothed path, from a stroke's third point on);
//  5. getVertexGrowthPercent whenever a vertex is about to be written into the store's last
//     slot, and only then (the writes a provisional end would make count, written or not);
//  6. getMaxVerticesPerBundle when the call bundles: once per call, and for a live update that
//     may take over the previous update's bundles, before the tessellation instead.
class iink_renderer_configuration : public ibase {
public:
    // Initial size, in vertices, of every vertex store.
    virtual std::uint32_t getInitialVertexCount() = 0;
    // Growth of a full vertex store: new size = (value + 100) * needed / 100 (computed without
    // wrapping; never below what is needed, never above 2^32 - 1 vertices). Stroke intake grows a
    // store before its last slot is written and always to at least one vertex beyond the one being
    // written, so an initial count of 0, a percentage of 0 or one too small to add a whole vertex
    // still work. A host may refuse a growth by throwing max_vertex_reached_exception here: the
    // growth is asked once, the store keeps its size, and intake stops on that point.
    virtual std::uint32_t getVertexGrowthPercent() = 0;
    // Vertices per bundle and, times 16 bytes, the renderer's GPU vertex buffer (fixed when the
    // renderer is created). Values below 3 are treated as 3.
    virtual std::uint32_t getMaxVerticesPerBundle() = 0;
    // Segments of a full round dot (caps and joins). Each dot writes 2 * (count + 1) + 2
    // vertices, so the count sets a stroke's cost in store space as well as its roundness.
    virtual std::uint32_t getDotSegmentCount() = 0;
    // Distance between curve samples of the smoothed tessellation; expected to be positive.
    // A segment gets chord / spacing samples (4 to 100). Where that quotient is not a finite
    // 32-bit number, a NaN or negative one (spacing NaN or below 0, a NaN coordinate) gives 4
    // samples and +infinity or one beyond the 32-bit range (spacing 0, a huge chord) gives 100.
    virtual float getSampleSpacing() = 0;
    // Read by the curve sampler; both answers give the same geometry.
    virtual bool getSamplingFlag() = 0;
    // Asked per point: true tessellates along a smoothed curve, false with straight segments.
    virtual bool useSmoothing() = 0;
    // Asked per drawn block: true makes the drawing set engine render state B to 1.
    virtual bool enableRenderStateB() = 0;
};

// The points of a stroke, implemented by the host.
class iink_point_list : public ibase {
public:
    virtual std::uint32_t size() = 0;
    // `index` is less than size(). The library reads the point at once and keeps no reference.
    virtual const ink_point& at(std::uint32_t index) = 0;
};

// One stroke, implemented by the host.
class iink_stroke : public ibase {
public:
    // Drawn into the id target as float(id) + 1; ids up to 16777215 come back exactly.
    virtual std::uint32_t getId() = 0;
    // Asked once per intake call (and per drawn block); a live stroke may grow between calls,
    // not within one.
    virtual std::shared_ptr<iink_point_list> getPoints() = 0;
    // true: drawn with the highlighter effect; false: the ballpen.
    virtual bool isHighlighter() = 0;
    // Colour code: 1 black, 2 red, 3 yellow, 4 blue to red by pressure, 5 blue, 6 green,
    // 7 magenta; any other code is black.
    virtual std::uint32_t getColor() = 0;
    // The half width at pressure 1.0. Asked once per intake call.
    virtual float getWidth() = 0;
};

// Finished geometry: a vertex store, its blocks (one triangle strip per intake call) and its
// bundles (GPU-sized runs of vertices). Made by createInkData or iink_renderer::getInkData.
class iink_data : public ibase {
public:
    // Copies `other`'s used vertices behind this data's, appends its blocks rebased onto their
    // new positions and bundles them; bounds are not changed. Appending an ink data to itself,
    // or to one that shares its vectors, doubles the geometry. Only a store that is too small
    // grows, by this data's growth percent (asked only then); `other` without used vertices
    // changes nothing.
    // Throws std::invalid_argument when `other` is empty or was not made by this library, and
    // std::length_error when the result would exceed 2^32 - 1 vertices; nothing changes then,
    // nor when growing the store throws std::bad_alloc. Exceptions of the configuration pass
    // through (max_vertex_reached_exception too: append is not intake); when one comes from
    // getMaxVerticesPerBundle, the blocks and bundles are as before the call (the store may
    // have grown, behind the last block). Called from inside a callback of this data's or
    // `other`'s operations: std::logic_error (see the top of this file).
    virtual void append(std::shared_ptr<iink_data> other) = 0;
    // The number of bundles.
    virtual std::uint32_t getBundleCount() const = 0;
    // The number of blocks, or pieces of blocks, in bundle `bundleIndex`.
    // Throws std::out_of_range when bundleIndex >= getBundleCount().
    virtual std::uint32_t getBlockCount(std::uint32_t bundleIndex) const = 0;
};

// The answer of a hit test: cells read back from the id target.
class iink_ids_map : public ibase {
public:
    // Enters every stroke id found in the cells of columns x1..x2 and rows y1..y2 (both ends
    // included, clipped to the map; none when x1 > x2 or y1 > y2) into `ids` with the value
    // true. `ids` is not cleared first.
    // A cell v > 0 is the id (v truncated) - 1 modulo 2^32; a cell of 2^32 or more (+infinity
    // included) is the largest id 4294967295; cells of 0, below 0 or NaN are no stroke.
    virtual void findIds(std::uint32_t x1, std::uint32_t y1, std::uint32_t x2, std::uint32_t y2,
                         std::map<unsigned int, bool>& ids) = 0;
};

// Stroke intake, snapshot and restore, drawing and hit testing.
//
// Usage (the two-renderer pattern of an interactive host, "wet" and "dry" ink):
//  1. Create a kept renderer and a live renderer with createInkRenderer, on one configuration
//     and one engine.
//  2. When the pen goes down, make the new stroke current on the live renderer: reset(stroke).
//  3. Each time the host has appended points to that stroke, call updateStroke(stroke) on the
//     live renderer and draw it with drawInk from bundle 0 and block 0 over the kept picture.
//  4. When the pen goes up, hand the finished stroke to the kept renderer with addStroke(stroke).
//     Before the call, note getInkData()->getBundleCount() (minus one, if there are bundles)
//     and that bundle's block count; then drawInk from there draws only the new stroke onto the
//     kept picture.
//  5. To keep or restore a state, take getInkData() (a view that shares the vectors) and later
//     setInkData(it); to copy or join geometry, append it to an ink data from createInkData.
//  6. For hit testing, drawInk with `ids` set, then getIdsMap and findIds on the map.
//  7. A host with a vertex budget throws max_vertex_reached_exception from one of its own
//     operations; the renderer then stops taking geometry until rollback() or reset().
// A renderer and every ink data sharing its vectors are used from one thread at a time.
// Unless an operation says otherwise, a failed operation (one that throws) leaves the renderer
// as it was.
class iink_renderer : public ibase {
public:
    // The vertex budget signal. The library never raises it; a host that wants a limit throws
    // it from one of its own operations that intake calls (a configuration operation, getPoints,
    // getWidth, size or at). Intake absorbs it, also from the first getPoints or size of a call
    // and from getMaxVerticesPerBundle: it stops, appends no block for the call, and the
    // renderer stays stopped (adds no geometry) until rollback() or reset().
    class max_vertex_reached_exception : public std::exception {
    public:
        const char* what() const noexcept override { return "maximum vertex count reached"; }
    };

    // Effects: the bounds of every vertex written since the last reset, or four zeros while no
    // point has been processed since the last reset or rollback. The reference lives as long as
    // the renderer.
    virtual const rectangle& getBounds() const = 0;
    // Effects: a new ink data sharing this renderer's vectors (constant time), with a copy of
    // its bounds (the accumulated ones, also while getBounds() shows zeros). It is a view, not a
    // copy: geometry the renderer takes in later shows in it too, each new live stroke included
    // while the renderer holds only the live stroke of its own last update (see updateStroke);
    // for a copy that stays as it is, append it to an ink data made by createInkData. No store
    // is allocated, so the configuration is not asked for an initial vertex count.
    // Throws: std::bad_alloc.
    virtual std::shared_ptr<iink_data> getInkData() = 0;
    // Requires: `inkData` made by this library (createInkData or getInkData).
    // Effects: continues on its vectors (constant time) with a copy of its bounds: the next
    // addStroke writes behind its last block, and its blocks count as bundled. The point index,
    // the current stroke and the stopped state are kept, so getBounds() shows the adopted bounds
    // only once a point has been processed since the last reset or rollback.
    // Throws: std::invalid_argument when `inkData` is empty or not made by this library.
    virtual void setInkData(std::shared_ptr<iink_data> inkData) = 0;
    // Effects: begins a live stroke: empties the bounds, sets the counters to 0, clears the
    // stopped state and makes `stroke` current. Blocks and bundles stay until the next
    // updateStroke.
    virtual void reset(const std::shared_ptr<iink_stroke>& stroke) = 0;
    // Requires: `stroke` is the current stroke (given to the last reset or addStroke); its point
    // list does not change while the call runs.
    // Effects: tessellates the points added since the last call; afterwards the renderer holds
    // exactly one block from vertex 0 covering the live stroke, with its end provisional (the
    // next call rewrites it), and the bundles of that block. A call for another stroke, while no
    // stroke is current, or for a stroke without points (or whose getPoints() is empty) changes
    // nothing. Points with non-finite coordinates or pressures are tessellated without harm
    // (their geometry is meaningless). The store grows as needed (see getVertexGrowthPercent):
    // growth, its refusal or its failure comes in the point whose geometry, provisional end
    // included, first reaches the store's last slot. When the renderer's vectors are shared
    // (getInkData, setInkData) and hold anything besides the live block of its own last update,
    // of whichever stroke (kept strokes, an adopted ink data, blocks another holder appended),
    // the renderer first continues on copies of them, so that the other holders keep their
    // geometry; views taken before then no longer follow the renderer.
    // Throws: std::invalid_argument (nothing changed) when `stroke` is empty; std::length_error
    // when the store would exceed 2^32 - 1 vertices; std::out_of_range rather than a read
    // beyond the count the list gave; exceptions of the host's operations other than
    // max_vertex_reached_exception pass through. After an exception no block is appended for
    // the call and no bundle is left over (also when the exception comes from
    // getMaxVerticesPerBundle); the vertices in the store behind the committed geometry are
    // then unspecified.
    virtual void updateStroke(const std::shared_ptr<iink_stroke>& stroke) = 0;
    // Effects: tessellates a whole finished stroke right behind the last block (at 0 without
    // blocks), commits it, appends one block and bundles it; the stroke becomes current. A
    // provisional end left by updateStroke is kept as final geometry in front of it. Vertices a
    // block refers to are never overwritten, and the store is never shrunk or written past its
    // end. A stroke without points changes nothing. While stopped, the stroke becomes current
    // but gets no block.
    // Throws: std::invalid_argument (nothing changed) when `stroke` is empty; otherwise as
    // updateStroke: when a host exception interrupts the call, the blocks and bundles are those
    // from before it.
    virtual void addStroke(const std::shared_ptr<iink_stroke>& stroke) = 0;
    // Requires: `viewport` and `shaderVector` as the engine's vertex stage expects them.
    // Effects: draws the bundles from `firstBundle` (and within it from `firstBlock`) through
    // `engine`; `passThrough` is handed to the engine. With `ids` set, first replaces and clears
    // the id target (the size of `viewport`, truncated; a width or height that is negative, NaN,
    // infinite or 2^32 or more counts as 0) and draws every stroke's id + 1 into it instead.
    // Each bundle is uploaded into the renderer's vertex buffer (at most its vertex count, fixed
    // at creation, and never past the store), also while stopped; a piece that does not lie
    // wholly inside what was uploaded is not drawn, nor are blocks whose stroke is gone, whose
    // point list is empty or missing, or whose effect the engine's cache does not hold.
    // Throws: std::invalid_argument (nothing changed) when `engine` is empty; exceptions of the
    // engine pass through (an engine may refuse an id target as large as the viewport).
    virtual void drawInk(const std::shared_ptr<graphics::iengine>& engine,
                         const float2& shaderVector, const graphics::viewport& viewport,
                         std::uint32_t firstBundle, std::uint32_t firstBlock, bool passThrough,
                         bool ids) = 0;
    // Effects: reads the first width x height pixels of the id target into a new, independent
    // map, writing every cell once (read back or set to 0); `reserved` is ignored. Cells the id
    // target does not have (no ids pass yet, or beyond the target of the last ids pass) are 0
    // and report no stroke.
    // Throws: std::runtime_error when the engine's id surface cannot be viewed as an itexture;
    // std::bad_alloc when the cells cannot be allocated (also when width x height passes
    // 2^32 - 1).
    virtual std::shared_ptr<iink_ids_map> getIdsMap(std::uint32_t width, std::uint32_t height,
                                                    std::uint32_t reserved) = 0;
    // Effects: moves the vertex counters back to the end of the last bundle (0 without bundles),
    // sets the point index to 0 and clears the stopped state; drops what a stopped intake left
    // behind the bundles.
    virtual void rollback() = 0;
};

// Creates an empty ink data whose store holds configuration->getInitialVertexCount() zero
// vertices. Throws std::invalid_argument when `configuration` is empty.
INK_RENDERER_API std::shared_ptr<iink_data> createInkData(
    std::shared_ptr<iink_renderer_configuration> configuration);

// Creates a renderer and its GPU resources through `engine` (effects and the vertex declaration
// are created once per engine, the vertex buffer once per renderer). The renderer does not keep
// the engine. Throws std::invalid_argument when `configuration` or `engine` is empty (nothing is
// created), and std::length_error when 16 bytes times the bundle capacity exceed 2^32 - 1 (no
// vertex buffer is made). Throws std::runtime_error when the engine hands back an empty pointer
// where it must return an object (resource cache, vertex declaration, vertex buffer, or the
// ballpen effect once created). Exceptions of the engine pass through. In every failure no
// renderer is returned; effects already created stay in the engine's cache.
INK_RENDERER_API std::shared_ptr<iink_renderer> createInkRenderer(
    std::shared_ptr<iink_renderer_configuration> configuration,
    std::shared_ptr<graphics::iengine> engine);

}  // namespace zarn::ink
