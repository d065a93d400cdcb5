#pragma once

// A host that follows a script: fixed configuration values, the path of each point by the order
// of the useSmoothing asks, and faults at given asks (a refused or failed growth, the budget
// signal from useSmoothing, a failing read of a given point). Two hosts on the same script give
// two implementations of intake the same answers at the same asks, so that what they make can be
// compared after every call.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

#include "ink_renderer/ink_renderer.h"

namespace zarn::ink::test {

enum class fault { none, budget, failure };

inline void raise(fault f, const char* what) {
    if (f == fault::budget) {
        throw iink_renderer::max_vertex_reached_exception();
    }
    if (f == fault::failure) {
        throw std::runtime_error(what);
    }
}

struct host_script {
    std::uint32_t initialVertexCount = 100;
    std::uint32_t vertexGrowthPercent = 50;
    std::uint32_t maxVerticesPerBundle = 40;
    std::uint32_t dotSegmentCount = 8;
    float sampleSpacing = 1.0f;
    // The answer of the n-th useSmoothing is smoothing[n % size] (false when empty).
    std::vector<bool> smoothing;
    // The n-th growth ask (from 0) fails so; from `refuseGrowthFrom` on every ask is refused.
    std::map<int, fault> growthFaults;
    int refuseGrowthFrom = -1;
    // The n-th useSmoothing raises the budget signal.
    int smoothingBudgetAt = -1;
};

struct scripted_configuration : iink_renderer_configuration {
    explicit scripted_configuration(const host_script& s) : script(s) {}
    const host_script& script;
    int growthAsks = 0;
    int smoothingAsks = 0;

    std::uint32_t getInitialVertexCount() override { return script.initialVertexCount; }
    std::uint32_t getVertexGrowthPercent() override {
        const int n = growthAsks++;
        if (script.refuseGrowthFrom >= 0 && n >= script.refuseGrowthFrom) {
            raise(fault::budget, "");
        }
        const auto f = script.growthFaults.find(n);
        if (f != script.growthFaults.end()) {
            raise(f->second, "growth failed");
        }
        return script.vertexGrowthPercent;
    }
    std::uint32_t getMaxVerticesPerBundle() override { return script.maxVerticesPerBundle; }
    std::uint32_t getDotSegmentCount() override { return script.dotSegmentCount; }
    float getSampleSpacing() override { return script.sampleSpacing; }
    bool getSamplingFlag() override { return false; }
    bool useSmoothing() override {
        const int n = smoothingAsks++;
        if (n == script.smoothingBudgetAt) {
            raise(fault::budget, "");
        }
        return script.smoothing.empty()
                   ? false
                   : static_cast<bool>(
                         script.smoothing[static_cast<std::size_t>(n) % script.smoothing.size()]);
    }
    bool enableRenderStateB() override { return false; }
};

// Points that may grow between calls; the first read of each index in `readFaults` fails so,
// once.
struct scripted_point_list : iink_point_list {
    std::vector<ink_point> points;
    std::map<std::uint32_t, fault> readFaults;
    std::set<std::uint32_t> faulted;

    std::uint32_t size() override { return static_cast<std::uint32_t>(points.size()); }
    const ink_point& at(std::uint32_t index) override {
        const auto f = readFaults.find(index);
        if (f != readFaults.end() && faulted.insert(index).second) {
            raise(f->second, "point read failed");
        }
        return points.at(index);
    }
};

struct scripted_stroke : iink_stroke {
    float width = 1.0f;
    std::shared_ptr<scripted_point_list> list = std::make_shared<scripted_point_list>();

    std::uint32_t getId() override { return 0; }
    std::shared_ptr<iink_point_list> getPoints() override { return list; }
    bool isHighlighter() override { return false; }
    std::uint32_t getColor() override { return 1; }
    float getWidth() override { return width; }
};

}  // namespace zarn::ink::test
