#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ink_renderer/ink_data/ink_data.h"
#include "ink_renderer/ink_renderer.h"

namespace zarn::ink {

// The bundle capacity actually used: getMaxVerticesPerBundle(), but at least 3, since a
// continuation repeats two vertices and must still make progress. Bundling and the renderer's
// GPU vertex buffer both use this value so that they agree.
std::uint32_t effectiveBundleCapacity(iink_renderer_configuration& configuration);

// Places the blocks from index `firstBlock` to the end of `blocks` into `bundles`, filling the
// last bundle before opening a new one; returns the number of blocks. When it throws (the
// configuration's capacity answer, an allocation), `bundles` is as it was before the call.
std::uint32_t bundleBlocks(const std::shared_ptr<iink_renderer_configuration>& configuration,
                           const std::shared_ptr<std::vector<ink_data::ink_block>>& blocks,
                           const std::uint32_t& firstBlock,
                           const std::shared_ptr<std::vector<ink_data::ink_bundle>>& bundles);

// Places one block (its own copy) into `bundles`, splitting it where it does not fit.
void addBlockToBundles(const std::shared_ptr<iink_renderer_configuration>& configuration,
                       ink_data::ink_block block,
                       const std::shared_ptr<std::vector<ink_data::ink_bundle>>& bundles);

// The same for a capacity the caller has asked already (effectiveBundleCapacity).
void addBlockToBundles(std::uint32_t capacity, ink_data::ink_block block,
                       std::vector<ink_data::ink_bundle>& bundles);

}  // namespace zarn::ink
