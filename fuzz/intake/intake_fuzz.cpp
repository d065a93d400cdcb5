// Stroke intake under a fuzzed configuration and fuzzed strokes: reset, updateStroke, addStroke,
// rollback, getInkData, setInkData, append, drawInk and hit testing in fuzzed order, on two
// renderers and a pool of ink data that may share their vectors. After every step the geometry
// of every renderer and ink data must be sound. A vertex budget (the host's
// max_vertex_reached_exception) bounds the stores.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "fuzz/support/fuzz_host.h"
#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/geometry_checks.h"
#include "fuzz/support/store_budget.h"
#include "ink_renderer/ink_data/ink_data.h"
#include "ink_renderer/renderer/renderer.h"
#include "tests/support/recording_engine.h"

namespace zarn::ink::fuzz {
namespace {

// Decodes the input into a small world and runs up to 48 operations on it: two renderers share one
// configuration and one recording engine, beside pools of strokes and ink data. fuzzIntake builds
// the world, step lets bytes choose a renderer and an operation, and checkWorld judges the whole
// world after setup and after each step. Ink data taken from one renderer enters the pool and can
// go back into either renderer or be appended to other data. The limits here bound the work of a
// run, so that an input cannot become slow merely by piling up geometry.
constexpr std::size_t kMaxBlocks = 1u << 10;
constexpr std::uint32_t kMaxPoints = 48;
constexpr int kMaxSteps = 48;
constexpr std::size_t kMaxDrawnPieces = 512;

struct world {
    std::shared_ptr<test_configuration> configuration = std::make_shared<test_configuration>();
    std::shared_ptr<test::recording_engine> engine = std::make_shared<test::recording_engine>();
    std::vector<std::shared_ptr<ink_renderer>> renderers;
    std::vector<std::shared_ptr<ink_data>> datas;
    std::vector<std::shared_ptr<test_stroke>> strokes;
    // The bundle capacity checkWorld tests against. It has to be set again whenever
    // maxVerticesPerBundle changes, and is never below 3: a configured 0 gives 3, a configured 100
    // gives 100.
    std::uint32_t capacity = 3;
};

// Counts the entries inside the bundles rather than the renderer's own block list; step uses the
// sum to skip drawInk when there are too many.
std::size_t pieceCount(const ink_renderer& r) {
    std::size_t pieces = 0;
    for (const ink_bundle& bundle : *r.bundles()) {
        pieces += bundle.blocks.size();
    }
    return pieces;
}

// The pool must not be empty, or the modulo divides by zero: fuzzIntake fills every pool before
// the first step, and step only adds or replaces entries. It returns a reference into the pool,
// which lets a caller swap the entry itself.
template <typename T>
T& pick(fuzz_input& in, std::vector<T>& pool) {
    return pool[in.byte() % pool.size()];
}

// Checks both renderers and all pooled ink data, not just what the last step touched, so damage
// done through a shared vector shows up at once.
void checkWorld(world& w) {
    for (const auto& r : w.renderers) {
        const std::uint64_t size = r->store().vertices()->size();
        // The counters must be ordered: with a commit of 30 and an end of 42, the store has to
        // hold at least 42 vertices.
        FUZZ_CHECK(r->tessellation().vertexCommit() <= r->tessellation().vertexEnd());
        FUZZ_CHECK(r->tessellation().vertexEnd() <= size);
        checkStoreGeometry(*r->blocks(), *r->bundles(), size, w.capacity);
    }
    for (const auto& d : w.datas) {
        checkStoreGeometry(*d->blocks, *d->bundles, d->vertices->size(), w.capacity);
    }
}

graphics::viewport fuzzedViewport(fuzz_input& in) {
    // Special sizes as they come; ordinary ones kept small, since the id target has a float
    // per pixel.
    auto side = [&in] {
        const float v = in.number();
        // Only finite sizes between 300 and 2^32 are folded, so 1000 becomes 100. NaN, infinities,
        // negative sizes and those from 2^32 up pass unchanged.
        return std::isfinite(v) && v > 300.0f && v < 4294967296.0f ? std::fmod(v, 300.0f) : v;
    };
    graphics::viewport viewport;
    viewport.left = in.number();
    viewport.top = in.number();
    viewport.width = side();
    viewport.height = side();
    return viewport;
}

// INK_FUZZ_TRACE=1 prints each step and the state after it, to read a failing input.
const bool kTrace = std::getenv("INK_FUZZ_TRACE") != nullptr;

// Blocks and bundles are printed as start+count, and the pieces of a bundle as
// start+count@bundleOffset.
void trace(const world& w, const char* what, std::size_t renderer) {
    if (!kTrace) {
        return;
    }
    std::fprintf(stderr, "%s on renderer %zu\n", what, renderer);
    for (std::size_t i = 0; i < w.renderers.size(); ++i) {
        const ink_renderer& r = *w.renderers[i];
        std::fprintf(stderr, "  renderer %zu: end %u commit %u bundled %u points %u%s store %zu\n",
                     i, r.tessellation().vertexEnd(), r.tessellation().vertexCommit(),
                     r.bundledBlocks(), r.tessellation().pointIndex(),
                     r.tessellation().stopped() ? " stopped" : "", r.store().vertices()->size());
        for (const ink_block& b : *r.blocks()) {
            std::fprintf(stderr, "    block %u+%u\n", b.start, b.count);
        }
        for (const ink_bundle& b : *r.bundles()) {
            std::fprintf(stderr, "    bundle %u+%u:", b.start, b.count);
            for (const ink_block& p : b.blocks) {
                std::fprintf(stderr, " %u+%u@%u", p.start, p.count, p.bundleOffset);
            }
            std::fprintf(stderr, "\n");
        }
    }
}

// Indexed by the operation number in step, so order and length must follow its switch: two cases
// each for updateStroke and addStroke, and the last name for the default case.
const char* const kOperationNames[] = {"reset",        "updateStroke",
                                       "updateStroke", "addStroke",
                                       "addStroke",    "rollback",
                                       "getInkData",   "setInkData",
                                       "append",       "drawInk",
                                       "getIdsMap",    "createInkData",
                                       "drop stroke",  "empty stroke argument"};

void step(world& w, fuzz_input& in) {
    const std::size_t which = in.byte() % w.renderers.size();
    ink_renderer& r = *w.renderers[which];
    const std::uint8_t operation = in.byte() % 14;
    // The destructor prints when step returns, whichever break was taken. The state is thus on
    // stderr before checkWorld judges it.
    struct tracer {
        const world& w;
        const char* what;
        std::size_t which;
        ~tracer() { trace(w, what, which); }
    } traced{w, kOperationNames[operation], which};
    switch (operation) {
        case 0: {
            const bool none = in.byte() % 8 == 0;
            r.reset(none ? nullptr : pick(in, w.strokes));
            break;
        }
        // The cast back to test_stroke holds because the strokes given to the renderers here all
        // come from the world's pool.
        case 1:
        case 2: {
            // A live stroke: points arrive, then updateStroke; often the current stroke.
            std::shared_ptr<test_stroke> stroke =
                in.flag() && r.stroke() ? std::static_pointer_cast<test_stroke>(r.stroke())
                                        : pick(in, w.strokes);
            // The limit is tested before each point, so a stroke grows to at most 192 points
            // however often it is picked.
            for (std::uint32_t n = in.byte() % 4;
                 n > 0 && stroke->list->points.size() < 4 * kMaxPoints; --n) {
                addPoint(in, *stroke);
            }
            r.updateStroke(stroke);
            break;
        }
        case 3:
        case 4:
            if (r.blocks()->size() < kMaxBlocks) {
                r.addStroke(pick(in, w.strokes));
            }
            break;
        case 5:
            r.rollback();
            break;
        case 6:
            // The pool is capped at 8, here and in case 11; once it is full, both operations do
            // nothing.
            if (w.datas.size() < 8) {
                w.datas.push_back(std::dynamic_pointer_cast<ink_data>(r.getInkData()));
                FUZZ_CHECK(w.datas.back() != nullptr);
            }
            break;
        case 7:
            r.setInkData(pick(in, w.datas));
            break;
        case 8: {
            // Both picks may land on the same entry, so appending ink data to itself is covered as
            // well.
            ink_data& target = *pick(in, w.datas);
            const std::shared_ptr<ink_data> source = pick(in, w.datas);
            // The sum is tested before the call: 600 blocks and 500 more would make 1100, over the
            // limit of 1024, and the append is skipped.
            if (target.blocks->size() + source->blocks->size() > kMaxBlocks) {
                break;
            }
            const std::size_t blocksBefore = target.blocks->size();
            const std::size_t storeBefore = target.vertices->size();
            // Of the operations in this switch, only append has a handler for the budget
            // exception. If a renderer call let one out, it would leave step and end the run as a
            // failure.
            try {
                target.append(source);
            } catch (const iink_renderer::max_vertex_reached_exception&) {
                // The host's budget refused the growth: nothing changed.
                FUZZ_CHECK(target.blocks->size() == blocksBefore);
                FUZZ_CHECK(target.vertices->size() == storeBefore);
            }
            break;
        }
        case 9: {
            // The recording engine logs every call: many pieces would measure its logging.
            if (pieceCount(r) > kMaxDrawnPieces) {
                break;
            }
            const float2 shaderVector{in.number(), in.number()};
            const graphics::viewport viewport = fuzzedViewport(in);
            // Neither start position is limited to what the renderer holds, so drawInk must also
            // cope with positions past the last bundle or block.
            const std::uint32_t firstBundle = in.flag() ? in.byte() % 4 : in.count();
            const std::uint32_t firstBlock = in.flag() ? in.byte() % 4 : in.count();
            r.drawInk(w.engine, shaderVector, viewport, firstBundle, firstBlock, in.flag(),
                      in.flag());
            w.engine->log->clear();
            break;
        }
        case 10: {
            // A map of 2^32 - 1 cells each way may be refused with bad_alloc but does not have to
            // be. For ordinary sizes, at most 319 each way, a refusal fails the check.
            const bool huge = in.byte() % 16 == 0;
            const std::uint32_t width = huge ? 0xffffffffu : in.u16() % 320;
            const std::uint32_t height = huge ? 0xffffffffu : in.u16() % 320;
            std::shared_ptr<iink_ids_map> map;
            try {
                map = r.getIdsMap(width, height, in.u32());
            } catch (const std::bad_alloc&) {
                FUZZ_CHECK(huge);
                break;
            }
            FUZZ_CHECK(map != nullptr);
            std::map<unsigned int, bool> ids;
            // The region is not fitted to the map: it may start beyond the map or end before it
            // starts.
            map->findIds(in.u16(), in.u16(), in.flag() ? 0xffffffffu : in.u16(), in.u32(), ids);
            w.engine->log->clear();
            break;
        }
        case 11:
            if (w.datas.size() < 8) {
                w.datas.push_back(
                    std::dynamic_pointer_cast<ink_data>(createInkData(w.configuration)));
            }
            break;
        case 12: {
            // A stroke the host lets go of: blocks keep only a weak reference.
            auto& stroke = pick(in, w.strokes);
            // Assigning through the reference replaces the pool entry, so the number of strokes
            // stays the same while later steps meet blocks whose stroke may be gone.
            stroke = makeStroke(in, kMaxPoints);
            break;
        }
        // Only 13 arrives here. Both calls must reject a null stroke with invalid_argument, unlike
        // reset, which is given null as a valid argument in case 0.
        default: {
            bool rejected = false;
            try {
                if (in.flag()) {
                    r.addStroke(nullptr);
                } else {
                    r.updateStroke(nullptr);
                }
            } catch (const std::invalid_argument&) {
                rejected = true;
            }
            FUZZ_CHECK(rejected);
            break;
        }
    }
}

void fuzzIntake(fuzz_input& in) {
    world w;
    decodeConfiguration(in, *w.configuration, 4096);
    // The GPU vertex buffer is 16 bytes per bundle vertex: kept to what a test machine holds.
    if (w.configuration->maxVerticesPerBundle > 65536u) {
        // 65537 becomes 1 and 131072 becomes 0, while 65536 itself stays, for a buffer of 1 MiB.
        // The small results are covered by the minimum of 3 in the capacity below.
        w.configuration->maxVerticesPerBundle %= 65536u;
    }
    w.capacity = std::max(w.configuration->maxVerticesPerBundle, 3u);
    // Comes before the renderers and ink data are created, so that their stores are under the
    // budget from the first growth.
    limitStoreGrowth(*w.configuration, w);

    for (int i = 0; i < 2; ++i) {
        w.renderers.push_back(
            std::dynamic_pointer_cast<ink_renderer>(createInkRenderer(w.configuration, w.engine)));
        FUZZ_CHECK(w.renderers.back() != nullptr);
    }
    if (in.byte() % 8 == 0) {
        // A host that breaks its promise and changes the bundle capacity once the renderers
        // (and their GPU vertex buffers) exist: bundles then follow the new value, and drawing
        // must still stay inside the buffers.
        w.configuration->maxVerticesPerBundle = in.u16();
        // Without this update checkWorld would measure new bundles against the old capacity. No
        // stroke has been added yet, so no bundle was filled under the old value.
        w.capacity = std::max(w.configuration->maxVerticesPerBundle, 3u);
    }
    w.datas.push_back(std::dynamic_pointer_cast<ink_data>(createInkData(w.configuration)));
    for (int i = 0; i < 4; ++i) {
        w.strokes.push_back(makeStroke(in, kMaxPoints));
    }
    w.engine->log->clear();
    // The empty world has to pass too, so a failure in a later check belongs to the step just run.
    checkWorld(w);
    for (int i = 0; i < kMaxSteps && !in.empty(); ++i) {
        step(w, in);
        checkWorld(w);
    }
    // Clears the callback while the world is still whole, so it cannot run while the members are
    // being destroyed, strokes and ink data first and the configuration last.
    w.configuration->beforeGrowth = nullptr;
}

}  // namespace
}  // namespace zarn::ink::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zarn::ink::fuzz::fuzz_input in(data, size);
    zarn::ink::fuzz::fuzzIntake(in);
    return 0;
}
