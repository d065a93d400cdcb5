#pragma once

// Fakes of the host-side interfaces for tests: a configuration whose every value is a public
// field (and which counts how often each is asked), and a stroke over a vector of points.

#include <cstdint>
#include <memory>
#include <vector>

#include "ink_renderer/ink_renderer.h"

namespace zarn::ink::test {

struct test_configuration : iink_renderer_configuration {
    std::uint32_t initialVertexCount = 1000;
    std::uint32_t vertexGrowthPercent = 50;
    std::uint32_t maxVerticesPerBundle = 100;
    std::uint32_t dotSegmentCount = 8;
    float sampleSpacing = 1.0f;
    bool samplingFlag = false;
    bool smoothing = false;
    bool renderStateB = false;

    // How often each value was asked.
    int initialVertexCountCalls = 0;
    int vertexGrowthPercentCalls = 0;
    int maxVerticesPerBundleCalls = 0;
    int dotSegmentCountCalls = 0;
    int sampleSpacingCalls = 0;
    int samplingFlagCalls = 0;
    int smoothingCalls = 0;
    int renderStateBCalls = 0;

    std::uint32_t getInitialVertexCount() override {
        ++initialVertexCountCalls;
        return initialVertexCount;
    }
    std::uint32_t getVertexGrowthPercent() override {
        ++vertexGrowthPercentCalls;
        return vertexGrowthPercent;
    }
    std::uint32_t getMaxVerticesPerBundle() override {
        ++maxVerticesPerBundleCalls;
        return maxVerticesPerBundle;
    }
    std::uint32_t getDotSegmentCount() override {
        ++dotSegmentCountCalls;
        return dotSegmentCount;
    }
    float getSampleSpacing() override {
        ++sampleSpacingCalls;
        return sampleSpacing;
    }
    bool getSamplingFlag() override {
        ++samplingFlagCalls;
        return samplingFlag;
    }
    bool useSmoothing() override {
        ++smoothingCalls;
        return smoothing;
    }
    bool enableRenderStateB() override {
        ++renderStateBCalls;
        return renderStateB;
    }
};

struct test_point_list : iink_point_list {
    std::vector<ink_point> points;

    std::uint32_t size() override { return static_cast<std::uint32_t>(points.size()); }
    const ink_point& at(std::uint32_t index) override { return points.at(index); }
};

struct test_stroke : iink_stroke {
    std::uint32_t id = 0;
    bool highlighter = false;
    std::uint32_t color = 1;
    float width = 1.0f;
    std::shared_ptr<test_point_list> list = std::make_shared<test_point_list>();

    std::uint32_t getId() override { return id; }
    std::shared_ptr<iink_point_list> getPoints() override { return list; }
    bool isHighlighter() override { return highlighter; }
    std::uint32_t getColor() override { return color; }
    float getWidth() override { return width; }

    void add(float x, float y, float pressure = 1.0f) {
        list->points.push_back({x, y, pressure, 0, 0});
    }
};

inline std::shared_ptr<test_stroke> makeStroke(std::vector<ink_point> points, float width = 1.0f,
                                               std::uint32_t id = 0) {
    auto stroke = std::make_shared<test_stroke>();
    stroke->list->points = std::move(points);
    stroke->width = width;
    stroke->id = id;
    return stroke;
}

}  // namespace zarn::ink::test
