/*
 * Draws a whole document into an offscreen colour target and reads the pixels back as an RGBA
 * image. renderPage settles the page area first, then one scale for both axes, and the picture's
 * size, the ink's offset and the drawing scale all follow from these. flipRows is a separate step
 * on a finished image, working in place.
 */
#include "tools/inkpad/page_renderer.h"

#include <algorithm>
#include <cmath>

namespace zarn::ink::inkpad {

host::rgba_image renderPage(const std::shared_ptr<graphics::gl::igl_engine>& engine,
                            dry_cache& geometry, const pad_document& document) {
    host::ink_canvas page = document.canvas();
    if (!page.given) {
        page = host::canvasAroundInk(document.strokes());
    }
    // The floor of 1 keeps the division below defined for a page without extent. A page of 16384
    // by 4096 gets scale 0.5 and a picture of 8192 by 2048; a small page is never enlarged.
    const double side = std::max<double>(std::max(page.width, page.height), 1.0);
    const double scale = std::min(1.0, maxExportSide / side);
    // Rounding up keeps a partly covered last column, and the lower clamp gives an empty page one
    // pixel.
    const auto width = static_cast<std::uint32_t>(
        std::clamp(std::ceil(page.width * scale), 1.0, double{maxExportSide}));
    const auto height = static_cast<std::uint32_t>(
        std::clamp(std::ceil(page.height * scale), 1.0, double{maxExportSide}));
    auto target = std::make_shared<graphics::render_target>();
    target->colorSurface = engine->createColorTarget(width, height);
    target->viewport = {0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height),
                        0.0f, 1.0f};
    engine->setRenderSurfaces(target->colorSurface, nullptr, false);
    engine->setViewport(target, false);
    engine->clear(1, 0xffffffffu, 1.0f, 0);
    // Geometry made relative to the picture's corner, which the viewport's corner is.
    std::shared_ptr<iink_data> ink = geometry.pageInk(document, page.x, page.y);
    std::shared_ptr<graphics::iengine> shared = engine;
    auto renderer = createInkRenderer(std::make_shared<host::ink_configuration>(), shared);
    renderer->setInkData(ink);
    const auto s = static_cast<float>(scale);
    // Clip space spans 2 across the viewport, so at scale 1 a picture 1000 wide uses 0.002 per
    // page unit.
    renderer->drawInk(shared,
                      {2.0f * s / static_cast<float>(width), 2.0f * s / static_cast<float>(height)},
                      target->viewport, 0, 0, false, false);
    host::rgba_image image;
    image.width = width;
    image.height = height;
    image.pixels.resize(std::size_t{width} * height * 4);
    std::dynamic_pointer_cast<graphics::itexture>(target->colorSurface)
        ->readPixels(0, 0, 0, width, height, image.pixels.data());
    // Every fourth byte from index 3 is alpha: the picture is opaque whatever the drawing left
    // there.
    for (std::size_t i = 3; i < image.pixels.size(); i += 4) {
        image.pixels[i] = 0xff;
    }
    engine->setRenderSurfaces(nullptr, nullptr, false);
    return image;
}

// Swaps rows pairwise from the outside in; with height 5, rows 0 and 1 change places with 4 and 3,
// and row 2 stays. The pixels must hold width * height * 4 bytes. Alpha is made opaque here as
// well.
void flipRows(host::rgba_image& image) {
    const std::size_t row = std::size_t{image.width} * 4;
    std::vector<std::uint8_t> swap(row);
    for (std::uint32_t y = 0; y < image.height / 2; ++y) {
        auto* a = image.pixels.data() + y * row;
        auto* b = image.pixels.data() + (image.height - 1 - y) * row;
        std::copy(a, a + row, swap.data());
        std::copy(b, b + row, a);
        std::copy(swap.data(), swap.data() + row, b);
    }
    for (std::size_t i = 3; i < image.pixels.size(); i += 4) {
        image.pixels[i] = 0xff;
    }
}

}  // namespace zarn::ink::inkpad
