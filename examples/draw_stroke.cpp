// One pen stroke drawn on the CPU engine and written as a PNG: draw_stroke [OUT.png]
#include <png.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engines/cpu/cpu_engine.h"
#include "ink_renderer/ink_renderer.h"

using namespace zarn;

// The answers are constants, since they must stay the same while the renderer made from them
// exists.
struct configuration : ink::iink_renderer_configuration {  // every tunable value is the host's
    std::uint32_t getInitialVertexCount() override { return 4096; }
    std::uint32_t getVertexGrowthPercent() override { return 50; }
    std::uint32_t getMaxVerticesPerBundle() override { return 65536; }
    std::uint32_t getDotSegmentCount() override { return 16; }
    float getSampleSpacing() override { return 1.0f; }
    bool getSamplingFlag() override { return false; }
    bool useSmoothing() override { return true; }
    bool enableRenderStateB() override { return false; }
};

struct points : ink::iink_point_list {  // x, y, pressure, and two values of the host's own
    std::vector<ink::ink_point> p{{20, 60, 0.3f, 0, 0}, {90, 20, 0.7f, 0, 0},
                                  {160, 90, 1.0f, 0, 0}, {230, 40, 0.6f, 0, 0}};
    std::uint32_t size() override { return static_cast<std::uint32_t>(p.size()); }
    // The index must be below size(). The reference points into this list's own vector, so it is
    // valid only while the list lives.
    const ink::ink_point& at(std::uint32_t i) override { return p[i]; }
};

struct stroke : ink::iink_stroke {
    std::uint32_t getId() override { return 1; }
    // Builds a fresh list per call; the points are fixed, so repeated calls still agree.
    std::shared_ptr<ink::iink_point_list> getPoints() override { return std::make_shared<points>(); }
    bool isHighlighter() override { return false; }
    std::uint32_t getColor() override { return 5; }  // blue
    float getWidth() override { return 6.0f; }       // half the width at pressure 1, in pixels
};

int main(int argc, char** argv) {
    const std::uint32_t width = 256, height = 128;
    auto engine = graphics::cpu::createCpuEngine();
    auto renderer = ink::createInkRenderer(std::make_shared<configuration>(), engine);
    renderer->addStroke(std::make_shared<stroke>());

    auto target = engine->createColorTarget(width, height);
    auto area = std::make_shared<graphics::render_target>();
    area->viewport = {0.0f, 0.0f, float(width), float(height), 0.0f, 1.0f};
    area->colorSurface = target;
    // The target is bound first, because the viewport and the clear that follow apply to the bound
    // surfaces.
    engine->setRenderSurfaces(target, nullptr, false);
    engine->setViewport(area, false);
    engine->clear(1, 0xffffffffu, 1.0f, 0);  // opaque white
    // The scale maps pixels to clip space as (x * sx - 1, 1 - y * sy). The first point (20, 60)
    // becomes (20 * 2 / 256 - 1, 1 - 60 * 2 / 128) = (-0.84375, 0.0625).
    renderer->drawInk(engine, {2.0f / width, 2.0f / height}, area->viewport, 0, 0, false, false);

    // One 32-bit value per pixel, 256 * 128 = 32768 in all.
    std::vector<std::uint32_t> pixels(std::size_t{width} * height);  // RGBA bytes, top row first
    std::dynamic_pointer_cast<graphics::itexture>(target)->readPixels(0, 0, 0, width, height,
                                                                      pixels.data());
    // libpng's simplified API needs the opaque pointer null and the version set before the first
    // call.
    png_image png{nullptr, PNG_IMAGE_VERSION, width, height, PNG_FORMAT_RGBA, 0, 0, 0, {}};
    const char* out = argc > 1 ? argv[1] : "stroke.png";
    // A row stride of 0 tells libpng that rows are tightly packed. It returns nonzero on success,
    // which becomes exit code 0.
    return png_image_write_to_file(&png, out, 0, pixels.data(), 0, nullptr) ? 0 : 1;
}
