#pragma once

// Fakes of the host-side interfaces, shared by the tests, the fuzz targets and the benchmarks: a
// configuration whose every value is a public field (and which counts how often each is asked),
// a point list over a vector and a stroke over such a list. The configuration can also answer
// differently from one ask to the next and play a host's vertex budget, for the tests and fuzz
// targets that need a host doing so.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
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

    // When not empty, the n-th answered useSmoothing says smoothingAnswers[n % size] instead of
    // `smoothing`: a host that picks the path point by point.
    std::vector<bool> smoothingAnswers;
    // When not empty, the n-th getMaxVerticesPerBundle says bundleCapacityAnswers[n % size]: a
    // host that breaks its promise to keep the value constant.
    std::vector<std::uint32_t> bundleCapacityAnswers;
    // The host's vertex budget, signalled as a real host does: useSmoothing answers this many more
    // times, and the next one raises max_vertex_reached_exception (once); negative: never.
    int smoothingAnswersBeforeStop = -1;
    // Runs before the growth percent is answered; it may raise the budget signal.
    std::function<void()> beforeGrowth;

    // How often each value was answered.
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
        if (beforeGrowth) {
            beforeGrowth();
        }
        ++vertexGrowthPercentCalls;
        return vertexGrowthPercent;
    }
    std::uint32_t getMaxVerticesPerBundle() override {
        const auto n = static_cast<std::size_t>(maxVerticesPerBundleCalls++);
        return bundleCapacityAnswers.empty()
                   ? maxVerticesPerBundle
                   : bundleCapacityAnswers[n % bundleCapacityAnswers.size()];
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
        if (smoothingAnswersBeforeStop == 0) {
            smoothingAnswersBeforeStop = -1;
            throw iink_renderer::max_vertex_reached_exception();
        }
        if (smoothingAnswersBeforeStop > 0) {
            --smoothingAnswersBeforeStop;
        }
        const auto n = static_cast<std::size_t>(smoothingCalls++);
        return smoothingAnswers.empty() ? smoothing : smoothingAnswers[n % smoothingAnswers.size()];
    }
    bool enableRenderStateB() override {
        ++renderStateBCalls;
        return renderStateB;
    }
};

struct test_point_list : iink_point_list {
    std::vector<ink_point> points;
    // A read past the points is the library's fault. It throws std::out_of_range, or aborts
    // where the caller would take an exception for the host's (the fuzz targets).
    bool abortOnBadRead = false;

    std::uint32_t size() override { return static_cast<std::uint32_t>(points.size()); }
    const ink_point& at(std::uint32_t index) override {
        if (index >= points.size() && abortOnBadRead) {
            std::fprintf(stderr, "point %u read from a list of %zu points\n", index, points.size());
            std::abort();
        }
        return points.at(index);
    }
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
