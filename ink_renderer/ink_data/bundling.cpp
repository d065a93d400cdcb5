#include "ink_renderer/ink_data/bundling.h"

#include <cstddef>
#include <utility>

#include "ink_renderer/ink_data/ink_data.h"
#include "zarn/diagnostics.h"

namespace zarn::ink {

namespace {

using ink_block = ink_data::ink_block;
using ink_bundle = ink_data::ink_bundle;

// A continuation repeats the last two vertices of the piece before it, so that the triangle
// strip goes on without a gap in the next bundle.
constexpr std::uint32_t kOverlap = 2;

// Adds `piece` to the bundle being filled: to `pending` (which then joins the list) while that
// bundle is new, otherwise to the list's last bundle in place. The piece goes in before the count
// changes, so a failed allocation leaves the bundle as it was.
void placePiece(std::vector<ink_bundle>& inkBundles, ink_bundle& pending, bool& newBundle,
                ink_block&& piece) {
    const std::uint32_t count = piece.count;
    if (newBundle) {
        pending.blocks.push_back(std::move(piece));
        pending.count += count;
        inkBundles.push_back(std::move(pending));
        newBundle = false;
    } else {
        ink_bundle& last = inkBundles.back();
        last.blocks.push_back(std::move(piece));
        last.count += count;
    }
}

}  // namespace

std::uint32_t effectiveBundleCapacity(iink_renderer_configuration& configuration) {
    // Below 3 a continuation would be at least as long as the block it continues, and splitting
    // would never end.
    const std::uint32_t maxVertices = configuration.getMaxVerticesPerBundle();
    return maxVertices < 3u ? 3u : maxVertices;
}

std::uint32_t bundleBlocks(const std::shared_ptr<iink_renderer_configuration>& configuration,
                           const std::shared_ptr<std::vector<ink_data::ink_block>>& blocks,
                           const std::uint32_t& firstBlock,
                           const std::shared_ptr<std::vector<ink_data::ink_bundle>>& bundles) {
    const std::vector<ink_block>& inkBlocks = *blocks;
    // All or nothing: a failure part-way (the host's capacity answer throwing, an allocation)
    // puts the bundles back as they were. Bundling only appends bundles and extends the last one,
    // so its size, piece count and vertex count are all that must be remembered; putting them
    // back frees nothing and cannot fail.
    std::vector<ink_bundle>& inkBundles = *bundles;
    const std::size_t bundleCount = inkBundles.size();
    const std::size_t lastPieces = bundleCount == 0 ? 0 : inkBundles.back().blocks.size();
    const std::uint32_t lastCount = bundleCount == 0 ? 0 : inkBundles.back().count;
    try {
        for (std::uint32_t i = firstBlock; i < inkBlocks.size(); ++i) {
            addBlockToBundles(configuration, inkBlocks[i], bundles);
        }
    } catch (...) {
        inkBundles.erase(inkBundles.begin() + static_cast<std::ptrdiff_t>(bundleCount),
                         inkBundles.end());
        if (bundleCount != 0) {
            ink_bundle& last = inkBundles.back();
            last.blocks.erase(last.blocks.begin() + static_cast<std::ptrdiff_t>(lastPieces),
                              last.blocks.end());
            last.count = lastCount;
        }
        throw;
    }
    return static_cast<std::uint32_t>(inkBlocks.size());
}

void addBlockToBundles(const std::shared_ptr<iink_renderer_configuration>& configuration,
                       ink_data::ink_block block,
                       const std::shared_ptr<std::vector<ink_data::ink_bundle>>& bundles) {
    addBlockToBundles(effectiveBundleCapacity(*configuration), std::move(block), *bundles);
}

void addBlockToBundles(std::uint32_t maxVertices, ink_data::ink_block block,
                       std::vector<ink_data::ink_bundle>& inkBundles) {
    // The bundle being filled is the list's last one, extended in place; copying it per block
    // would make a bundle of many small blocks quadratic. Only a bundle that is not yet in the
    // list is held in `pending`.
    ink_bundle pending;
    bool newBundle = inkBundles.empty();
    std::uint32_t currentStart = newBundle ? 0u : inkBundles.back().start;
    std::uint32_t currentCount = newBundle ? 0u : inkBundles.back().count;

    // At or above the capacity the last bundle is full. A configuration that lowered its value
    // between calls can leave a bundle above it; the room must not wrap around then.
    if (currentCount >= maxVertices) {
        TRACE_ASSERT(newBundle == false, L"it cannot be new, so it is already in inkBundles");
        pending.start = currentStart + currentCount;
        currentStart = pending.start;
        currentCount = 0;
        newBundle = true;
    }

    std::uint32_t room = maxVertices - currentCount;
    block.bundleOffset = block.start - currentStart;
    while (block.count > room) {
        ink_block newInkBlock = block;
        newInkBlock.start = block.start + room - kOverlap;
        newInkBlock.count = block.count - room + kOverlap;
        newInkBlock.bundleOffset = 0;

        block.count = room;
        placePiece(inkBundles, pending, newBundle, std::move(block));

        // The bundle is full now; the next one begins with the two repeated vertices.
        pending = ink_bundle{};
        pending.start = currentStart + maxVertices - kOverlap;
        currentStart = pending.start;
        newBundle = true;
        room = maxVertices;

        block = std::move(newInkBlock);
    }
    placePiece(inkBundles, pending, newBundle, std::move(block));
}

}  // namespace zarn::ink
