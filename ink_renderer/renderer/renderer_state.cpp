#include <stdexcept>

#include "ink_renderer/ink_data/geometry_extent.h"
#include "ink_renderer/ink_data/ink_data.h"
#include "ink_renderer/renderer/renderer.h"
#include "ink_renderer/renderer/renderer_operation.h"

namespace zarn::ink {

namespace {

std::uint32_t initialVertexCount(
    const std::shared_ptr<iink_renderer_configuration>& configuration) {
    if (!configuration) {
        throw std::invalid_argument("a renderer needs a configuration");
    }
    return configuration->getInitialVertexCount();
}

}  // namespace

// The vectors are created in declaration order (blocks, bundles, vertices); the store stays empty
// until initResources sizes it, so that a failed initialisation allocates no vertices.
ink_renderer::ink_renderer(std::shared_ptr<iink_renderer_configuration> configuration)
    : _blocks(std::make_shared<std::vector<ink_block>>()),
      _bundles(std::make_shared<std::vector<ink_bundle>>()),
      _store(initialVertexCount(configuration)),
      _configuration(std::move(configuration)) {}

// GPU resources go before the geometry, and the geometry before the stroke it was made from.
ink_renderer::~ink_renderer() {
    _configuration.reset();
    _resources.release();
    _store.release();
    _bundles.reset();
    _blocks.reset();
    _stroke.reset();
}

const rectangle& ink_renderer::getBounds() const {
    return _tessellation.pointIndex() != 0 ? _store.bounds() : _emptyBounds;
}

std::shared_ptr<iink_data> ink_renderer::getInkData() {
    // Refused during this renderer's own operations: the view would reach vectors that the
    // operation is still changing under a different name.
    const renderer_operation operation(*this);
    // Shares the vectors without first allocating a store of the initial size only to drop it:
    // a snapshot costs the same whatever getInitialVertexCount() says.
    return std::make_shared<ink_data>(_configuration, _store.vertices(), _blocks, _bundles,
                                      _store.bounds());
}

void ink_renderer::setInkData(std::shared_ptr<iink_data> inkData) {
    const renderer_operation operation(*this);
    auto generatedInkData = std::dynamic_pointer_cast<ink_data>(inkData);
    if (!generatedInkData || !generatedInkData->vertices || !generatedInkData->blocks ||
        !generatedInkData->bundles) {
        throw std::invalid_argument("setInkData needs an ink data made by this library");
    }
    const auto& blocks = *generatedInkData->blocks;
    const auto end = static_cast<std::uint32_t>(usedVertices(blocks));

    _ownLive.forget();
    _store.adopt(generatedInkData->vertices);
    _blocks = generatedInkData->blocks;
    _bundles = generatedInkData->bundles;
    _store.setBounds(generatedInkData->bounds);
    _bundledBlocks = static_cast<std::uint32_t>(_blocks->size());
    _tessellation.continueAt(end);
}

void ink_renderer::reset(const std::shared_ptr<iink_stroke>& stroke) {
    const renderer_operation operation(*this);
    _store.clearBounds();
    _tessellation.restart();
    _tessellation.clearStop();
    _stroke = stroke;
}

void ink_renderer::rollback() {
    const renderer_operation operation(*this);
    const std::uint32_t end =
        _bundles->empty() ? 0u : _bundles->back().start + _bundles->back().count;
    _tessellation.continueAt(end);
    _tessellation.rewindPoints();
    _tessellation.clearStop();
}

}  // namespace zarn::ink
