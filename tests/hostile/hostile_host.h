#pragma once

// A host whose callbacks can run code of the test's choosing: each hook point fires its action
// once when armed, from inside whatever library operation calls it. Used to call back into the
// library (re-entrancy) and to throw at a chosen call (failure injection).

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "ink_renderer/ink_data/bundling.h"
#include "ink_renderer/ink_data/ink_data.h"
#include "ink_renderer/renderer/renderer.h"
#include "tests/support/recording_engine.h"
#include "tests/support/test_host.h"

namespace zarn::ink::test {

enum class hook_point {
    pointList,   // iink_stroke::getPoints
    pointCount,  // iink_point_list::size
    pointRead,   // iink_point_list::at
    width,
    smoothing,
    growth,
    capacity,
    engineDraw,
    count
};

struct hooks {
    std::function<void()> action;
    // Calls of each point so far, armed or not.
    int calls[static_cast<int>(hook_point::count)] = {};
    hook_point armedAt = hook_point::count;  // count: nothing armed
    // How many calls of the armed point to let pass before the action runs.
    int skip = 0;

    void arm(hook_point point, std::function<void()> what, int skipCalls = 0) {
        armedAt = point;
        action = std::move(what);
        skip = skipCalls;
    }
    void at(hook_point point) {
        ++calls[static_cast<int>(point)];
        if (point != armedAt) {
            return;
        }
        if (skip > 0) {
            --skip;
            return;
        }
        armedAt = hook_point::count;
        auto once = std::move(action);
        action = nullptr;
        once();
    }
};

struct hooked_configuration : test_configuration {
    std::shared_ptr<hooks> h;
    explicit hooked_configuration(std::shared_ptr<hooks> hooks_) : h(std::move(hooks_)) {}
    std::uint32_t getVertexGrowthPercent() override {
        h->at(hook_point::growth);
        return test_configuration::getVertexGrowthPercent();
    }
    std::uint32_t getMaxVerticesPerBundle() override {
        h->at(hook_point::capacity);
        return test_configuration::getMaxVerticesPerBundle();
    }
    bool useSmoothing() override {
        h->at(hook_point::smoothing);
        return test_configuration::useSmoothing();
    }
};

struct hooked_point_list : test_point_list {
    std::shared_ptr<hooks> h;
    std::uint32_t size() override {
        h->at(hook_point::pointCount);
        return test_point_list::size();
    }
    const ink_point& at(std::uint32_t index) override {
        h->at(hook_point::pointRead);
        return test_point_list::at(index);
    }
};

struct hooked_stroke : test_stroke {
    std::shared_ptr<hooks> h;
    explicit hooked_stroke(std::shared_ptr<hooks> hooks_, std::uint32_t points, float y = 0.0f)
        : h(std::move(hooks_)) {
        auto hookedList = std::make_shared<hooked_point_list>();
        hookedList->h = h;
        for (std::uint32_t k = 0; k < points; ++k) {
            hookedList->points.push_back({static_cast<float>(k) * 3.0f, y, 1.0f, 0, 0});
        }
        list = hookedList;
    }
    std::shared_ptr<iink_point_list> getPoints() override {
        h->at(hook_point::pointList);
        return test_stroke::getPoints();
    }
    float getWidth() override {
        h->at(hook_point::width);
        return test_stroke::getWidth();
    }
};

struct hooked_engine : recording_engine {
    std::shared_ptr<hooks> h;
    void draw(std::uint32_t kind, std::uint32_t firstVertex, std::uint32_t primitiveCount,
              bool passThrough) override {
        h->at(hook_point::engineDraw);
        recording_engine::draw(kind, firstVertex, primitiveCount, passThrough);
    }
};

// Everything an ink data or a renderer holds that an operation could change: counts and bits.
struct geometry_state {
    std::vector<std::uint32_t> blocks;   // start, bundleOffset, count per block
    std::vector<std::uint32_t> bundles;  // start, count, then per piece start, offset, count
    std::vector<std::uint32_t> vertexBits;

    bool operator==(const geometry_state&) const = default;

    // The bundles that bundling every block from the first gives, as `bundles` shows them.
    static std::vector<std::uint32_t> freshBundles(
        const ink_data::vertex_vector& vertices,
        const std::shared_ptr<std::vector<ink_data::ink_block>>& blockList,
        std::uint32_t capacity) {
        auto configuration = std::make_shared<test_configuration>();
        configuration->maxVerticesPerBundle = capacity;
        auto fresh = std::make_shared<std::vector<ink_data::ink_bundle>>();
        bundleBlocks(configuration, blockList, 0, fresh);
        return of(vertices, *blockList, *fresh).bundles;
    }

    static geometry_state of(const ink_data::vertex_vector& vertices,
                             const std::vector<ink_data::ink_block>& blockList,
                             const std::vector<ink_data::ink_bundle>& bundleList) {
        geometry_state s;
        std::uint64_t used = 0;
        for (const auto& b : blockList) {
            s.blocks.insert(s.blocks.end(), {b.start, b.bundleOffset, b.count});
            used = std::uint64_t{b.start} + b.count;
        }
        for (const auto& bundle : bundleList) {
            s.bundles.insert(s.bundles.end(), {bundle.start, bundle.count});
            for (const auto& p : bundle.blocks) {
                s.bundles.insert(s.bundles.end(), {p.start, p.bundleOffset, p.count});
            }
        }
        for (std::uint64_t i = 0; i < used && i < vertices.size(); ++i) {
            const float* f = &vertices[i].x;
            for (int k = 0; k < 4; ++k) {
                std::uint32_t bits;
                static_assert(sizeof bits == sizeof(float));
                std::memcpy(&bits, f + k, sizeof bits);
                s.vertexBits.push_back(bits);
            }
        }
        return s;
    }
    static geometry_state of(const ink_data& d) { return of(*d.vertices, *d.blocks, *d.bundles); }
    static geometry_state of(const ink_renderer& r) {
        return of(*r.store().vertices(), *r.blocks(), *r.bundles());
    }
};

}  // namespace zarn::ink::test
