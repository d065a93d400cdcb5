#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "ink_renderer/ink_data/ink_data.h"
#include "tests/hostile/hostile_host.h"

// A host operation that throws while intake or append bundles (the bundle capacity) or asks
// for the point count: the call is all or nothing about blocks and bundles, and the budget
// signal stops intake instead of reaching the host.

namespace zarn::ink::test {
namespace {

using budget = ink_renderer::max_vertex_reached_exception;
constexpr std::uint32_t kCapacity = 10;  // small, so that every stroke is split

enum class operation { addStroke, updateStroke, append };

struct fixture {
    std::shared_ptr<hooks> h = std::make_shared<hooks>();
    std::shared_ptr<hooked_configuration> configuration = [this] {
        auto c = std::make_shared<hooked_configuration>(h);
        c->maxVerticesPerBundle = kCapacity;
        return c;
    }();
    std::shared_ptr<recording_engine> engine = std::make_shared<recording_engine>();
    std::shared_ptr<ink_renderer> renderer =
        std::dynamic_pointer_cast<ink_renderer>(createInkRenderer(configuration, engine));
    std::shared_ptr<ink_data> data =
        std::dynamic_pointer_cast<ink_data>(createInkData(configuration));
    std::shared_ptr<iink_data> source = createInkData(configuration);
    std::shared_ptr<hooked_stroke> live = stroke(2, 40.0f);

    std::shared_ptr<hooked_stroke> stroke(std::uint32_t points, float y) {
        return std::make_shared<hooked_stroke>(h, points, y);
    }

    // Kept geometry in front of the call, and for a live update a first update whose bundles
    // the next one may take over.
    void prepare(operation op) {
        renderer->addStroke(stroke(3, 0.0f));
        renderer->addStroke(stroke(2, 20.0f));
        if (op == operation::updateStroke) {
            renderer->reset(live);
            renderer->updateStroke(live);
            auto& points = std::static_pointer_cast<hooked_point_list>(live->list)->points;
            points.push_back({9.0f, 41.0f, 1.0f, 0, 0});
            points.push_back({12.0f, 40.0f, 1.0f, 0, 0});
        }
        if (op == operation::append) {
            data->append(renderer->getInkData());
            auto other =
                std::dynamic_pointer_cast<ink_renderer>(createInkRenderer(configuration, engine));
            other->addStroke(stroke(4, 60.0f));
            other->addStroke(stroke(1, 80.0f));
            source->append(other->getInkData());
        }
    }
    void call(operation op) {
        switch (op) {
            case operation::addStroke:
                renderer->addStroke(stroke(4, 100.0f));
                break;
            case operation::updateStroke:
                renderer->updateStroke(live);
                break;
            case operation::append:
                data->append(source);
                break;
        }
    }
    geometry_state target(operation op) const {
        return op == operation::append ? geometry_state::of(*data) : geometry_state::of(*renderer);
    }
    // Whether every block of the target lies in its bundles exactly as bundling from the
    // first block places it.
    bool tiled(operation op) const {
        if (op == operation::append) {
            return geometry_state::of(*data).bundles ==
                   geometry_state::freshBundles(*data->vertices, data->blocks, kCapacity);
        }
        return geometry_state::of(*renderer).bundles ==
               geometry_state::freshBundles(*renderer->store().vertices(), renderer->blocks(),
                                            kCapacity);
    }
};

struct failure_case {
    const char* name;
    operation op;
    bool budgetSignal;  // else a host error
};

class CapacityFailure : public ::testing::TestWithParam<failure_case> {};

TEST_P(CapacityFailure, AtEveryCallLeavesNoBlockOutsideTheBundles) {
    const failure_case& c = GetParam();
    int asks = 0;
    {
        fixture quiet;
        quiet.prepare(c.op);
        const int before = quiet.h->calls[static_cast<int>(hook_point::capacity)];
        quiet.call(c.op);
        asks = quiet.h->calls[static_cast<int>(hook_point::capacity)] - before;
    }
    ASSERT_GT(asks, 0);
    for (int k = 0; k < asks; ++k) {
        SCOPED_TRACE("failure at capacity ask " + std::to_string(k + 1) + " of " +
                     std::to_string(asks));
        fixture f;
        f.prepare(c.op);
        const geometry_state before = f.target(c.op);
        f.h->arm(
            hook_point::capacity,
            [&] {
                if (c.budgetSignal) {
                    throw budget();
                }
                throw std::runtime_error("host failure");
            },
            k);
        const bool intake = c.op != operation::append;
        if (c.budgetSignal && intake) {
            EXPECT_NO_THROW(f.call(c.op));
            EXPECT_TRUE(f.renderer->tessellation().stopped());
        } else if (c.budgetSignal) {
            EXPECT_THROW(f.call(c.op), budget);  // append is not intake: it passes through
        } else {
            EXPECT_THROW(f.call(c.op), std::runtime_error);
        }
        const geometry_state after = f.target(c.op);
        if (c.op == operation::updateStroke) {
            // A live update empties the blocks and bundles before it tessellates.
            EXPECT_TRUE(after.blocks.empty());
            EXPECT_TRUE(after.bundles.empty());
        } else {
            EXPECT_EQ(after.blocks, before.blocks);
            EXPECT_EQ(after.bundles, before.bundles);
        }

        // What comes next is bundled and drawn as if the failure had not happened.
        if (c.op == operation::append) {
            f.data->append(f.source);
        } else {
            f.renderer->rollback();
            f.renderer->addStroke(f.stroke(3, 120.0f));
            EXPECT_FALSE(f.renderer->blocks()->empty());
        }
        EXPECT_TRUE(f.tiled(c.op));
    }
}

const failure_case kFailureCases[] = {
    {"AddStrokeWithAHostError", operation::addStroke, false},
    {"AddStrokeWithTheBudgetSignal", operation::addStroke, true},
    {"UpdateStrokeWithAHostError", operation::updateStroke, false},
    {"UpdateStrokeWithTheBudgetSignal", operation::updateStroke, true},
    {"AppendWithAHostError", operation::append, false},
    {"AppendWithTheBudgetSignal", operation::append, true},
};

INSTANTIATE_TEST_SUITE_P(Bundling, CapacityFailure, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The first getPoints or size of a call comes before anything changes; the budget signal there
// stops intake like anywhere else, and the host sees a normal return.
TEST(BudgetSignal, FromTheFirstPointCountOfAnIntakeCallStops) {
    for (const hook_point point : {hook_point::pointList, hook_point::pointCount}) {
        for (const bool live : {false, true}) {
            SCOPED_TRACE(std::string(point == hook_point::pointList ? "getPoints" : "size") +
                         (live ? ", updateStroke" : ", addStroke"));
            fixture f;
            f.renderer->addStroke(f.stroke(3, 0.0f));
            if (live) {
                f.renderer->reset(f.live);
            }
            const geometry_state before = geometry_state::of(*f.renderer);
            f.h->arm(point, [] { throw budget(); });
            if (live) {
                EXPECT_NO_THROW(f.renderer->updateStroke(f.live));
            } else {
                EXPECT_NO_THROW(f.renderer->addStroke(f.stroke(2, 50.0f)));
            }
            EXPECT_EQ(f.h->armedAt, hook_point::count);
            EXPECT_TRUE(f.renderer->tessellation().stopped());
            EXPECT_EQ(geometry_state::of(*f.renderer), before);
        }
    }
}

}  // namespace
}  // namespace zarn::ink::test
