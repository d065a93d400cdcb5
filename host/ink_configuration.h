#pragma once

// A configuration a host can use as it is: every value has a default that suits ink in pixel
// coordinates, and a setter that rejects values the renderer cannot work with. Change values
// only before creating the objects that use the configuration: the library requires every answer
// to stay the same while such objects exist.

#include <cstdint>
#include <memory>

#include "host/vertex_budget.h"
#include "ink_renderer/ink_renderer.h"

namespace zarn::ink::host {

class ink_configuration final : public iink_renderer_configuration {
public:
    // Defaults, and the largest values the setters accept. The limits keep a single dot, bundle or
    // store within a size a machine can hold; beyond them a configuration file is a mistake.
    static constexpr std::uint32_t defaultInitialVertexCount = 65536;
    static constexpr std::uint32_t defaultVertexGrowthPercent = 50;
    static constexpr std::uint32_t defaultMaxVerticesPerBundle = 65536;  // 1 MiB of vertex buffer
    static constexpr std::uint32_t defaultDotSegmentCount = 16;
    static constexpr float defaultSampleSpacing = 1.0f;  // one curve sample per pixel
    static constexpr bool defaultSamplingFlag = false;
    static constexpr bool defaultSmoothing = true;
    static constexpr bool defaultRenderStateB = false;

    static constexpr std::uint32_t maxInitialVertexCount = 1u << 26;  // 1 GiB of vertices
    static constexpr std::uint32_t maxVertexGrowthPercent = 1000;
    static constexpr std::uint32_t maxVerticesPerBundleLimit = 1u << 24;  // 256 MiB GPU buffer
    static constexpr std::uint32_t maxDotSegmentCount = 4096;

    std::uint32_t getInitialVertexCount() override { return _initialVertexCount; }
    // Checks the vertex budget when one is set (setVertexBudget): throws the budget signal when
    // the growth would pass it.
    std::uint32_t getVertexGrowthPercent() override;
    std::uint32_t getMaxVerticesPerBundle() override { return _maxVerticesPerBundle; }
    std::uint32_t getDotSegmentCount() override { return _dotSegmentCount; }
    float getSampleSpacing() override { return _sampleSpacing; }
    bool getSamplingFlag() override { return _samplingFlag; }
    bool useSmoothing() override { return _smoothing; }
    bool enableRenderStateB() override { return _renderStateB; }

    // Each setter throws std::invalid_argument, changing nothing, for a value outside its range:
    // initial vertex count 1 to maxInitialVertexCount (a store of 0 vertices cannot grow);
    // growth percent 1 to maxVertexGrowthPercent (0 would never enlarge a full store);
    // vertices per bundle 3 to maxVerticesPerBundleLimit (one triangle at least);
    // dot segments 1 to maxDotSegmentCount; sample spacing finite and greater than 0.
    void setInitialVertexCount(std::uint32_t value);
    void setVertexGrowthPercent(std::uint32_t value);
    void setMaxVerticesPerBundle(std::uint32_t value);
    void setDotSegmentCount(std::uint32_t value);
    void setSampleSpacing(float value);
    void setSamplingFlag(bool value) { _samplingFlag = value; }
    void setSmoothing(bool value) { _smoothing = value; }
    void setRenderStateB(bool value) { _renderStateB = value; }
    // Every store made or grown with this configuration is counted against `budget` (empty: no
    // budget, the default).
    void setVertexBudget(std::shared_ptr<vertex_budget> budget) { _budget = std::move(budget); }
    const std::shared_ptr<vertex_budget>& vertexBudget() const { return _budget; }

private:
    std::uint32_t _initialVertexCount = defaultInitialVertexCount;
    std::uint32_t _vertexGrowthPercent = defaultVertexGrowthPercent;
    std::uint32_t _maxVerticesPerBundle = defaultMaxVerticesPerBundle;
    std::uint32_t _dotSegmentCount = defaultDotSegmentCount;
    float _sampleSpacing = defaultSampleSpacing;
    bool _samplingFlag = defaultSamplingFlag;
    bool _smoothing = defaultSmoothing;
    bool _renderStateB = defaultRenderStateB;
    std::shared_ptr<vertex_budget> _budget;
};

}  // namespace zarn::ink::host
