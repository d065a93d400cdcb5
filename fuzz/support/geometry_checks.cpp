#include "fuzz/support/geometry_checks.h"

namespace zarn::ink::fuzz {

bool sameStroke(const ink_block& a, const ink_block& b) {
    return !a.stroke.owner_before(b.stroke) && !b.stroke.owner_before(a.stroke);
}

void checkBlocksContiguous(const std::vector<ink_block>& blocks, std::uint64_t storeSize) {
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        FUZZ_CHECK(endOf(blocks[i]) <= storeSize);
        if (i > 0) {
            FUZZ_CHECK(blocks[i].start == endOf(blocks[i - 1]));
        }
    }
}

void checkBundlesBounded(const std::vector<ink_bundle>& bundles, std::uint32_t capacity) {
    for (const ink_bundle& bundle : bundles) {
        FUZZ_CHECK(bundle.count <= capacity);
        std::uint64_t sum = 0;
        for (const ink_block& piece : bundle.blocks) {
            FUZZ_CHECK(std::uint64_t{piece.bundleOffset} + piece.count <= bundle.count);
            sum += piece.count;
        }
        FUZZ_CHECK(sum == bundle.count);
    }
}

void checkTiling(const std::vector<ink_block>& blocks, const std::vector<ink_bundle>& bundles,
                 std::uint32_t capacity) {
    checkBundlesBounded(bundles, capacity);
    std::size_t bundleIndex = 0;
    std::size_t pieceIndex = 0;
    for (std::size_t k = 0; k + 1 < bundles.size(); ++k) {
        FUZZ_CHECK(bundles[k].count == capacity);
    }
    // The next piece in bundle order; opening a bundle checks where it starts.
    auto nextPiece = [&](bool continuation) -> const ink_block& {
        if (bundleIndex < bundles.size() && pieceIndex >= bundles[bundleIndex].blocks.size()) {
            const ink_bundle& full = bundles[bundleIndex];
            ++bundleIndex;
            pieceIndex = 0;
            FUZZ_CHECK(bundleIndex < bundles.size());
            const std::int64_t expected =
                std::int64_t{full.start} + full.count - (continuation ? 2 : 0);
            FUZZ_CHECK(bundles[bundleIndex].start == expected);
        }
        FUZZ_CHECK(bundleIndex < bundles.size());
        FUZZ_CHECK(pieceIndex < bundles[bundleIndex].blocks.size());
        return bundles[bundleIndex].blocks[pieceIndex++];
    };
    for (const ink_block& block : blocks) {
        const ink_block* piece = &nextPiece(false);
        FUZZ_CHECK(piece->start == block.start);
        for (;;) {
            const ink_bundle& bundle = bundles[bundleIndex];
            FUZZ_CHECK(sameStroke(*piece, block));
            FUZZ_CHECK(std::uint64_t{bundle.start} + piece->bundleOffset == piece->start);
            const std::uint64_t pieceEnd = endOf(*piece);
            if (pieceEnd == endOf(block)) {
                break;
            }
            // A split: the piece closes a full bundle and continues at the next one.
            FUZZ_CHECK(pieceEnd < endOf(block));
            FUZZ_CHECK(pieceIndex == bundle.blocks.size());
            FUZZ_CHECK(bundle.count == capacity);
            const ink_block& continuation = nextPiece(true);
            FUZZ_CHECK(pieceIndex == 1);
            FUZZ_CHECK(continuation.bundleOffset == 0);
            FUZZ_CHECK(std::int64_t{continuation.start} == std::int64_t(pieceEnd) - 2);
            piece = &continuation;
        }
    }
    FUZZ_CHECK(bundles.empty() || bundleIndex == bundles.size() - 1);
    FUZZ_CHECK(bundles.empty() || pieceIndex == bundles.back().blocks.size());
    FUZZ_CHECK(!blocks.empty() || bundles.empty());
}

void checkStoreGeometry(const std::vector<ink_block>& blocks,
                        const std::vector<ink_bundle>& bundles, std::uint64_t storeSize,
                        std::uint32_t capacity) {
    for (const ink_block& block : blocks) {
        FUZZ_CHECK(endOf(block) <= storeSize);
    }
    checkBundlesBounded(bundles, capacity);
    for (const ink_bundle& bundle : bundles) {
        for (const ink_block& piece : bundle.blocks) {
            FUZZ_CHECK(endOf(piece) <= storeSize);
        }
    }
    checkTiling(blocks, bundles, capacity);
}

bool operator==(const ink_block& a, const ink_block& b) {
    return sameStroke(a, b) && a.start == b.start && a.bundleOffset == b.bundleOffset &&
           a.count == b.count;
}

bool sameBundles(const std::vector<ink_bundle>& a, const std::vector<ink_bundle>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].start != b[i].start || a[i].count != b[i].count ||
            a[i].blocks.size() != b[i].blocks.size()) {
            return false;
        }
        for (std::size_t j = 0; j < a[i].blocks.size(); ++j) {
            if (!(a[i].blocks[j] == b[i].blocks[j])) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace zarn::ink::fuzz
