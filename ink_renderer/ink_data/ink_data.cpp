/*
 * Builds and releases the record behind iink_data: a vertex store, blocks naming ranges of it, and
 * bundles grouping those blocks for a configuration. One constructor makes fresh vectors, the
 * other adopts vectors handed in, which the record then shares with their other holders.
 */
#include <stdexcept>

#include "ink_renderer/ink_data/geometry_extent.h"
#include "ink_renderer/ink_data/ink_data.h"
#include "ink_renderer/ink_renderer.h"

namespace zarn::ink {

ink_data::ink_data(std::shared_ptr<iink_renderer_configuration> configuration_)
    : configuration(std::move(configuration_)),
      vertices(std::make_shared<vertex_vector>()),
      blocks(std::make_shared<std::vector<ink_block>>()),
      bundles(std::make_shared<std::vector<ink_bundle>>()),
      bounds(kEmptyBounds) {
    // The member is tested because the parameter has been moved from and is null by now.
    if (!configuration) {
        throw std::invalid_argument("ink data needs a configuration");
    }
    // This sets room, not use: the used count comes from the blocks, so new data has 0 vertices in
    // use whatever its store size.
    vertices->resize(configuration->getInitialVertexCount());
}

ink_data::ink_data(std::shared_ptr<iink_renderer_configuration> configuration_,
                   std::shared_ptr<vertex_vector> vertices_,
                   std::shared_ptr<std::vector<ink_block>> blocks_,
                   std::shared_ptr<std::vector<ink_bundle>> bundles_, const rectangle& bounds_)
    : configuration(std::move(configuration_)),
      vertices(std::move(vertices_)),
      blocks(std::move(blocks_)),
      bundles(std::move(bundles_)),
      bounds(bounds_) {
    // Only the pointers must exist, since other methods dereference them unchecked; the vectors
    // may be empty.
    if (!configuration || !vertices || !blocks || !bundles) {
        throw std::invalid_argument("an ink data snapshot needs a configuration and its vectors");
    }
}

// Each reset drops this object's share only; a vector held elsewhere lives on.
ink_data::~ink_data() {
    // Release in the reverse order of dependence: bundles, blocks, vertices, configuration.
    bundles.reset();
    blocks.reset();
    vertices.reset();
    configuration.reset();
}

std::uint32_t ink_data::getBundleCount() const {
    return static_cast<std::uint32_t>(bundles->size());
}

// Counts pieces, not whole blocks: with capacity 10, a block of 15 vertices is split into 10 and 7
// and counts once in each of two bundles.
std::uint32_t ink_data::getBlockCount(std::uint32_t bundleIndex) const {
    if (bundleIndex >= bundles->size()) {
        throw std::out_of_range("bundle index out of range");
    }
    return static_cast<std::uint32_t>((*bundles)[bundleIndex].blocks.size());
}

std::shared_ptr<iink_data> createInkData(
    std::shared_ptr<iink_renderer_configuration> configuration) {
    if (!configuration) {
        throw std::invalid_argument("createInkData needs a configuration");
    }
    return std::make_shared<ink_data>(std::move(configuration));
}

}  // namespace zarn::ink
