#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/graphics_fwd.h"
#include "ink_renderer/ink_data/ink_data.h"
#include "ink_renderer/ink_renderer.h"
#include "ink_renderer/renderer/geometry.h"
#include "ink_renderer/renderer/gpu_resources.h"
#include "ink_renderer/renderer/live_bundling.h"
#include "ink_renderer/renderer/own_live_block.h"
#include "ink_renderer/renderer/tessellation_state.h"
#include "ink_renderer/renderer/vertex_store.h"

namespace zarn::ink {

// The implementation behind iink_renderer: the orchestration of its parts and the iink_renderer
// operations. Not visible to hosts (only the factories are exported). Its state is private; the
// library's own tests and tools see it through the accessors below, and each part (the
// tessellation state, the vertex store, the GPU resources, the live bundler) changes only
// through its own operations.
//
// One concern per source file: renderer_state.cpp (construction, snapshot, reset, rollback),
// stroke_intake.cpp (the intake operations and loop), tessellation_state.h (where the current
// stroke's tessellation stands between calls), stroke_tessellator.h/.cpp (one intake call's run
// over the points), simple_tessellation.cpp and smooth_tessellation.cpp (the two paths),
// primitives.h (side pair and dot), vertex_store.h/.cpp (the store, its capacity, growth and
// bounds), vertex_writer.h/.cpp (the store's writer during a call), curve_sampling.h/.cpp,
// geometry.h (vectors, rotations, angles), live_bundling.h/.cpp (re-bundling a live stroke),
// own_live_block.h (whether the blocks are the renderer's own live stroke), gpu_resources.h with
// resources.cpp (the GPU resources and the factory), drawing.cpp and id_readback.cpp.
class ink_renderer : public iink_renderer, public std::enable_shared_from_this<ink_renderer> {
public:
    using ink_vertex = ink_data::ink_vertex;
    using ink_block = ink_data::ink_block;
    using ink_bundle = ink_data::ink_bundle;

    explicit ink_renderer(std::shared_ptr<iink_renderer_configuration> configuration);
    ~ink_renderer() override;

    // iink_renderer
    const rectangle& getBounds() const override;
    std::shared_ptr<iink_data> getInkData() override;
    void setInkData(std::shared_ptr<iink_data> inkData) override;
    void reset(const std::shared_ptr<iink_stroke>& stroke) override;
    void updateStroke(const std::shared_ptr<iink_stroke>& stroke) override;
    void addStroke(const std::shared_ptr<iink_stroke>& stroke) override;
    void drawInk(const std::shared_ptr<graphics::iengine>& engine, const float2& shaderVector,
                 const graphics::viewport& viewport, std::uint32_t firstBundle,
                 std::uint32_t firstBlock, bool passThrough, bool ids) override;
    std::shared_ptr<iink_ids_map> getIdsMap(std::uint32_t width, std::uint32_t height,
                                            std::uint32_t reserved) override;
    void rollback() override;

    // GPU resources; called once by createInkRenderer right after construction.
    void initResources(const std::shared_ptr<graphics::iengine>& engine);

    // Where the tessellation of the current stroke stands (tessellation_state.h).
    tessellation_state& tessellation() { return _tessellation; }
    const tessellation_state& tessellation() const { return _tessellation; }

    // The vertex store, its capacity and the bounds (vertex_store.h).
    vertex_store& store() { return _store; }
    const vertex_store& store() const { return _store; }

    // The vertex declaration, the vertex buffer and the id target (gpu_resources.h).
    const gpu_resources& resources() const { return _resources; }

    // What the last live update's bundling made (live_bundling.h).
    const live_bundler& liveBundler() const { return _liveBundler; }

    // The configuration, kept for the renderer's whole life.
    iink_renderer_configuration& configuration() const { return *_configuration; }
    // The current stroke (set by reset and addStroke), whose points intake reads.
    const std::shared_ptr<iink_stroke>& stroke() const { return _stroke; }
    // The geometry's blocks and bundles: the vectors themselves, shared with every snapshot
    // (getInkData), whose holders may change them as append does.
    const std::shared_ptr<std::vector<ink_block>>& blocks() const { return _blocks; }
    const std::shared_ptr<std::vector<ink_bundle>>& bundles() const { return _bundles; }
    // Blocks already placed into bundles: the next bundling starts at this block.
    std::uint32_t bundledBlocks() const { return _bundledBlocks; }

private:
    // The intake loop over points [firstPoint, count) of `points`, the list of the current
    // stroke and its count as asked once by the calling operation (stroke_tessellator.h).
    // `reuse`: a weak pointer to take for the block when it is the stroke's (no atomic take).
    void tessellatePoints(const std::shared_ptr<iink_stroke>& stroke, iink_point_list& points,
                          std::uint32_t count, std::uint32_t firstPoint, std::uint32_t blockStart,
                          std::weak_ptr<iink_stroke> reuse = {});
    // Intake's steps (stroke_intake.cpp).
    void continueBehindBlocks();
    bool pointsOrStop(iink_stroke& stroke, std::shared_ptr<iink_point_list>& points,
                      std::uint32_t& count);
    bool sharesOtherGeometry() const;
    void detachGeometry();
    void dropLiveGeometry();
    void dropBlocksFrom(std::size_t count);

    // State, in declaration order.
    std::shared_ptr<iink_stroke> _stroke;
    // What getBounds shows while no point has been processed since the last reset or rollback.
    const rectangle _emptyBounds{0.0f, 0.0f, 0.0f, 0.0f};
    // Where the current stroke's tessellation stands: counters, the budget stop, smoothed-path
    // state, dot rotation.
    tessellation_state _tessellation;
    std::uint32_t _bundledBlocks = 0;
    std::shared_ptr<std::vector<ink_block>> _blocks;
    std::shared_ptr<std::vector<ink_bundle>> _bundles;
    // The vertex store with its capacity and the bounds of what was written (vertex_store.h).
    vertex_store _store;
    // The vertex declaration, the vertex buffer and the id target (gpu_resources.h).
    gpu_resources _resources;
    std::shared_ptr<iink_renderer_configuration> _configuration;
    // What the last updateStroke's bundling of its live block made (live_bundling.h).
    live_bundler _liveBundler;
    // The live block the last updateStroke made, while the blocks are still just that block.
    own_live_block _ownLive;
};

}  // namespace zarn::ink
