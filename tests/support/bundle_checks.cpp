/*
 * Checks bundle lists in one pass and returns text for the first mismatch, or an empty string. The
 * tiling check goes through the pieces in bundle order while a cursor follows the source blocks,
 * so a skipped, repeated or reordered piece shows up as a wrong stroke or start. A piece that ends
 * before its block leaves the cursor there and sets where the next piece must begin. The
 * comparison of two lists goes index by index instead. Both use the same ownership test for
 * strokes.
 */
#include "tests/support/bundle_checks.h"

#include "ink_renderer/ink_data/ink_data.h"

namespace zarn::ink::test {

namespace {

using ink_block = ink_data::ink_block;
using ink_bundle = ink_data::ink_bundle;

// The end is exclusive; widening before the addition keeps a large start plus count from wrapping.
std::uint64_t endOf(const ink_block& block) {
    return std::uint64_t{block.start} + block.count;
}

// Text is built only for a fault: the check runs after every step of a fuzz target.
std::string where(std::size_t piece, std::size_t bundle) {
    return "piece " + std::to_string(piece) + " of bundle " + std::to_string(bundle);
}

}  // namespace

// Compares owners, not addresses: when neither pointer orders before the other, they share a
// control block or are both empty. Nothing is locked, so an expired stroke still compares.
bool sameStroke(const ink_block& a, const ink_block& b) {
    return !a.stroke.owner_before(b.stroke) && !b.stroke.owner_before(a.stroke);
}

// Example with capacity 10 and blocks [0, 15) and [15, 19): bundle 0 holds [0, 10), bundle 1
// starts at 8 with [8, 15) and [15, 18), and bundle 2 starts at 16 with [16, 19).
std::string tilingFault(const std::vector<ink_block>& blocks,
                        const std::vector<ink_bundle>& bundles, std::uint32_t capacity) {
    std::size_t block = 0;        // the block whose pieces come next
    bool continuing = false;      // whether that block has a piece in an earlier bundle
    std::uint64_t nextStart = 0;  // where a continuation must begin
    for (std::size_t b = 0; b < bundles.size(); ++b) {
        const ink_bundle& bundle = bundles[b];
        const std::string name = "bundle " + std::to_string(b);
        if (bundle.count > capacity) {
            return name + " holds " + std::to_string(bundle.count) + " vertices, more than " +
                   std::to_string(capacity);
        }
        // Without this test an empty last bundle of count 0 would pass, since its pieces also sum
        // to 0.
        if (bundle.blocks.empty()) {
            return name + " has no piece";
        }
        if (b + 1 < bundles.size() && bundle.count != capacity) {
            return name + " is not the last but holds only " + std::to_string(bundle.count) +
                   " of " + std::to_string(capacity) + " vertices";
        }
        std::uint64_t filled = 0;
        for (std::size_t p = 0; p < bundle.blocks.size(); ++p) {
            const ink_block& piece = bundle.blocks[p];
            // Must come before blocks[block] is read, as the cursor is one past the end once the
            // last block is complete.
            if (block >= blocks.size()) {
                return where(p, b) + " comes after the last block";
            }
            const ink_block& source = blocks[block];
            const std::string of = " (of block " + std::to_string(block) + ")";
            if (!sameStroke(piece, source)) {
                return where(p, b) + of + " refers to another stroke";
            }
            const std::uint64_t expected = continuing ? nextStart : source.start;
            if (piece.start != expected) {
                return where(p, b) + of + " starts at " + std::to_string(piece.start) + ", not " +
                       std::to_string(expected);
            }
            if (continuing && p != 0) {
                return where(p, b) + of + " continues a split block but does not open its bundle";
            }
            // The offset must equal the counts of the pieces before it. In the example, [15, 18)
            // has offset 7 in the bundle starting at 8, and 8 + 7 gives 15.
            if (piece.bundleOffset != filled ||
                std::uint64_t{bundle.start} + piece.bundleOffset != piece.start) {
                return where(p, b) + of + " has offset " + std::to_string(piece.bundleOffset) +
                       ": the pieces do not lie side by side from the bundle's start";
            }
            filled += piece.count;
            if (filled > bundle.count) {
                return where(p, b) + of + " reaches past its bundle";
            }
            const std::uint64_t pieceEnd = endOf(piece);
            // An exact fit finishes the block without a continuation. A block of count 0 still
            // needs its own empty piece to move the cursor on.
            if (pieceEnd == endOf(source)) {
                ++block;
                continuing = false;
            } else if (pieceEnd < endOf(source)) {
                // Requiring an end of at least 2 keeps the subtraction below from wrapping.
                if (p + 1 != bundle.blocks.size() || bundle.count != capacity || piece.count < 1 ||
                    pieceEnd < 2) {
                    return where(p, b) + of +
                           " splits its block without filling its bundle with it";
                }
                continuing = true;
                // This may lie before the block's own start: a one-vertex piece [9, 10) continues
                // at 8.
                nextStart = pieceEnd - 2;
            } else {
                return where(p, b) + of + " reaches past its block";
            }
        }
        // The loop only caught pieces exceeding the count; this catches a shortfall.
        if (filled != bundle.count) {
            return name + " holds " + std::to_string(bundle.count) + " vertices, its pieces " +
                   std::to_string(filled);
        }
    }
    // Also catches a split whose continuation never came, because the cursor stays on that block.
    if (block != blocks.size()) {
        return "block " + std::to_string(block) + " is not wholly in the bundles";
    }
    return "";
}

std::string bundlesDifference(const std::vector<ink_bundle>& actual,
                              const std::vector<ink_bundle>& expected) {
    const auto bundleText = [](const ink_bundle& b) {
        return "{start " + std::to_string(b.start) + ", count " + std::to_string(b.count) + ", " +
               std::to_string(b.blocks.size()) + " pieces}";
    };
    const auto pieceText = [](const ink_block& p) {
        return "{start " + std::to_string(p.start) + ", offset " + std::to_string(p.bundleOffset) +
               ", count " + std::to_string(p.count) + "}";
    };
    if (actual.size() != expected.size()) {
        return std::to_string(actual.size()) + " bundles, expected " +
               std::to_string(expected.size());
    }
    for (std::size_t b = 0; b < actual.size(); ++b) {
        const ink_bundle& a = actual[b];
        const ink_bundle& e = expected[b];
        // Equal piece counts are established here, so the loop below can index both lists with p.
        if (a.start != e.start || a.count != e.count || a.blocks.size() != e.blocks.size()) {
            return "bundle " + std::to_string(b) + " is " + bundleText(a) + ", expected " +
                   bundleText(e);
        }
        for (std::size_t p = 0; p < a.blocks.size(); ++p) {
            const ink_block& x = a.blocks[p];
            const ink_block& y = e.blocks[p];
            if (x.start != y.start || x.bundleOffset != y.bundleOffset || x.count != y.count) {
                return where(p, b) + " is " + pieceText(x) + ", expected " + pieceText(y);
            }
            if (!sameStroke(x, y)) {
                return where(p, b) + " refers to another stroke";
            }
        }
    }
    return "";
}

}  // namespace zarn::ink::test
