#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/graphics_fwd.h"
#include "ink_renderer/ink_renderer.h"
#include "ink_renderer/renderer/geometry.h"
#include "ink_renderer/renderer/tessellation_state.h"

namespace zarn::ink {

// The implementation behind iink_renderer. Not visible to hosts (only the factories are
// exported); its state is public so that the library's own tests and tools can inspect it.
// One concern per source file: renderer_state.cpp (construction, snapshot, reset, rollback),
// resources.cpp (GPU resources), stroke_intake.cpp (the intake operations and loop),
// tessellation_state.h (where the current stroke's tessellation stands between calls),
// stroke_tessellator.h/.cpp (one intake call's run over the points), simple_tessellation.cpp and
// smooth_tessellation.cpp (the two paths), primitives.h (side pair and dot), vertex_writer.h/.cpp
// (the store's writer and growth), curve_sampling.h/.cpp, geometry.h (vectors, rotations,
// angles), primitives.cpp (the primitives one at a time, for tests), live_bundling.cpp
// (re-bundling a live stroke), drawing.cpp and id_readback.cpp.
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

    // Stroke primitives. A write position is the address of a vertex inside _vertices; it is
    // advanced by each vertex and moved when the store grows.
    float halfWidth(const ink_point& p);
    float2 pointNormal(std::uint32_t i);
    static float2 segmentNormal(const float2& a, const float2& b);
    static float2 joinNormal(const float2& a, const float2& b, const float2& c);
    void emitVertex(ink_vertex*& pos, float x, float y);
    std::uint32_t emitSidePair(const ink_point& p, const float2& n, ink_vertex*& pos);
    std::uint32_t emitDot(const ink_point& p, const float2& n, ink_vertex*& pos);
    bool overlaps(const ink_point& a, const ink_point& b);
    static float angleBetween(const float2& a, const float2& b);
    static float toDegrees(float radians);
    static float toRadians(float degrees);
    // The turn by one of `segments` equal parts of a full circle, with which emitDot steps
    // around the rim (initResources makes the tessellation state's dot rotation; intake brings it
    // to the count in force). The identity for 0 segments, where no step is taken.
    static geometry::rotation dotRotationFor(std::uint32_t segments);

    // Curve smoothing and sampling.
    std::vector<ink_point> buildControlPoints(std::uint32_t i0, std::uint32_t i1);
    std::vector<ink_point> sampleCurve(std::vector<ink_point> controlPoints);

    // The intake loop over points [firstPoint, count) of `points`, the list of the current
    // stroke and its count as asked once by the calling operation (stroke_tessellator.h).
    void tessellatePoints(const std::shared_ptr<iink_stroke>& stroke, iink_point_list& points,
                          std::uint32_t count, std::uint32_t firstPoint, std::uint32_t blockStart);

    // Where the tessellation of the current stroke stands (tessellation_state.h).
    tessellation_state& tessellation() { return _tessellation; }
    const tessellation_state& tessellation() const { return _tessellation; }

    // State, in declaration order.
    std::shared_ptr<iink_stroke> _stroke;
    rectangle _bounds;
    const rectangle _emptyBounds{0.0f, 0.0f, 0.0f, 0.0f};
    // Where the current stroke's tessellation stands: counters, the budget stop, smoothed-path
    // state, dot rotation.
    tessellation_state _tessellation;
    std::uint32_t _bundledBlocks = 0;
    std::shared_ptr<std::vector<ink_block>> _blocks;
    std::shared_ptr<std::vector<ink_bundle>> _bundles;
    std::uint32_t _vertexCapacity = 0;
    std::shared_ptr<std::vector<ink_vertex>> _vertices;
    std::shared_ptr<graphics::render_target> _idTarget;
    std::shared_ptr<graphics::ivertex_declaration> _vertexDeclaration;
    std::shared_ptr<graphics::ivertex_buffer> _vertexBuffer;
    std::shared_ptr<iink_renderer_configuration> _configuration;
    // Vertices the GPU vertex buffer holds, fixed at creation; the upload never copies more,
    // even if the configuration's bundle capacity changed since.
    std::uint32_t _vertexBufferCapacity = 0;
    // Pixels of the id target's colour surface, as the last ids pass created it; getIdsMap never
    // reads beyond them.
    std::uint32_t _idTargetWidth = 0;
    std::uint32_t _idTargetHeight = 0;
    // The bundles the last updateStroke made from its one live block, so that the next one
    // re-bundles only the tail of the live stroke (its work must not grow with the stroke's
    // length). Trusted only while the bundles and blocks are still exactly as it left them.
    // The bundle vector is held weakly, so that a vector made later at the same address (after
    // setInkData released this one) can never pass for it.
    struct live_bundling {
        std::weak_ptr<const std::vector<ink_bundle>> bundles;
        std::size_t bundleCount = 0;
        std::uint32_t lastBundleCount = 0;
        std::uint32_t blockCount = 0;
        std::uint32_t capacity = 0;
    } _liveBundling;
};

}  // namespace zarn::ink
