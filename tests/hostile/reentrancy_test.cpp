/*
 * Runs one library operation with an action armed at a hook point inside it, and checks what the
 * action may do to the objects involved. A scene builds renderers, ink data and an engine around
 * one shared hooks object. The function run lays out geometry, arms the action and starts the
 * outer operation. For the refusal cases the same outer operation runs in two scenes, once with an
 * action that does nothing and once with the forbidden call, and the two end states must be equal.
 * The last tests cover calls into other objects, the lifetime of the running renderer, and an
 * operation that ends by throwing.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ink_renderer/ink_data/ink_data.h"
#include "tests/hostile/hostile_host.h"

// Calls back into the library from inside its own operations: into the object that is running,
// or into one sharing its vectors, is refused with std::logic_error and changes nothing; into
// other objects is allowed.

namespace zarn::ink::test {
namespace {

// The members build on each other through their initializers, so their order matters: the
// configuration and the engine take `h`, and make() reads both the configuration and the engine. A
// renderer declared above either of them would be built from a pointer not yet initialized.
struct scene {
    std::shared_ptr<hooks> h = std::make_shared<hooks>();
    std::shared_ptr<hooked_configuration> configuration = [this] {
        auto c = std::make_shared<hooked_configuration>(h);
        c->initialVertexCount = 0;  // every store grows, so that growth is asked
        c->maxVerticesPerBundle = 24;
        return c;
    }();
    std::shared_ptr<hooked_engine> engine = [this] {
        auto e = std::make_shared<hooked_engine>();
        e->h = h;
        return e;
    }();
    std::shared_ptr<ink_renderer> renderer = make();
    std::shared_ptr<hooked_stroke> stroke = std::make_shared<hooked_stroke>(h, 4);
    std::shared_ptr<ink_data> data =
        std::dynamic_pointer_cast<ink_data>(createInkData(configuration));
    // A second renderer on `data`'s vectors.
    std::shared_ptr<ink_renderer> sharer = make();

    std::shared_ptr<ink_renderer> make() {
        return std::dynamic_pointer_cast<ink_renderer>(createInkRenderer(configuration, engine));
    }
    // With `ids` set this is the ids pass, otherwise the ordinary drawing. The engine is the
    // scene's own for whichever renderer is passed, so drawing another renderer also goes to the
    // engine whose log take() reads.
    void draw(ink_renderer& r, bool ids) {
        r.drawInk(engine, {0.01f, 0.01f}, {0.0f, 0.0f, 8.0f, 8.0f, 0.0f, 1.0f}, 0, 0, false, ids);
    }
    std::shared_ptr<hooked_stroke> newStroke(float y) {
        return std::make_shared<hooked_stroke>(h, 3, y);
    }

    // The state in which a refused call could leave a trace: the geometry of all three objects,
    // the running renderer's progress and stroke, and the log of engine calls. It holds values and
    // no pointers into the scene, so that snapshots of two separate scenes can be compared.
    struct snapshot {
        geometry_state renderer, data, sharer;
        std::uint32_t pointIndex, end, commit, bundled;
        bool stopped;
        // A category instead of the pointer, because the strokes of two scenes are different
        // objects even when both runs went the same way.
        int current;  // 0 none, 1 the scene's stroke, 2 another
        std::vector<std::string> engineCalls;
        bool operator==(const snapshot&) const = default;
    };
    // The values fill the snapshot by position, so they must stay in the order in which its
    // members are declared.
    snapshot take() const {
        return {geometry_state::of(*renderer),
                geometry_state::of(*data),
                geometry_state::of(*sharer),
                renderer->tessellation().pointIndex(),
                renderer->tessellation().vertexEnd(),
                renderer->tessellation().vertexCommit(),
                renderer->bundledBlocks(),
                renderer->tessellation().stopped(),
                !renderer->stroke()            ? 0
                : renderer->stroke() == stroke ? 1
                                               : 2,
                engine->log->lines()};
    }
};

// Compares member by member instead of with one ==, so that a failure names the part that differs.
void expectSame(const scene::snapshot& a, const scene::snapshot& b) {
    EXPECT_EQ(a.renderer, b.renderer);
    EXPECT_EQ(a.data, b.data);
    EXPECT_EQ(a.sharer, b.sharer);
    EXPECT_EQ(a.pointIndex, b.pointIndex);
    EXPECT_EQ(a.end, b.end);
    EXPECT_EQ(a.commit, b.commit);
    EXPECT_EQ(a.bundled, b.bundled);
    EXPECT_EQ(a.stopped, b.stopped);
    EXPECT_EQ(a.current, b.current);
    EXPECT_EQ(a.engineCalls, b.engineCalls);
}

enum class outer_operation { addStroke, updateStroke, drawInk, idsPass, append };

// Lays out what the operation works on, arms the hook, and runs the operation.
void run(scene& s, outer_operation op, hook_point point, std::function<void()> action) {
    s.renderer->addStroke(s.newStroke(30.0f));  // kept geometry a live update must not lose
    switch (op) {
        case outer_operation::addStroke:
            s.h->arm(point, std::move(action));
            s.renderer->addStroke(s.stroke);
            break;
        case outer_operation::updateStroke:
            s.renderer->reset(s.stroke);
            // Armed after reset, so that the action can fire from nothing but the update itself.
            s.h->arm(point, std::move(action));
            s.renderer->updateStroke(s.stroke);
            break;
        case outer_operation::drawInk:
        case outer_operation::idsPass:
            s.renderer->addStroke(s.stroke);
            // The stroke is added before arming. The action therefore runs while the renderer
            // draws, not while it takes the stroke in.
            s.h->arm(point, std::move(action));
            s.draw(*s.renderer, op == outer_operation::idsPass);
            break;
        case outer_operation::append:
            // The first append gives `data` geometry of its own, and setInkData then puts `sharer`
            // on the same vectors. The armed append doubles `data` onto itself, so an action can
            // reach the running object directly or through the sharing renderer.
            s.data->append(s.renderer->getInkData());
            s.sharer->setInkData(s.data);
            s.h->arm(point, std::move(action));
            s.data->append(s.data);
            break;
    }
    // The hook goes back to `count` once its action has fired. Without this check a case whose
    // hook point is not reached would compare two undisturbed runs and prove nothing about the
    // guard.
    ASSERT_EQ(s.h->armedAt, hook_point::count) << "the hook point was never reached";
}

// One forbidden call: `inner` is made from `point` while `outer` runs. It takes the scene as a
// parameter because the table is built before any scene exists.
struct reentry_case {
    const char* name;
    outer_operation outer;
    hook_point point;
    std::function<void(scene&)> inner;
};

class Reentrancy : public ::testing::TestWithParam<reentry_case> {};

TEST_P(Reentrancy, IsRefusedWithLogicErrorAndChangesNothing) {
    const reentry_case& c = GetParam();
    scene quiet;
    // The empty action is armed at the same point, so the two runs differ in nothing but the inner
    // call.
    run(quiet, c.outer, c.point, [] {});
    const scene::snapshot expected = quiet.take();

    scene s;
    bool refused = false;
    run(s, c.outer, c.point, [&] {
        // The refusal is caught inside the action, so the outer operation goes on to its normal
        // end. If the exception left the action, the end state would show an aborted call instead
        // of an undisturbed one.
        try {
            c.inner(s);
        } catch (const std::logic_error&) {
            refused = true;
        }
    });
    EXPECT_TRUE(refused);
    // Must come before the inner call is repeated below, since that call now succeeds and may
    // change the scene.
    expectSame(s.take(), expected);
    // The guard is gone once the operation returned: the same call now works.
    EXPECT_NO_THROW(c.inner(s));
}

const reentry_case kReentryCases[] = {
    {"AddStrokeFromAPointReadOfAddStroke", outer_operation::addStroke, hook_point::pointRead,
     [](scene& s) { s.renderer->addStroke(s.newStroke(60.0f)); }},
    {"ResetToNoStrokeFromGetWidthOfAddStroke", outer_operation::addStroke, hook_point::width,
     [](scene& s) { s.renderer->reset(nullptr); }},
    {"SetInkDataFromAConfigurationGetterOfAddStroke", outer_operation::addStroke,
     hook_point::smoothing,
     [](scene& s) { s.renderer->setInkData(createInkData(s.configuration)); }},
    {"DrawInkFromAPointReadOfUpdateStroke", outer_operation::updateStroke, hook_point::pointRead,
     [](scene& s) { s.draw(*s.renderer, false); }},
    {"UpdateStrokeFromGetWidthOfUpdateStroke", outer_operation::updateStroke, hook_point::width,
     [](scene& s) { s.renderer->updateStroke(s.stroke); }},
    {"RollbackFromAConfigurationGetterOfUpdateStroke", outer_operation::updateStroke,
     hook_point::smoothing, [](scene& s) { s.renderer->rollback(); }},
    {"AddStrokeFromAnEngineCallOfDrawInk", outer_operation::drawInk, hook_point::engineDraw,
     [](scene& s) { s.renderer->addStroke(s.newStroke(60.0f)); }},
    {"ResetFromAnEngineCallOfDrawInk", outer_operation::drawInk, hook_point::engineDraw,
     [](scene& s) { s.renderer->reset(s.newStroke(60.0f)); }},
    {"SetInkDataFromAnEngineCallOfDrawInk", outer_operation::drawInk, hook_point::engineDraw,
     [](scene& s) { s.renderer->setInkData(createInkData(s.configuration)); }},
    {"IdsPassFromAnEngineCallOfAnIdsPass", outer_operation::idsPass, hook_point::engineDraw,
     [](scene& s) { s.draw(*s.renderer, true); }},
    {"GetIdsMapFromAnEngineCallOfAnIdsPass", outer_operation::idsPass, hook_point::engineDraw,
     [](scene& s) { s.renderer->getIdsMap(8, 8, 0); }},
    {"SnapshotFromGetWidthOfAddStroke", outer_operation::addStroke, hook_point::width,
     [](scene& s) { s.renderer->getInkData(); }},
    // Through another object that shares the running one's vectors.
    {"AppendToASnapshotFromAPointReadOfAddStroke", outer_operation::addStroke,
     hook_point::pointRead,
     [](scene& s) {
         auto view = s.renderer->getInkData();
         view->append(view);
     }},
    {"AppendOntoItselfFromItsOwnGrowth", outer_operation::append, hook_point::growth,
     [](scene& s) { s.data->append(s.data); }},
    {"AddStrokeOnASharingRendererFromTheCapacityOfAppend", outer_operation::append,
     hook_point::capacity, [](scene& s) { s.sharer->addStroke(s.newStroke(60.0f)); }},
    {"DrawingASharingRendererFromTheGrowthOfAppend", outer_operation::append, hook_point::growth,
     [](scene& s) { s.draw(*s.sharer, false); }},
};

// The name of each case becomes part of its test name, so names in the table must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Calls, Reentrancy, ::testing::ValuesIn(kReentryCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Reentrancy, CallsIntoOtherObjectsAreAllowed) {
    scene quiet;
    run(quiet, outer_operation::addStroke, hook_point::pointRead, [] {});
    const scene::snapshot expected = quiet.take();

    scene s;
    auto other = s.make();
    auto independent = createInkData(s.configuration);
    rectangle bounds{};
    std::uint32_t viewBundles = 0;
    // Taken before the run, because a snapshot requested from inside addStroke is itself refused.
    // It shares the renderer's vectors, so the count read through it is that of the running
    // object.
    auto view = s.renderer->getInkData();
    run(s, outer_operation::addStroke, hook_point::pointRead, [&] {
        other->addStroke(s.newStroke(90.0f));
        independent->append(other->getInkData());
        s.draw(*other, true);
        // Queries change nothing and stay allowed on the running object.
        bounds = s.renderer->getBounds();
        viewBundles = view->getBundleCount();
    });
    // Compares the renderer alone. Drawing `other` uses the scene's engine, so a full snapshot
    // would also compare engine calls that the quiet run did not make.
    EXPECT_EQ(s.take().renderer, expected.renderer);
    EXPECT_EQ(other->blocks()->size(), 1u);
    EXPECT_EQ(std::dynamic_pointer_cast<ink_data>(independent)->blocks->size(), 1u);
    EXPECT_GE(viewBundles, 1u);     // the kept stroke laid out before
    EXPECT_EQ(bounds.right, 0.0f);  // no point of the running call processed yet
}

TEST(Reentrancy, RendererReleasedFromItsOwnCallbackLivesUntilTheCallReturns) {
    scene s;
    // A raw pointer, so that the test itself keeps no ownership. Once the action has dropped the
    // scene's pointer, the running call has to keep the renderer alive; the expired weak pointer
    // afterwards shows that it let go again.
    ink_renderer* running = s.renderer.get();
    std::weak_ptr<ink_renderer> watch = s.renderer;
    s.h->arm(hook_point::width, [&] { s.renderer.reset(); });
    running->addStroke(s.stroke);
    EXPECT_TRUE(watch.expired());
}

TEST(Reentrancy, RendererThatNoSharedPointerOwnsWorksAndRefusesReentry) {
    scene s;
    // Lives on the stack, so the call finds no shared owner to hold on to and must still work and
    // still refuse the inner call.
    ink_renderer local(s.configuration);
    bool refused = false;
    s.h->arm(hook_point::width, [&] {
        try {
            local.addStroke(s.newStroke(5.0f));
        } catch (const std::logic_error&) {
            refused = true;
        }
    });
    local.addStroke(s.stroke);
    EXPECT_TRUE(refused);
    // One block, that of the outer stroke: the refused inner stroke left none behind.
    ASSERT_EQ(local.blocks()->size(), 1u);
    EXPECT_GT(local.blocks()->front().count, 0u);
}

TEST(Reentrancy, GuardEndsWithAnOperationThatThrows) {
    scene s;
    s.h->arm(hook_point::pointRead, [] { throw std::runtime_error("host failure"); });
    EXPECT_THROW(s.renderer->addStroke(s.stroke), std::runtime_error);
    // The armed action fired once and is spent, so this call meets no host error. It would still
    // throw std::logic_error if the guard had outlived the failed call.
    EXPECT_NO_THROW(s.renderer->addStroke(s.newStroke(5.0f)));
    s.h->arm(hook_point::capacity, [] { throw std::runtime_error("host failure"); });
    EXPECT_THROW(s.data->append(s.renderer->getInkData()), std::runtime_error);
    EXPECT_NO_THROW(s.data->append(s.renderer->getInkData()));
}

}  // namespace
}  // namespace zarn::ink::test
