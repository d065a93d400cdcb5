#include "ink_renderer/renderer/live_bundling.h"

#include <cstdint>

#include "ink_renderer/ink_data/bundling.h"
#include "ink_renderer/ink_data/ink_data.h"
#include "ink_renderer/renderer/same_owner.h"

namespace zarn::ink {

namespace {

// A block split across bundles repeats its last two vertices at the start of the next bundle.
constexpr std::uint64_t kOverlap = 2;

// Bundles of a block from vertex 0 of `count` vertices that are full and continued in the
// next bundle: bundle b starts at b * (capacity - 2) and is split while more than `capacity`
// vertices remain from its start.
std::uint64_t splitBundles(std::uint64_t count, std::uint64_t capacity) {
    return count <= capacity ? 0u
                             : (count - capacity + capacity - kOverlap - 1) / (capacity - kOverlap);
}

}  // namespace

std::uint32_t live_capacity::get() {
    if (!_asked) {
        _value = effectiveBundleCapacity(_configuration);
        _asked = true;
    }
    return _value;
}

bool live_bundler::reusable(const std::shared_ptr<std::vector<ink_bundle>>& bundleVector,
                            const std::vector<ink_block>& blocks,
                            const std::shared_ptr<iink_stroke>& stroke,
                            live_capacity& capacity) const {
    const auto& bundles = *bundleVector;
    return _trusted && sameOwner(_bundles, bundleVector) && bundles.size() == _bundleCount &&
           !bundles.empty() && bundles.back().count == _lastBundleCount &&
           bundles.back().blocks.size() == 1 && blocks.size() == 1 && blocks[0].start == 0 &&
           blocks[0].count == _blockCount && sameOwner(blocks[0].stroke, stroke) &&
           capacity.get() == _capacity;
}

bool live_bundler::remembers(const std::shared_ptr<std::vector<ink_bundle>>& bundles) const {
    return _trusted && !_bundles.expired() && sameOwner(_bundles, bundles);
}

void live_bundler::bundle(const std::vector<ink_block>& blocks,
                          const std::shared_ptr<std::vector<ink_bundle>>& bundleVector,
                          std::vector<ink_bundle>& previous, live_capacity& liveCapacity) {
    forget();
    if (blocks.size() != 1) {
        return;
    }
    // By reference: nothing here changes the blocks, and a copy would take the stroke's weak
    // pointer anew.
    const ink_data::ink_block& block = blocks[0];
    const std::uint32_t capacity = liveCapacity.get();
    const std::uint64_t step = capacity - kOverlap;
    std::uint64_t keep = 0;
    if (!previous.empty()) {
        const std::uint64_t previousSplits = previous.size() - 1;
        const std::uint64_t splits = splitBundles(block.count, capacity);
        keep = previousSplits < splits ? previousSplits : splits;
    }
    if (previous.empty()) {
        addBlockToBundles(capacity, block, *bundleVector);
    } else {
        // Bundles before `keep` are full and identical in both bundlings; the rest is made the
        // way bundling continues a split block, in the previous bundles' own storage, so that a
        // steady live stroke allocates nothing here.
        bundleVector->swap(previous);
        std::vector<ink_data::ink_bundle>& bundles = *bundleVector;
        std::uint64_t b = keep;
        for (;; ++b) {
            const std::uint64_t start = b * step;
            const std::uint64_t remaining = block.count - start;
            if (b == bundles.size()) {
                bundles.emplace_back();
            }
            ink_data::ink_bundle& bundle = bundles[b];
            bundle.start = static_cast<std::uint32_t>(start);
            bundle.count = static_cast<std::uint32_t>(remaining > capacity ? capacity : remaining);
            if (bundle.blocks.size() != 1 || !sameOwner(bundle.blocks[0].stroke, block.stroke)) {
                bundle.blocks.clear();
                bundle.blocks.emplace_back(block);
            }
            // A piece of the same stroke keeps its weak pointer.
            ink_data::ink_block& piece = bundle.blocks[0];
            piece.start = bundle.start;
            piece.bundleOffset = 0;
            piece.count = bundle.count;
            if (remaining <= capacity) {
                break;
            }
        }
        bundles.resize(b + 1);
    }
    if (!bundleVector->empty()) {
        if (!sameOwner(_bundles, bundleVector)) {
            _bundles = bundleVector;
        }
        _trusted = true;
        _bundleCount = bundleVector->size();
        _lastBundleCount = bundleVector->back().count;
        _blockCount = block.count;
        _capacity = capacity;
    }
}

}  // namespace zarn::ink
