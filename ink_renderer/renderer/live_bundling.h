#pragma once

#include <memory>
#include <vector>

#include "ink_renderer/renderer/renderer.h"

namespace zarn::ink {

// Whether the renderer's bundles are still exactly those the last updateStroke made for the
// live block of `stroke` (checked in constant time).
bool liveBundlesReusable(ink_renderer& renderer, const std::shared_ptr<iink_stroke>& stroke);

// Bundles the renderer's one live block into its (empty) bundles, with the result bundleBlocks
// from block 0 would give. `previous` holds the bundles of the last update when they were
// reusable (otherwise it is empty): the full bundles that both bundlings share are taken over,
// so only the tail of the live stroke is bundled again. Records what it made.
void bundleLiveBlock(ink_renderer& renderer, std::vector<ink_data::ink_bundle>& previous);

}  // namespace zarn::ink
