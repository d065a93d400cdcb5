/*
 * Answers the library's configuration queries with constants, so the object holds no state and one
 * instance can serve both ink data and renderer.
 */
#pragma once

// The consumers' configuration: small stores and bundles, every value fixed.

#include <cstdint>

#include "ink_renderer/ink_renderer.h"

namespace consumer {

struct host_configuration : zarn::ink::iink_renderer_configuration {
    std::uint32_t getInitialVertexCount() override { return 256; }
    // Read by vertex_store::grow() on each growth and passed to grownVertexCount() with the
    // current size.
    std::uint32_t getVertexGrowthPercent() override { return 50; }
    std::uint32_t getMaxVerticesPerBundle() override { return 1024; }
    std::uint32_t getDotSegmentCount() override { return 16; }
    float getSampleSpacing() override { return 1.0f; }
    bool getSamplingFlag() override { return false; }
    bool useSmoothing() override { return true; }
    bool enableRenderStateB() override { return false; }
};

}  // namespace consumer
