#pragma once

// Draws an ink file of the host kit's JSON format into an RGBA8 target over white, as inkr does,
// with any engine that can make colour targets.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include "graphics/graphics.h"
#include "host/ink_configuration.h"
#include "host/formats/json_reader.h"
#include "host/png_io.h"
#include "ink_renderer/ink_renderer.h"

namespace zarn::graphics::test {

using color_target_maker = std::function<std::shared_ptr<isurface>(std::uint32_t, std::uint32_t)>;

// The document's canvas must be given and start at the origin.
inline ink::host::rgba_image drawDocument(const std::shared_ptr<iengine>& engine,
                                          const color_target_maker& makeTarget,
                                          const std::filesystem::path& path) {
    const auto document = ink::host::readJsonInk(path);
    if (!document.canvas.given || document.canvas.x != 0.0f || document.canvas.y != 0.0f) {
        throw std::invalid_argument("test document without a canvas at the origin");
    }
    const auto width = static_cast<std::uint32_t>(document.canvas.width);
    const auto height = static_cast<std::uint32_t>(document.canvas.height);

    auto configuration = std::make_shared<ink::host::ink_configuration>();
    auto renderer = ink::createInkRenderer(configuration, engine);
    for (const auto& stroke : document.strokes) {
        renderer->addStroke(stroke);
    }
    auto target = makeTarget(width, height);
    auto area = std::make_shared<render_target>();
    area->viewport = {0.0f, 0.0f, document.canvas.width, document.canvas.height, 0.0f, 1.0f};
    area->colorSurface = target;
    engine->setViewport(area, false);
    engine->setRenderSurfaces(target, nullptr, false);
    engine->clear(1, 0xffffffffu, 1.0f, 0);
    renderer->drawInk(engine, {2.0f / document.canvas.width, 2.0f / document.canvas.height},
                      area->viewport, 0, 0, false, false);

    ink::host::rgba_image image;
    image.width = width;
    image.height = height;
    image.pixels.resize(std::size_t{width} * height * 4);
    std::dynamic_pointer_cast<itexture>(target)->readPixels(0, 0, 0, width, height,
                                                            image.pixels.data());
    return image;
}

// The sum of darkness over the image: 1 - (red + green + blue) / (3 * 255) per pixel.
inline double inkMass(const ink::host::rgba_image& image) {
    double mass = 0.0;
    for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
        const int sum = int{image.pixels[i]} + image.pixels[i + 1] + image.pixels[i + 2];
        mass += 1.0 - sum / (3.0 * 255.0);
    }
    return mass;
}

}  // namespace zarn::graphics::test
