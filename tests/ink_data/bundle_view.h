#pragma once

// A plain, printable picture of a bundle list, so that tests can compare whole lists and show
// both sides when they differ. Each piece names its block by the index of its stroke.

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "ink_renderer/ink_data/ink_data.h"
#include "ink_renderer/ink_renderer.h"

namespace zarn::ink::test {

struct piece_view {
    int block;  // index of the block whose stroke the piece refers to, -1 for an unknown one
    std::uint32_t start;
    std::uint32_t count;
    std::uint32_t offset;
    bool operator==(const piece_view&) const = default;
};

struct bundle_view {
    std::uint32_t start;
    std::uint32_t count;
    std::vector<piece_view> pieces;
    bool operator==(const bundle_view&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const piece_view& p) {
    return out << "{block " << p.block << ", start " << p.start << ", count " << p.count
               << ", offset " << p.offset << "}";
}

inline std::ostream& operator<<(std::ostream& out, const bundle_view& b) {
    out << "\n  bundle {start " << b.start << ", count " << b.count << "}:";
    for (const piece_view& p : b.pieces) {
        out << " " << p;
    }
    return out;
}

// `strokes[i]` is the stroke of block i.
inline std::vector<bundle_view> viewBundles(
    const std::vector<ink_data::ink_bundle>& bundles,
    const std::vector<std::shared_ptr<iink_stroke>>& strokes) {
    std::vector<bundle_view> result;
    for (const ink_data::ink_bundle& bundle : bundles) {
        bundle_view view{bundle.start, bundle.count, {}};
        for (const ink_data::ink_block& piece : bundle.blocks) {
            int index = -1;
            const std::shared_ptr<iink_stroke> stroke = piece.stroke.lock();
            for (std::size_t i = 0; i < strokes.size(); ++i) {
                if (stroke && strokes[i] == stroke) {
                    index = static_cast<int>(i);
                }
            }
            view.pieces.push_back({index, piece.start, piece.count, piece.bundleOffset});
        }
        result.push_back(std::move(view));
    }
    return result;
}

}  // namespace zarn::ink::test
