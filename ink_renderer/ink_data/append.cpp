#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "ink_renderer/ink_data/bundling.h"
#include "ink_renderer/ink_data/geometry_extent.h"
#include "ink_renderer/ink_data/ink_data.h"
#include "ink_renderer/ink_data/vertex_growth.h"
#include "ink_renderer/ink_renderer.h"
#include "ink_renderer/operation_guard.h"

namespace zarn::ink {

void ink_data::append(std::shared_ptr<iink_data> other) {
    if (!other) {
        throw std::invalid_argument("append needs an ink data");
    }
    const std::shared_ptr<ink_data> inkData = std::dynamic_pointer_cast<ink_data>(other);
    if (!inkData) {
        throw std::invalid_argument("append needs an ink data made by this library");
    }
    // The host's growth and capacity answers run inside: a call from there that changed either
    // side's vectors (appending this data to itself again, a renderer sharing them taking in a
    // stroke) would invalidate the counts and addresses taken here, so it is refused.
    const operation_guard guard(
        this, {vertices.get(), blocks.get(), bundles.get(), inkData->vertices.get(),
               inkData->blocks.get(), inkData->bundles.get()});

    // `inkData` may be this object, or share any of its vectors: everything read from it is
    // taken before this object changes, and its stores are addressed only after the resize.
    const std::vector<ink_block>& sourceBlocks = *inkData->blocks;
    const std::size_t sourceBlockCount = sourceBlocks.size();
    if (sourceBlockCount == 0) {
        return;
    }
    const std::uint64_t sourceVertexCount = usedVertices(sourceBlocks);
    if (sourceVertexCount == 0) {
        return;
    }
    const std::uint64_t offset = usedVertices(*blocks);
    const std::uint64_t needed = sourceVertexCount + offset;
    if (needed > kMaxVertexCount) {
        throw std::length_error("append would exceed 2^32 - 1 vertices");
    }
    const auto targetBlockCount = static_cast<std::uint32_t>(blocks->size());

    // Reserving first means the blocks can be appended below without a failed allocation
    // halfway, and a failure here changes nothing. The room grows geometrically: reserving
    // exactly what one append needs would reallocate on every append and make many small
    // appends quadratic.
    const std::size_t blocksNeeded = blocks->size() + sourceBlockCount;
    if (blocks->capacity() < blocksNeeded) {
        blocks->reserve(std::max(blocksNeeded, 2 * blocks->capacity()));
    }
    if (vertices->size() < needed) {
        vertices->resize(grownVertexCount(needed, needed, configuration->getVertexGrowthPercent()));
    }
    // The two ranges overlap when both data share a store that is not used up to `offset`;
    // memmove copies correctly either way.
    std::memmove(vertices->data() + offset, inkData->vertices->data(),
                 static_cast<std::size_t>(sourceVertexCount) * sizeof(ink_vertex));

    appendBlocks(*inkData->blocks, sourceBlockCount, offset, targetBlockCount);
}

void ink_data::appendPlaced(const ink_data& other) {
    const operation_guard guard(this,
                                {vertices.get(), blocks.get(), bundles.get(), other.vertices.get(),
                                 other.blocks.get(), other.bundles.get()});
    const std::size_t sourceBlockCount = other.blocks->size();
    const std::uint64_t sourceVertexCount = usedVertices(*other.blocks);
    if (sourceBlockCount == 0 || sourceVertexCount == 0) {
        return;
    }
    const std::uint64_t offset = usedVertices(*blocks);
    if (sourceVertexCount + offset > vertices->size()) {
        throw std::length_error("appendPlaced: the vertices are not in the store");
    }
    const auto targetBlockCount = static_cast<std::uint32_t>(blocks->size());
    const std::size_t blocksNeeded = blocks->size() + sourceBlockCount;
    if (blocks->capacity() < blocksNeeded) {
        blocks->reserve(std::max(blocksNeeded, 2 * blocks->capacity()));
    }
    appendBlocks(*other.blocks, sourceBlockCount, offset, targetBlockCount);
}

void ink_data::appendBlocks(const std::vector<ink_block>& source, std::size_t sourceBlockCount,
                            std::uint64_t offset, std::uint32_t targetBlockCount) {
    // The room for the blocks was reserved: pushing them cannot fail halfway.
    for (std::size_t i = 0; i < sourceBlockCount; ++i) {
        ink_block copy = source[i];
        copy.start += static_cast<std::uint32_t>(offset);
        blocks->push_back(std::move(copy));
    }
    // Bundling restores the bundles when it fails; the blocks go too, so that none lies
    // outside them. The grown store and the vertices copied behind the last block stay: no
    // block refers to them.
    try {
        bundleBlocks(configuration, blocks, targetBlockCount, bundles);
    } catch (...) {
        blocks->erase(blocks->begin() + targetBlockCount, blocks->end());
        throw;
    }
}

}  // namespace zarn::ink
