#pragma once

// The fuzzed host: a configuration whose every value comes from the input, and strokes over
// fuzzed points. A point list that is asked for an index it does not have aborts, since the
// library must never do that.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "fuzz/support/fuzz_input.h"
#include "ink_renderer/ink_renderer.h"

namespace zarn::ink::fuzz {

struct fuzz_configuration : iink_renderer_configuration {
    std::uint32_t initialVertexCount = 0;
    std::uint32_t vertexGrowthPercent = 0;
    std::uint32_t maxVerticesPerBundle = 3;
    std::uint32_t dotSegmentCount = 0;
    float sampleSpacing = 1.0f;
    bool samplingFlag = false;
    std::uint32_t smoothingPattern = 0;  // bit i answers the i-th useSmoothing, cycling
    bool renderStateB = false;

    // When not empty, successive getMaxVerticesPerBundle calls cycle through these values: a
    // configuration that breaks its promise to stay constant.
    std::vector<std::uint32_t> changingBundleCapacity;
    // Called before the growth percent is answered: the host's vertex budget, which may throw
    // ink_renderer::max_vertex_reached_exception.
    std::function<void()> beforeGrowth;

    std::uint32_t smoothingCalls = 0;
    std::uint32_t capacityCalls = 0;

    std::uint32_t getInitialVertexCount() override { return initialVertexCount; }
    std::uint32_t getVertexGrowthPercent() override {
        if (beforeGrowth) {
            beforeGrowth();
        }
        return vertexGrowthPercent;
    }
    std::uint32_t getMaxVerticesPerBundle() override {
        if (changingBundleCapacity.empty()) {
            return maxVerticesPerBundle;
        }
        return changingBundleCapacity[capacityCalls++ % changingBundleCapacity.size()];
    }
    std::uint32_t getDotSegmentCount() override { return dotSegmentCount; }
    float getSampleSpacing() override { return sampleSpacing; }
    bool getSamplingFlag() override { return samplingFlag; }
    bool useSmoothing() override {
        return ((smoothingPattern >> (smoothingCalls++ % 32)) & 1u) != 0;
    }
    bool enableRenderStateB() override { return renderStateB; }

    // Every value from the input. The initial store is kept small: memory, not behaviour, is
    // what a larger one would test.
    void decode(fuzz_input& in, std::uint32_t maxInitialVertices) {
        initialVertexCount = in.count() % (maxInitialVertices + 1);
        vertexGrowthPercent = in.count();
        maxVerticesPerBundle = in.flag() ? in.byte() % 6 : in.count();
        dotSegmentCount = in.count();
        sampleSpacing = in.number();
        samplingFlag = in.flag();
        smoothingPattern = in.u32();
        renderStateB = in.flag();
    }
};

struct fuzz_point_list : iink_point_list {
    std::vector<ink_point> points;

    std::uint32_t size() override { return static_cast<std::uint32_t>(points.size()); }
    const ink_point& at(std::uint32_t index) override {
        FUZZ_CHECK(index < points.size());
        return points[index];
    }
};

struct fuzz_stroke : iink_stroke {
    std::uint32_t id = 0;
    bool highlighter = false;
    std::uint32_t color = 1;
    float width = 1.0f;
    std::shared_ptr<fuzz_point_list> list = std::make_shared<fuzz_point_list>();

    std::uint32_t getId() override { return id; }
    std::shared_ptr<iink_point_list> getPoints() override { return list; }
    bool isHighlighter() override { return highlighter; }
    std::uint32_t getColor() override { return color; }
    float getWidth() override { return width; }

    void addPoint(fuzz_input& in) {
        ink_point p{};
        // Repeating the previous point is a common case of its own: coincident points.
        const bool repeat = in.byte() % 4 == 0;
        if (repeat && !list->points.empty()) {
            p = list->points.back();
        } else {
            p.x = in.number();
            p.y = in.number();
            p.pressure = in.number();
        }
        p.aux1 = in.byte();
        p.aux2 = 0;
        list->points.push_back(p);
    }
};

inline std::shared_ptr<fuzz_stroke> makeStroke(fuzz_input& in, std::uint32_t maxPoints) {
    auto stroke = std::make_shared<fuzz_stroke>();
    stroke->id = in.count();
    stroke->highlighter = in.flag();
    stroke->color = in.byte() % 10;
    stroke->width = in.number();
    const std::uint32_t points = in.byte() % (maxPoints + 1);
    for (std::uint32_t i = 0; i < points && !in.empty(); ++i) {
        stroke->addPoint(in);
    }
    return stroke;
}

}  // namespace zarn::ink::fuzz
