#pragma once

// What the consumers of an installed engine check: one stroke added to a renderer on the engine,
// drawn into the engine's colour target and read back, then an ids pass over it. It prints what
// it found, one line per check.

#include <cstdint>
#include <iostream>
#include <map>
#include <memory>
#include <vector>

#include "graphics/graphics.h"
#include "host_configuration.h"
#include "ink_renderer/ink_renderer.h"

namespace consumer {

struct host_points : zarn::ink::iink_point_list {
    std::vector<zarn::ink::ink_point> points;
    std::uint32_t size() override { return static_cast<std::uint32_t>(points.size()); }
    const zarn::ink::ink_point& at(std::uint32_t index) override { return points.at(index); }
};

struct host_stroke : zarn::ink::iink_stroke {
    std::shared_ptr<host_points> points = std::make_shared<host_points>();
    std::uint32_t getId() override { return 7; }
    std::shared_ptr<zarn::ink::iink_point_list> getPoints() override { return points; }
    bool isHighlighter() override { return false; }
    std::uint32_t getColor() override { return 1; }  // black
    float getWidth() override { return 4.0f; }
};

// `target` is a 64 x 32 RGBA8 colour target of `engine`.
inline void drawAndHitTest(const std::shared_ptr<zarn::graphics::iengine>& engine,
                           const std::shared_ptr<zarn::graphics::isurface>& target) {
    namespace g = zarn::graphics;
    namespace ink = zarn::ink;
    constexpr std::uint32_t width = 64;
    constexpr std::uint32_t height = 32;

    auto renderer = ink::createInkRenderer(std::make_shared<host_configuration>(), engine);
    auto stroke = std::make_shared<host_stroke>();
    stroke->points->points = {{8, 16, 1, 0, 0}, {56, 16, 1, 0, 0}};  // half width 4: rows 12..19
    renderer->addStroke(stroke);

    auto area = std::make_shared<g::render_target>();
    area->viewport = {0.0f, 0.0f, float(width), float(height), 0.0f, 1.0f};
    area->colorSurface = target;
    engine->setRenderSurfaces(target, nullptr, false);
    engine->setViewport(area, false);
    engine->clear(1, 0xffffffffu, 1.0f, 0);
    const ink::float2 scale{2.0f / width, 2.0f / height};
    renderer->drawInk(engine, scale, area->viewport, 0, 0, false, false);
    std::vector<std::uint32_t> pixels(std::size_t(width) * height);
    std::dynamic_pointer_cast<g::itexture>(target)->readPixels(0, 0, 0, width, height,
                                                               pixels.data());
    // Read as words on a little-endian machine, pixels are 0xAABBGGRR: red is the lowest byte.
    const std::uint32_t centre = pixels[16 * width + 32];
    const std::uint32_t above = pixels[4 * width + 32];
    if ((centre & 0xffu) < 64 && above == 0xffffffffu) {
        std::cout << "stroke: dark on its centre line, white beside it\n";
    } else {
        std::cout << std::hex << "stroke: centre 0x" << centre << ", beside it 0x" << above
                  << std::dec << "\n";
    }

    renderer->drawInk(engine, scale, area->viewport, 0, 0, false, true);
    std::map<unsigned int, bool> under, beside;
    auto map = renderer->getIdsMap(width, height, 0);
    map->findIds(30, 14, 34, 18, under);
    map->findIds(0, 0, width - 1, 8, beside);
    std::cout << "ids under the stroke:";
    for (const auto& [id, found] : under) {
        std::cout << " " << id;
    }
    std::cout << ", above it: " << beside.size() << "\n";
}

}  // namespace consumer
