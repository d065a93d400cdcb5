#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ink_renderer/renderer/renderer.h"

namespace zarn::ink {

// The bundle capacity (effectiveBundleCapacity), asked of the host at most once per live update:
// an answer that changed between two asks would leave vertices in no bundle.
class live_capacity {
public:
    explicit live_capacity(iink_renderer_configuration& configuration)
        : _configuration(configuration) {}
    std::uint32_t get();

private:
    iink_renderer_configuration& _configuration;
    std::uint32_t _value = 0;
    bool _asked = false;
};

// Whether the renderer's bundles are still exactly those the last updateStroke made for the
// live block of `stroke` (checked in constant time).
bool liveBundlesReusable(ink_renderer& renderer, const std::shared_ptr<iink_stroke>& stroke,
                         live_capacity& capacity);

// Bundles the renderer's one live block into its (empty) bundles, with the result bundleBlocks
// from block 0 would give. `previous` holds the bundles of the last update when they were
// reusable (otherwise it is empty): the full bundles that both bundlings share are taken over,
// so only the tail of the live stroke is bundled again. Records what it made.
void bundleLiveBlock(ink_renderer& renderer, std::vector<ink_data::ink_bundle>& previous,
                     live_capacity& capacity);

}  // namespace zarn::ink
