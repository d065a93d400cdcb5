#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ink_renderer/ink_data/ink_data.h"
#include "ink_renderer/ink_renderer.h"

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

// The live bundler: remembers what the last updateStroke's bundling of its one live block made
// (the bundle vector, the number of bundles, the last bundle's size, the block's size and the
// bundle capacity), so that the next update re-bundles only the tail of the live stroke: its work
// must not grow with the stroke's length. What it remembers is trusted only while the bundles and
// blocks are still exactly as it left them; the bundle vector is held weakly, so that a vector
// made later at the same address (after setInkData released this one) can never pass for it.
class live_bundler {
public:
    using ink_block = ink_data::ink_block;
    using ink_bundle = ink_data::ink_bundle;

    // Whether `bundles` and `blocks` are still exactly those the last bundle() made for the live
    // block of `stroke`, at the same capacity (checked in constant time).
    bool reusable(const std::shared_ptr<std::vector<ink_bundle>>& bundles,
                  const std::vector<ink_block>& blocks, const std::shared_ptr<iink_stroke>& stroke,
                  live_capacity& capacity) const;

    // Bundles the one live block of `blocks` into `bundles` (empty), with the result
    // bundleBlocks from block 0 would give. `previous` holds the bundles of the last update when
    // they were reusable (otherwise it is empty): the full bundles that both bundlings share are
    // taken over, so only the tail of the live stroke is bundled again. Remembers what it made;
    // with no single block it makes nothing and remembers nothing.
    void bundle(const std::vector<ink_block>& blocks,
                const std::shared_ptr<std::vector<ink_bundle>>& bundles,
                std::vector<ink_bundle>& previous, live_capacity& capacity);

    // Forgets what the last bundling made: the next update bundles the live block afresh. The
    // weak pointer stays (untrusted), so that bundling the same vector again does not take it
    // anew: each take and release is an atomic operation on its count.
    void forget() { _trusted = false; }

    // Whether it remembers a bundling of `bundles` (the same vector, still alive).
    bool remembers(const std::shared_ptr<std::vector<ink_bundle>>& bundles) const;

private:
    std::weak_ptr<const std::vector<ink_bundle>> _bundles;
    bool _trusted = false;
    std::size_t _bundleCount = 0;
    std::uint32_t _lastBundleCount = 0;
    std::uint32_t _blockCount = 0;
    std::uint32_t _capacity = 0;
};

}  // namespace zarn::ink
