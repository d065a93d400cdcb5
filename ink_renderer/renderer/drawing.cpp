#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "graphics/engine_codes.h"
#include "graphics/graphics.h"
#include "ink_renderer/renderer/renderer.h"
#include "ink_renderer/renderer/renderer_operation.h"

namespace zarn::ink {

namespace {

namespace codes = graphics::codes;

// The constant block "constants" of every ink effect, byte for byte.
struct ink_constants {
    float2 shaderVector;
    float idPlusOne;
    float edgeFactor;
    float colorA[4];
    float colorB[4];
};
static_assert(sizeof(ink_constants) == 48);

struct colour_pair {
    float a[4];
    float b[4];
};

// Indexed by colour code; code 0 and codes past the table are black.
constexpr colour_pair kColours[] = {
    {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}},  // 0: black
    {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}},  // 1: black
    {{1.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f}},  // 2: red
    {{1.0f, 1.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 0.0f, 1.0f}},  // 3: yellow
    {{0.0f, 0.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f}},  // 4: blue to red by pressure
    {{0.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}},  // 5: blue
    {{0.0f, 0.5f, 0.0f, 1.0f}, {0.0f, 0.5f, 0.0f, 1.0f}},  // 6: green
    {{1.0f, 0.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 1.0f, 1.0f}},  // 7: magenta
};

const colour_pair& colours(std::uint32_t code) {
    constexpr std::uint32_t count = sizeof(kColours) / sizeof(kColours[0]);
    return kColours[code < count ? code : 0];
}

// Thin strokes get a wider fade so that they stay visible. The thresholds are compared in double
// precision: the float nearest 0.02 lies just below it, the float nearest 0.05 just above.
float edgeFactorFor(float width) {
    const double w = width;
    if (w < 0.02) {
        return 0.6f;
    }
    if (w < 0.05) {
        return 0.2f;
    }
    return 0.1f;  // also for NaN
}

void drawBlock(ink_renderer& r, const std::shared_ptr<graphics::iengine>& engine,
               iink_stroke& stroke, const float2& shaderVector, std::uint32_t first,
               std::uint32_t count, bool passThrough, bool ids) {
    const bool f = passThrough;
    const std::shared_ptr<iink_point_list> points = stroke.getPoints();
    if (!points || points->size() == 0) {
        return;
    }
    const wchar_t* name = ids                      ? L"ink_ids_effect"
                          : stroke.isHighlighter() ? L"ink_highlighter_effect"
                                                   : L"ink_ballpen_effect";
    const std::shared_ptr<graphics::iresource_cache> cache = engine->getResourceCache();
    const std::shared_ptr<graphics::ieffect2> effect = cache ? cache->findEffect(name) : nullptr;
    if (!effect) {
        return;  // nothing to draw with
    }

    ink_constants constants{};
    constants.shaderVector = shaderVector;
    constants.idPlusOne = static_cast<float>(stroke.getId()) + 1.0f;
    const colour_pair& pair = colours(stroke.getColor());
    std::memcpy(constants.colorA, pair.a, sizeof(pair.a));
    std::memcpy(constants.colorB, pair.b, sizeof(pair.b));
    constants.edgeFactor = edgeFactorFor(stroke.getWidth());

    effect->setConstants(L"constants", &constants, f);
    effect->begin(engine, f);
    effect->applyState(L"blend", nullptr, codes::state::allSamples, f);
    engine->setRenderStateC(codes::render_state::off, f);
    engine->setRenderStateA(codes::render_state::off, f);
    if (r.configuration().enableRenderStateB()) {
        engine->setRenderStateB(codes::render_state::on, f);
    }
    r.resources().bind(*engine, f);
    engine->draw(codes::primitive::triangleStrip, first, count >= 3 ? count - 2 : 0, f);
    effect->end(engine, f);
}

}  // namespace

void ink_renderer::drawInk(const std::shared_ptr<graphics::iengine>& engine,
                           const float2& shaderVector, const graphics::viewport& viewport,
                           std::uint32_t firstBundle, std::uint32_t firstBlock, bool passThrough,
                           bool ids) {
    const renderer_operation operation(*this);
    if (!engine) {
        throw std::invalid_argument("drawInk needs an engine");
    }
    const bool f = passThrough;

    if (ids) {
        _resources.beginIds(*engine, viewport, f);
    }

    const std::vector<ink_bundle>& bundles = *_bundles;
    for (std::size_t i = firstBundle; i < bundles.size(); ++i) {
        const ink_bundle& bundle = bundles[i];
        // Committed geometry is uploaded also while stopped: the bundles describe only vertices
        // that are final, and drawing them from a stale buffer would show another bundle's
        // vertices.
        const std::uint32_t uploaded = _resources.upload(_store.vertices().get(), bundle, f);
        for (std::size_t j = (i == firstBundle ? firstBlock : 0); j < bundle.blocks.size(); ++j) {
            const ink_block& block = bundle.blocks[j];
            // Only pieces wholly inside the vertices just uploaded; anything else would draw
            // another bundle's vertices or read past the buffer.
            if (std::uint64_t{block.bundleOffset} + block.count > uploaded) {
                continue;
            }
            const std::shared_ptr<iink_stroke> stroke = block.stroke.lock();
            if (stroke) {
                drawBlock(*this, engine, *stroke, shaderVector, block.bundleOffset, block.count, f,
                          ids);
            }
        }
    }
}

}  // namespace zarn::ink
