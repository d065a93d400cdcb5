#pragma once

// A renderer on the recording engine whose geometry the tests lay out directly: bundles of blocks
// over a vertex store whose every vertex is distinct, so that uploaded bytes show where they
// came from.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ink_renderer/ink_data/ink_data.h"
#include "ink_renderer/renderer/renderer.h"
#include "tests/support/recording_engine.h"
#include "tests/support/test_host.h"

namespace zarn::ink::test {

struct block_spec {
    std::shared_ptr<iink_stroke> stroke;
    std::uint32_t count;
};

struct DrawingTest : ::testing::Test {
    std::shared_ptr<test_configuration> configuration = std::make_shared<test_configuration>();
    std::shared_ptr<recording_engine> engine = std::make_shared<recording_engine>();
    std::shared_ptr<ink_renderer> renderer;
    float2 shaderVector{0.25f, -0.5f};

    void SetUp() override {
        renderer =
            std::dynamic_pointer_cast<ink_renderer>(createInkRenderer(configuration, engine));
        ASSERT_NE(renderer, nullptr);
        auto& vertices = *renderer->store().vertices();
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            const float v = static_cast<float>(i);
            vertices[i] = {v, v + 0.5f, 1.0f, 2.0f};
        }
        engine->log->clear();
    }

    static std::shared_ptr<test_stroke> stroke(std::uint32_t id, std::uint32_t color = 1,
                                               float width = 1.0f, bool highlighter = false) {
        auto s = makeStroke({{1.0f, 2.0f, 1.0f, 0, 0}}, width, id);
        s->color = color;
        s->highlighter = highlighter;
        return s;
    }

    // Appends a bundle from vertex `start` whose blocks lie end to end from offset 0.
    void addBundle(std::uint32_t start, const std::vector<block_spec>& blocks) {
        ink_data::ink_bundle bundle;
        bundle.start = start;
        for (const block_spec& spec : blocks) {
            ink_data::ink_block block;
            block.stroke = spec.stroke;
            block.start = start + bundle.count;
            block.bundleOffset = bundle.count;
            block.count = spec.count;
            bundle.blocks.push_back(block);
            bundle.count += spec.count;
        }
        renderer->bundles()->push_back(bundle);
    }

    void draw(bool ids = false, std::uint32_t firstBundle = 0, std::uint32_t firstBlock = 0,
              graphics::viewport viewport = {0.0f, 0.0f, 8.0f, 4.0f, 0.0f, 1.0f},
              bool passThrough = false) {
        renderer->drawInk(engine, shaderVector, viewport, firstBundle, firstBlock, passThrough,
                          ids);
    }

    std::vector<std::string> lines(std::string_view prefix) const {
        return engine->log->linesStartingWith(prefix);
    }

    // The bytes of every setConstants call, in order.
    std::vector<std::vector<std::uint8_t>> constants() const {
        std::vector<std::vector<std::uint8_t>> result;
        for (const recorded_call& call : engine->log->calls) {
            if (call.text.find(".setConstants(") != std::string::npos) {
                result.push_back(call.bytes);
            }
        }
        return result;
    }

    // The bytes of `count` vertices of the store from `first` on.
    std::vector<std::uint8_t> vertexBytes(std::uint32_t first, std::uint32_t count) const {
        const auto* bytes =
            reinterpret_cast<const std::uint8_t*>(renderer->store().vertices()->data());
        return {bytes + first * 16u, bytes + (first + count) * 16u};
    }

    // The first `count` vertices' bytes of every unlock, in order.
    std::vector<std::vector<std::uint8_t>> uploads(std::uint32_t count) const {
        std::vector<std::vector<std::uint8_t>> result;
        for (const recorded_call& call : engine->log->calls) {
            if (call.text.find(".unlock(") != std::string::npos) {
                result.emplace_back(call.bytes.begin(), call.bytes.begin() + count * 16u);
            }
        }
        return result;
    }
};

// The 48 constant bytes, laid out field by field.
inline std::vector<std::uint8_t> constantBytes(float2 shaderVector, float idPlusOne,
                                               float edgeFactor, std::array<float, 4> colorA,
                                               std::array<float, 4> colorB) {
    std::array<float, 12> floats{shaderVector.x, shaderVector.y, idPlusOne, edgeFactor,
                                 colorA[0],      colorA[1],      colorA[2], colorA[3],
                                 colorB[0],      colorB[1],      colorB[2], colorB[3]};
    std::vector<std::uint8_t> bytes(48);
    std::memcpy(bytes.data(), floats.data(), 48);
    return bytes;
}

}  // namespace zarn::ink::test
