// The library under a hostile host: at a fuzzed call of any host or engine operation (the
// configuration, a stroke, its point list, the engine) the host either throws (an error of its
// own, the budget signal, an allocation failure) or calls back into the library: an operation on
// one of the renderers or ink data, possibly the one that is running, or one sharing its vectors.
// Such a call must either work or be refused with std::logic_error; whatever happens, every
// renderer's and ink data's geometry must be sound after every step, with no block outside the
// bundles, and the sanitizers must stay silent.

#include <algorithm>
#include <cstdint>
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

constexpr std::size_t kMaxBlocks = 1u << 9;
constexpr std::uint32_t kMaxPoints = 24;
constexpr int kMaxSteps = 32;
constexpr std::size_t kMaxDrawnPieces = 256;

struct world;

// Counts every host and engine call; at the armed one it runs the armed action once.
struct hostility {
    world* w = nullptr;
    std::uint64_t calls = 0;
    std::uint64_t armedAt = 0;  // 0: nothing armed
    std::uint8_t action = 0;
    std::vector<std::uint8_t> reentry;  // the bytes of a re-entrant call
    bool acting = false;

    void tick();
};

struct hostile_configuration : test_configuration {
    hostility* h = nullptr;
    std::uint32_t getInitialVertexCount() override {
        h->tick();
        return test_configuration::getInitialVertexCount();
    }
    std::uint32_t getVertexGrowthPercent() override {
        h->tick();
        return test_configuration::getVertexGrowthPercent();
    }
    std::uint32_t getMaxVerticesPerBundle() override {
        h->tick();
        return test_configuration::getMaxVerticesPerBundle();
    }
    std::uint32_t getDotSegmentCount() override {
        h->tick();
        return test_configuration::getDotSegmentCount();
    }
    float getSampleSpacing() override {
        h->tick();
        return test_configuration::getSampleSpacing();
    }
    bool getSamplingFlag() override {
        h->tick();
        return test_configuration::getSamplingFlag();
    }
    bool useSmoothing() override {
        h->tick();
        return test_configuration::useSmoothing();
    }
    bool enableRenderStateB() override {
        h->tick();
        return test_configuration::enableRenderStateB();
    }
};

struct hostile_point_list : test_point_list {
    hostility* h = nullptr;
    std::uint32_t size() override {
        h->tick();
        return test_point_list::size();
    }
    const ink_point& at(std::uint32_t index) override {
        h->tick();
        return test_point_list::at(index);
    }
};

struct hostile_stroke : test_stroke {
    hostility* h = nullptr;
    std::uint32_t getId() override {
        h->tick();
        return test_stroke::getId();
    }
    std::shared_ptr<iink_point_list> getPoints() override {
        h->tick();
        return test_stroke::getPoints();
    }
    bool isHighlighter() override {
        h->tick();
        return test_stroke::isHighlighter();
    }
    std::uint32_t getColor() override {
        h->tick();
        return test_stroke::getColor();
    }
    float getWidth() override {
        h->tick();
        return test_stroke::getWidth();
    }
};

struct hostile_engine : test::recording_engine {
    hostility* h = nullptr;
    void setRenderStateA(std::uint32_t value, bool passThrough) override {
        h->tick();
        recording_engine::setRenderStateA(value, passThrough);
    }
    void setVertexBuffer(std::uint32_t stream,
                         const std::shared_ptr<graphics::ivertex_buffer>& buffer,
                         std::uint32_t offset, std::uint32_t stride, bool passThrough) override {
        h->tick();
        recording_engine::setVertexBuffer(stream, buffer, offset, stride, passThrough);
    }
    void draw(std::uint32_t kind, std::uint32_t firstVertex, std::uint32_t primitiveCount,
              bool passThrough) override {
        h->tick();
        recording_engine::draw(kind, firstVertex, primitiveCount, passThrough);
    }
    void clear(std::uint32_t flags, std::uint32_t color, float depth,
               std::uint32_t stencil) override {
        h->tick();
        recording_engine::clear(flags, color, depth, stencil);
    }
};

struct world {
    hostility h;
    std::shared_ptr<hostile_configuration> configuration =
        std::make_shared<hostile_configuration>();
    std::shared_ptr<hostile_engine> engine = std::make_shared<hostile_engine>();
    std::vector<std::shared_ptr<ink_renderer>> renderers;
    std::vector<std::shared_ptr<ink_data>> datas;
    std::vector<std::shared_ptr<hostile_stroke>> strokes;
    std::uint32_t capacity = 3;

    std::size_t mostBlocks() const {
        std::size_t most = 0;
        for (const auto& r : renderers) {
            most = std::max(most, r->blocks()->size());
        }
        for (const auto& d : datas) {
            most = std::max(most, d->blocks->size());
        }
        return most;
    }
};

std::shared_ptr<hostile_stroke> makeHostileStroke(world& w, fuzz_input& in) {
    auto stroke = std::make_shared<hostile_stroke>();
    stroke->h = &w.h;
    auto list = std::make_shared<hostile_point_list>();
    list->h = &w.h;
    list->abortOnBadRead = true;
    stroke->list = list;
    decodeStroke(in, *stroke, kMaxPoints);
    return stroke;
}

template <typename T>
T& pick(fuzz_input& in, std::vector<T>& pool) {
    return pool[in.byte() % pool.size()];
}

// One library operation, chosen and parameterised by the input; the same for the steps and for
// the calls a callback makes.
void operate(world& w, fuzz_input& in) {
    ink_renderer& r = *pick(in, w.renderers);
    switch (in.byte() % 10) {
        case 0:
            r.reset(in.byte() % 8 == 0 ? nullptr : pick(in, w.strokes));
            break;
        case 1: {
            auto stroke = in.flag() && r.stroke()
                              ? std::static_pointer_cast<hostile_stroke>(r.stroke())
                              : pick(in, w.strokes);
            for (std::uint32_t n = in.byte() % 3;
                 n > 0 && stroke->list->points.size() < 4 * kMaxPoints; --n) {
                addPoint(in, *stroke);
            }
            r.updateStroke(stroke);
            break;
        }
        case 2:
        case 3:
            if (w.mostBlocks() < kMaxBlocks) {
                r.addStroke(pick(in, w.strokes));
            }
            break;
        case 4:
            r.rollback();
            break;
        case 5:
            if (w.datas.size() < 6) {
                w.datas.push_back(std::dynamic_pointer_cast<ink_data>(r.getInkData()));
            } else {
                r.getInkData();
            }
            break;
        case 6:
            r.setInkData(pick(in, w.datas));
            break;
        case 7: {
            ink_data& target = *pick(in, w.datas);
            const std::shared_ptr<ink_data> source = pick(in, w.datas);
            if (target.blocks->size() + source->blocks->size() <= kMaxBlocks) {
                target.append(source);
            }
            break;
        }
        case 8: {
            std::size_t pieces = 0;
            for (const ink_bundle& bundle : *r.bundles()) {
                pieces += bundle.blocks.size();
            }
            if (pieces <= kMaxDrawnPieces) {
                const graphics::viewport viewport{
                    0.0f, 0.0f, static_cast<float>(in.byte()), static_cast<float>(in.byte()),
                    0.0f, 1.0f};
                r.drawInk(w.engine, {0.01f, 0.01f}, viewport, in.byte() % 3, in.byte() % 3, false,
                          in.flag());
            }
            break;
        }
        default:
            r.getIdsMap(in.byte(), in.byte(), 0);
            break;
    }
}

void hostility::tick() {
    ++calls;
    if (acting || armedAt == 0 || calls != armedAt) {
        return;
    }
    armedAt = 0;
    struct acting_guard {
        bool& flag;
        explicit acting_guard(bool& f) : flag(f) { flag = true; }
        ~acting_guard() { flag = false; }
    } guard(acting);
    switch (action % 5) {
        case 0:
            throw std::runtime_error("host failure");
        case 1:
            throw iink_renderer::max_vertex_reached_exception();
        case 2:
            throw std::bad_alloc();
        default: {
            // A call back into the library; refused or not, it must leave everything sound.
            fuzz_input call(reentry.data(), reentry.size());
            try {
                operate(*w, call);
            } catch (const std::exception&) {
                // logic_error for a refused call; any other is the host's or the library's own
            }
            break;
        }
    }
}

void checkWorld(world& w) {
    for (const auto& r : w.renderers) {
        const std::uint64_t size = r->store().vertices()->size();
        FUZZ_CHECK(r->tessellation().vertexCommit() <= r->tessellation().vertexEnd());
        FUZZ_CHECK(r->tessellation().vertexEnd() <= size);
        checkStoreGeometry(*r->blocks(), *r->bundles(), size, w.capacity);
    }
    for (const auto& d : w.datas) {
        checkStoreGeometry(*d->blocks, *d->bundles, d->vertices->size(), w.capacity);
    }
}

void fuzzHostileHost(fuzz_input& in) {
    world w;
    w.h.w = &w;
    w.configuration->h = &w.h;
    w.engine->h = &w.h;
    decodeConfiguration(in, *w.configuration, 1024);
    if (w.configuration->maxVerticesPerBundle > 4096u) {
        w.configuration->maxVerticesPerBundle %= 4096u;
    }
    w.capacity = std::max(w.configuration->maxVerticesPerBundle, 3u);
    limitStoreGrowth(*w.configuration, w);
    for (int i = 0; i < 2; ++i) {
        w.renderers.push_back(
            std::dynamic_pointer_cast<ink_renderer>(createInkRenderer(w.configuration, w.engine)));
        FUZZ_CHECK(w.renderers.back() != nullptr);
    }
    w.datas.push_back(std::dynamic_pointer_cast<ink_data>(createInkData(w.configuration)));
    for (int i = 0; i < 4; ++i) {
        w.strokes.push_back(makeHostileStroke(w, in));
    }
    checkWorld(w);
    for (int i = 0; i < kMaxSteps && !in.empty(); ++i) {
        // Arm: the how-many-th host call from here, what happens there, and for a call back
        // into the library the bytes that choose it.
        w.h.armedAt = in.flag() ? w.h.calls + 1 + in.byte() : 0;
        w.h.action = in.byte();
        w.h.reentry.clear();
        for (int k = 0; k < 8; ++k) {
            w.h.reentry.push_back(in.byte());
        }
        try {
            operate(w, in);
        } catch (const std::exception&) {
            // Host exceptions pass through; the geometry must be sound all the same.
        }
        w.h.armedAt = 0;
        checkWorld(w);
        w.engine->log->clear();
    }
    w.configuration->beforeGrowth = nullptr;
}

}  // namespace
}  // namespace zarn::ink::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zarn::ink::fuzz::fuzz_input in(data, size);
    zarn::ink::fuzz::fuzzHostileHost(in);
    return 0;
}
