// Bundling and append on fuzzed block lists: bundle capacities from 0 up (also one that changes
// between calls), blocks of any length including 0, bundling in fuzzed batches, and appends of
// ink data to other ink data, to itself and to data sharing its vectors.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "fuzz/support/fuzz_host.h"
#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/geometry_checks.h"
#include "ink_renderer/ink_data/bundling.h"
#include "ink_renderer/ink_data/ink_data.h"
#include "ink_renderer/ink_data/vertex_growth.h"
#include "ink_renderer/ink_renderer.h"

namespace zarn::ink::fuzz {
namespace {

using ink_vertex = ink_data::ink_vertex;

// Bounds on what one input may build, so that a run measures behaviour, not memory.
constexpr std::uint64_t kMaxVertices = 1u << 16;
// fuzzBundling tests this between batches only, so a batch of 8 begun at 4095 blocks ends at 4103.
constexpr std::size_t kMaxBlocks = 1u << 12;

// Capacities of 0, 1 and 2 count as 3, the vertices of one triangle; the checks expect bundling to
// apply the same minimum.
std::uint32_t effective(std::uint32_t capacity) {
    return std::max(capacity, 3u);
}

// memcmp of vertices, which may be empty (and then have no address).
bool sameVertices(const ink_vertex* a, const ink_vertex* b, std::uint64_t count) {
    // The count is tested first because memcmp must not get a null pointer, even for zero bytes.
    return count == 0 || std::memcmp(a, b, count * sizeof(ink_vertex)) == 0;
}

// Favours the lengths around one triangle: 0, 1 and 2 have a case each and the default gives 3 to
// 10, while the other two reach 255 and 4095.
std::uint32_t blockLength(fuzz_input& in) {
    switch (in.byte() % 6) {
        case 0:
            return 0;
        case 1:
            return 1;
        case 2:
            return 2;
        case 3:
            return in.byte();
        case 4:
            return in.u16() % 4096;
        default:
            return 3 + in.byte() % 8;
    }
}

// Grows a block list batch by batch, bundles each batch as it comes, and then compares the result
// with the rules for bundles and with bundling in one go.
void fuzzBundling(fuzz_input& in, bool changingCapacity) {
    auto configuration = std::make_shared<test_configuration>();
    // Half the choices stay within 0 to 5, to exercise the minimum of 3 and very small bundles.
    configuration->maxVerticesPerBundle = in.flag() ? in.byte() % 6 : in.count();
    std::uint32_t largest = effective(configuration->maxVerticesPerBundle);
    if (changingCapacity) {
        const std::uint32_t values = 1 + in.byte() % 6;
        for (std::uint32_t i = 0; i < values; ++i) {
            const std::uint32_t value = in.flag() ? in.byte() % 8 : in.u16();
            configuration->bundleCapacityAnswers.push_back(value);
            // Keeps the largest capacity that could be answered, the only bound that holds for all
            // bundles when the answers vary.
            largest = std::max(largest, effective(value));
        }
    }
    std::vector<std::shared_ptr<iink_stroke>> strokes;
    for (int i = 0; i < 3; ++i) {
        strokes.push_back(makeEmptyStroke());
    }

    auto blocks = std::make_shared<std::vector<ink_block>>();
    auto bundles = std::make_shared<std::vector<ink_bundle>>();
    // Blocks are laid end to end, so this is also the next block's start. It is at most 65536
    // before a block is added and so at most 69631 after, which fits the 32-bit start.
    std::uint64_t end = 0;
    std::uint32_t bundled = 0;
    while (!in.empty() && blocks->size() < kMaxBlocks) {
        const std::uint32_t batch = 1 + in.byte() % 8;
        for (std::uint32_t i = 0; i < batch && end <= kMaxVertices; ++i) {
            ink_block block;
            block.stroke = strokes[in.byte() % strokes.size()];
            block.start = static_cast<std::uint32_t>(end);
            block.count = blockLength(in);
            block.bundleOffset = in.u16();  // bundling must set it, whatever it was
            end += block.count;
            blocks->push_back(block);
        }
        // Needs two unplaced blocks, so that one is left for bundleBlocks. With 4 placed out of 6,
        // this step places block 4 and the call below block 5.
        if (in.flag() && blocks->size() > bundled + 1) {
            // The single-block step directly, as the renderer's intake does.
            addBlockToBundles(configuration, (*blocks)[bundled], bundles);
            ++bundled;
        }
        // Starts at the first unplaced block and returns how many are placed in total, which must
        // be all of them.
        const std::uint32_t result = bundleBlocks(configuration, blocks, bundled, bundles);
        FUZZ_CHECK(result == blocks->size());
        bundled = result;
        if (end > kMaxVertices) {
            break;
        }
    }
    // Placing nothing changes nothing.
    const std::vector<ink_bundle> placed = *bundles;
    FUZZ_CHECK(bundleBlocks(configuration, blocks, bundled, bundles) == bundled);
    checkSameBundles(*bundles, placed);

    // With a varying capacity, where one bundle ends depends on which answer was given when, so
    // only the upper bound is checked.
    if (changingCapacity) {
        checkBundlesBounded(*bundles, largest);
        return;
    }
    const std::uint32_t capacity = effective(configuration->maxVerticesPerBundle);
    checkTiling(*blocks, *bundles, capacity);
    // Incremental bundling gives the same bundles as bundling everything at once.
    auto once = std::make_shared<std::vector<ink_bundle>>();
    // Runs after checkTiling, because bundling writes bundleOffset into the same blocks and would
    // replace the incremental results before they were checked.
    bundleBlocks(configuration, blocks, 0, once);
    checkSameBundles(*bundles, *once);
}

// A store's content, to check what append copies and what it leaves alone.
struct snapshot {
    // These are deep copies: the vectors themselves may be shared between ink data and change
    // during an append.
    std::vector<ink_vertex> vertices;
    std::size_t storeSize = 0;
    std::vector<ink_block> blocks;
    std::vector<ink_bundle> bundles;
    rectangle bounds{};

    explicit snapshot(const ink_data& data)
        : vertices(data.vertices->begin(), data.vertices->end()),
          storeSize(data.vertices->size()),
          blocks(*data.blocks),
          bundles(*data.bundles),
          bounds(data.bounds) {}

    // Sizes are compared before contents, as the content checks read as many elements as the
    // snapshot holds. Bounds are compared bit for bit.
    void expectSame(const ink_data& data) const {
        FUZZ_CHECK(data.vertices->size() == storeSize);
        FUZZ_CHECK(sameVertices(data.vertices->data(), vertices.data(), storeSize));
        FUZZ_CHECK(data.blocks->size() == blocks.size());
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            FUZZ_CHECK((*data.blocks)[i] == blocks[i]);
        }
        checkSameBundles(*data.bundles, bundles);
        FUZZ_CHECK(std::memcmp(&data.bounds, &bounds, sizeof bounds) == 0);
    }
};

// The end of the last block, since blocks follow one another from vertex 0. Vertices past it are
// spare room in the store.
std::uint64_t usedVertices(const ink_data& data) {
    return data.blocks->empty() ? 0 : endOf(data.blocks->back());
}

// Blocks from vertex 0, bundled, over vertices that tell their position, as intake makes them.
void paint(fuzz_input& in, ink_data& data, const std::vector<std::shared_ptr<iink_stroke>>& strokes,
           std::uint32_t tag) {
    const std::uint32_t count = in.byte() % 8;
    std::uint64_t end = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        ink_block block;
        block.stroke = strokes[in.byte() % strokes.size()];
        block.start = static_cast<std::uint32_t>(end);
        block.count = blockLength(in);
        end += block.count;
        data.blocks->push_back(block);
    }
    // Never shrinks the store, and leaves up to 255 spare vertices, so that some appends fit and
    // others must grow it.
    const std::uint64_t size = std::max<std::uint64_t>(data.vertices->size(), end + in.byte());
    data.vertices->resize(static_cast<std::size_t>(size));
    // x holds the index and y the tag of the data, so a vertex copied from the wrong place or the
    // wrong data shows up.
    for (std::size_t v = 0; v < data.vertices->size(); ++v) {
        (*data.vertices)[v] = {static_cast<float>(v), static_cast<float>(tag), 0.5f, 1.0f};
    }
    bundleBlocks(data.configuration, data.blocks, 0, data.bundles);
}

// An iink_data that is not an ink_data, which append must refuse with std::invalid_argument.
struct foreign_data : iink_data {
    void append(std::shared_ptr<iink_data>) override {}
    std::uint32_t getBundleCount() const override { return 0; }
    std::uint32_t getBlockCount(std::uint32_t) const override { return 0; }
};

// Predicts from the state before each append whether it grows, is refused or changes nothing, then
// compares the outcome with that prediction.
void fuzzAppend(fuzz_input& in) {
    auto configuration = std::make_shared<test_configuration>();
    decodeConfiguration(in, *configuration, 4096);
    const std::uint32_t capacity = effective(configuration->maxVerticesPerBundle);
    std::vector<std::shared_ptr<iink_stroke>> strokes;
    for (int i = 0; i < 3; ++i) {
        strokes.push_back(makeEmptyStroke());
    }

    std::vector<std::shared_ptr<ink_data>> datas;
    for (std::uint32_t i = 0; i < 3; ++i) {
        datas.push_back(std::dynamic_pointer_cast<ink_data>(createInkData(configuration)));
        FUZZ_CHECK(datas.back() != nullptr);
        paint(in, *datas.back(), strokes, i);
    }
    // A fourth sharing the first one's vectors, as a renderer's snapshot does.
    datas.push_back(std::make_shared<ink_data>(configuration));
    // Appends between these two read and write the same vectors. The bounds stay separate, one per
    // ink data.
    datas[3]->vertices = datas[0]->vertices;
    datas[3]->blocks = datas[0]->blocks;
    datas[3]->bundles = datas[0]->bundles;

    for (int step = 0; step < 16 && !in.empty(); ++step) {
        ink_data& target = *datas[in.byte() % datas.size()];
        const std::uint8_t kind = in.byte() % 8;
        const snapshot before(target);
        if (kind == 0) {
            bool rejected = false;
            try {
                target.append(in.flag() ? nullptr : std::make_shared<foreign_data>());
            } catch (const std::invalid_argument&) {
                rejected = true;
            }
            FUZZ_CHECK(rejected);
            before.expectSame(target);
            continue;
        }
        const std::shared_ptr<ink_data>& source = datas[in.byte() % datas.size()];
        const bool sharing = source->vertices == target.vertices;
        // Taken before the append, because a source that shares vectors with the target, or is the
        // target, changes with it.
        const snapshot sourceBefore(*source);
        const std::uint64_t used = usedVertices(*source);
        const std::uint64_t offset = usedVertices(target);
        const std::uint64_t needed = used + offset;
        const std::uint32_t percent = configuration->vertexGrowthPercent;
        // With 100 vertices used in a target store of 120 and 50 in the source, 150 are needed, so
        // the store must grow.
        const bool grows = !source->blocks->empty() && used > 0 && target.vertices->size() < needed;
        const std::uint64_t grown = grows ? grownVertexCount(needed, needed, percent) : 0;
        const bool overBudget =
            grown > kMaxVertices || target.blocks->size() + source->blocks->size() > kMaxBlocks;
        // Only growth gives the host a chance to refuse, so an append that would exceed the block
        // limit without growing is skipped.
        if (overBudget && !grows) {
            continue;
        }
        if (overBudget) {
            // The host refuses the growth; its exception passes out and nothing changes.
            configuration->beforeGrowth = [] {
                throw iink_renderer::max_vertex_reached_exception();
            };
        }
        bool refused = false;
        try {
            target.append(source);
        } catch (const iink_renderer::max_vertex_reached_exception&) {
            refused = true;
        }
        // Cleared after either outcome, or the hook would refuse growth in later steps too.
        configuration->beforeGrowth = nullptr;
        FUZZ_CHECK(refused == overBudget);
        if (refused) {
            before.expectSame(target);
            continue;
        }
        // Blocks without vertices are not carried over: a source with only zero-length blocks
        // leaves the target's block list as it was.
        if (source->blocks->empty() || used == 0) {
            before.expectSame(target);
            continue;
        }
        FUZZ_CHECK(target.vertices->size() == (grows ? grown : before.storeSize));
        FUZZ_CHECK(sameVertices(target.vertices->data(), before.vertices.data(), offset));
        FUZZ_CHECK(
            sameVertices(target.vertices->data() + offset, sourceBefore.vertices.data(), used));
        FUZZ_CHECK(target.blocks->size() == before.blocks.size() + sourceBefore.blocks.size());
        for (std::size_t i = 0; i < sourceBefore.blocks.size(); ++i) {
            // Source blocks keep their order and move by the target's used count: with 100 used, a
            // block starting at 10 now starts at 110.
            ink_block expected = sourceBefore.blocks[i];
            expected.start += static_cast<std::uint32_t>(offset);
            FUZZ_CHECK((*target.blocks)[before.blocks.size() + i] == expected);
        }
        // Append does not merge the source's bounds into the target's.
        FUZZ_CHECK(std::memcmp(&target.bounds, &before.bounds, sizeof before.bounds) == 0);
        if (!sharing) {
            sourceBefore.expectSame(*source);
        }
        checkBlocksContiguous(*target.blocks, target.vertices->size());
        checkTiling(*target.blocks, *target.bundles, capacity);
    }
}

}  // namespace
}  // namespace zarn::ink::fuzz

// The first byte picks fixed-capacity bundling, changing-capacity bundling or append; the rest of
// the input drives that run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zarn::ink::fuzz::fuzz_input in(data, size);
    switch (in.byte() % 3) {
        case 0:
            zarn::ink::fuzz::fuzzBundling(in, false);
            break;
        case 1:
            zarn::ink::fuzz::fuzzBundling(in, true);
            break;
        default:
            zarn::ink::fuzz::fuzzAppend(in);
            break;
    }
    return 0;
}
