#include <functional>
#include <random>

#include "ink_renderer/ink_data/bundling.h"
#include "ink_renderer/ink_data/ink_data.h"
#include "ink_renderer/renderer/live_bundling.h"
#include "tests/geometry/geometry_fixture.h"
#include "tests/support/bundle_checks.h"
#include "tests/support/paths.h"

namespace zarn::ink::test {
namespace {

using bundle = ink_data::ink_bundle;

// The bundles that bundling the renderer's blocks from scratch gives.
std::vector<bundle> rebundled(ink_renderer& r) {
    auto bundles = std::make_shared<std::vector<bundle>>();
    const auto data = std::dynamic_pointer_cast<ink_data>(r.getInkData());
    bundleBlocks(data->configuration, data->blocks, 0, bundles);
    return *bundles;
}

struct live_bundling : geometry_test {};
struct live_bundling_paths : live_bundling, ::testing::WithParamInterface<path_row> {};

// updateStroke re-bundles only the live stroke's tail; the result must be exactly a bundling of
// the one live block from scratch, whatever the bundle capacity, also when the tail shrinks.
TEST_P(live_bundling_paths, EveryUpdateGivesTheBundlesOfTheLiveBlock) {
    std::mt19937 random(1);
    std::uniform_real_distribution<float> step(-3.0f, 3.0f);
    std::uniform_int_distribution<int> chunk(1, 5);
    configuration->smoothing = GetParam().smoothing;
    for (const std::uint32_t capacity : {0u, 3u, 4u, 7u, 50u, 100u}) {
        configuration->maxVerticesPerBundle = capacity;
        renderer.reset();
        auto stroke = std::make_shared<test_stroke>();
        r().reset(stroke);
        float x = 0, y = 0;
        for (int update = 0; update < 40; ++update) {
            for (int k = chunk(random); k > 0; --k) {
                // Close points now and then: overlap dots come and go in the tail.
                stroke->add(x, y, 0.5f + 0.1f * static_cast<float>(update % 5));
                const float s = update % 3 == 0 ? 0.1f : 1.0f;
                x += s * step(random);
                y += s * step(random);
            }
            r().updateStroke(stroke);
            ASSERT_EQ(bundlesDifference(*r().bundles(), rebundled(r())), "")
                << "capacity " << capacity << " update " << update;
            // Remembered, so that the next update re-bundles only the tail.
            EXPECT_TRUE(r().liveBundler().remembers(r().bundles())) << update;
        }
        // A reset starts the live stroke again from vertex 0.
        r().reset(stroke);
        r().updateStroke(stroke);
        EXPECT_EQ(bundlesDifference(*r().bundles(), rebundled(r())), "");
    }
}

TEST_F(live_bundling, BundlesChangedByOthersAreBuiltAfresh) {
    configuration->maxVerticesPerBundle = 30;
    auto stroke = makeStroke({pt(0, 0), pt(3, 0), pt(6, 0), pt(9, 0)});
    r().reset(stroke);
    r().updateStroke(stroke);
    // A kept stroke lands in the bundles; the next update must drop it again.
    r().addStroke(makeStroke({pt(0, 9), pt(3, 9)}));
    r().reset(stroke);
    stroke->add(12, 0);
    r().updateStroke(stroke);
    EXPECT_EQ(r().blocks()->size(), 1u);
    EXPECT_EQ(bundlesDifference(*r().bundles(), rebundled(r())), "");
    // Another stroke made current: its bundles refer to it, not to the previous one.
    auto other = makeStroke({pt(0, 5), pt(4, 5), pt(8, 5), pt(12, 5), pt(16, 5)});
    r().reset(other);
    r().updateStroke(other);
    EXPECT_EQ(bundlesDifference(*r().bundles(), rebundled(r())), "");
    for (const auto& b : *r().bundles()) {
        EXPECT_EQ(b.blocks[0].stroke.lock(), other);
    }
}

// Whatever happens to the renderer between two updates of a long live stroke, the next update
// gives exactly the bundles of its one live block bundled from scratch.
TEST_F(live_bundling, EveryStateChangeBetweenUpdatesGivesTheBundlesOfTheLiveBlock) {
    // The host's budget signal is armed for the next point by "stop" rows.
    const std::shared_ptr<test_configuration> host = configuration;
    struct row {
        const char* what;
        std::function<void(ink_renderer&, const std::shared_ptr<test_stroke>&)> between;
    };
    auto foreign = std::make_shared<test_configuration>();
    foreign->maxVerticesPerBundle = 11;
    const row rows[] = {
        {"nothing", [](ink_renderer&, const std::shared_ptr<test_stroke>&) {}},
        {"reset", [](ink_renderer& r, const std::shared_ptr<test_stroke>& s) { r.reset(s); }},
        {"rollback", [](ink_renderer& r, const std::shared_ptr<test_stroke>&) { r.rollback(); }},
        {"the same stroke begun again, shorter",
         [](ink_renderer& r, const std::shared_ptr<test_stroke>& s) {
             s->list->points.resize(2);
             r.reset(s);
         }},
        {"stop, then reset",
         [host](ink_renderer& r, const std::shared_ptr<test_stroke>& s) {
             host->smoothingAnswersBeforeStop = 0;
             s->add(1, 1);
             r.updateStroke(s);
             r.reset(s);
         }},
        {"stop, then rollback",
         [host](ink_renderer& r, const std::shared_ptr<test_stroke>& s) {
             host->smoothingAnswersBeforeStop = 0;
             s->add(1, 1);
             r.updateStroke(s);
             r.rollback();
         }},
        {"smaller capacity",
         [host](ink_renderer&, const std::shared_ptr<test_stroke>&) {
             host->maxVerticesPerBundle = 7;
         }},
        {"capacity below 3",
         [host](ink_renderer&, const std::shared_ptr<test_stroke>&) {
             host->maxVerticesPerBundle = 1;
         }},
        {"own snapshot restored",
         [](ink_renderer& r, const std::shared_ptr<test_stroke>&) {
             r.setInkData(r.getInkData());
         }},
        {"foreign ink data of the same stroke, reset",
         [foreign](ink_renderer& r, const std::shared_ptr<test_stroke>& s) {
             auto other = createInkData(foreign);
             other->append(r.getInkData());
             r.setInkData(other);
             r.reset(s);
         }},
        {"kept stroke added, reset",
         [](ink_renderer& r, const std::shared_ptr<test_stroke>& s) {
             r.addStroke(s);
             r.reset(s);
         }},
    };
    for (const row& c : rows) {
        host->maxVerticesPerBundle = 20;
        renderer.reset();
        auto stroke = std::make_shared<test_stroke>();
        r().reset(stroke);
        for (int k = 0; k < 12; ++k) {
            stroke->add(static_cast<float>(k) * 3.0f, static_cast<float>(k % 3));
            r().updateStroke(stroke);
        }
        ASSERT_GT(r().bundles()->size(), 3u) << c.what;
        c.between(r(), stroke);
        for (int k = 12; k < 16; ++k) {
            stroke->add(static_cast<float>(k) * 3.0f, static_cast<float>(k % 3));
            r().updateStroke(stroke);
            ASSERT_EQ(r().blocks()->size(), 1u) << c.what;
            EXPECT_EQ(bundlesDifference(*r().bundles(), rebundled(r())), "")
                << c.what << ", point " << k;
        }
    }
}

// A host whose capacity answer changes from one ask to the next (against its promise) must still
// get a live block that lies whole in its bundles: the capacity is asked once per update.
TEST_P(live_bundling_paths, BundleCapacityIsAskedOncePerLiveUpdate) {
    configuration->bundleCapacityAnswers = {40, 7};
    configuration->smoothing = GetParam().smoothing;
    auto stroke = std::make_shared<test_stroke>();
    r().reset(stroke);
    for (int k = 0; k < 30; ++k) {
        stroke->add(static_cast<float>(k) * 2.0f, static_cast<float>(k % 3));
        const int asked = configuration->maxVerticesPerBundleCalls;
        r().updateStroke(stroke);
        EXPECT_LE(configuration->maxVerticesPerBundleCalls - asked, 1) << k;
        // The bundles cover the live block's every vertex, in order, without a gap.
        std::uint64_t covered = 0;
        for (const bundle& b : *r().bundles()) {
            ASSERT_EQ(b.blocks.size(), 1u);
            ASSERT_LE(b.blocks[0].start, covered) << "gap before vertex " << covered;
            covered = std::uint64_t{b.blocks[0].start} + b.blocks[0].count;
        }
        EXPECT_EQ(covered, r().tessellation().vertexEnd()) << "point " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(paths, live_bundling_paths, ::testing::ValuesIn(bothPaths), pathName);

// The live bundler trusts what it made only while the bundles, the live block, its stroke and
// the capacity are exactly as it left them; taking over the previous bundles gives the same
// bundles as a bundling from scratch.
TEST(live_bundler, TrustsOnlyTheBundlingItMade) {
    auto config = std::make_shared<test_configuration>();
    config->maxVerticesPerBundle = 24;
    auto stroke = std::make_shared<test_stroke>();
    auto blocks = std::make_shared<std::vector<ink_data::ink_block>>(
        1, ink_data::ink_block{stroke, 0, 0, 100});
    auto bundles = std::make_shared<std::vector<bundle>>();
    live_bundler bundler;
    std::vector<bundle> previous;
    {
        live_capacity capacity(*config);
        EXPECT_FALSE(bundler.reusable(bundles, *blocks, stroke, capacity));
        bundler.bundle(*blocks, bundles, previous, capacity);
    }
    auto scratch = std::make_shared<std::vector<bundle>>();
    bundleBlocks(config, blocks, 0, scratch);
    EXPECT_EQ(bundlesDifference(*bundles, *scratch), "");
    EXPECT_TRUE(bundler.remembers(bundles));
    {
        live_capacity capacity(*config);
        EXPECT_TRUE(bundler.reusable(bundles, *blocks, stroke, capacity));
        EXPECT_FALSE(bundler.reusable(bundles, *blocks, std::make_shared<test_stroke>(), capacity));
        auto copy = std::make_shared<std::vector<bundle>>(*bundles);
        EXPECT_FALSE(bundler.remembers(copy));
        EXPECT_FALSE(bundler.reusable(copy, *blocks, stroke, capacity));
        auto longer = *blocks;
        longer[0].count = 101;
        EXPECT_FALSE(bundler.reusable(bundles, longer, stroke, capacity));
    }
    {
        config->maxVerticesPerBundle = 25;
        live_capacity capacity(*config);
        EXPECT_FALSE(bundler.reusable(bundles, *blocks, stroke, capacity));
        config->maxVerticesPerBundle = 24;
    }

    // The live block grows: the full bundles are taken over from the previous bundling.
    (*blocks)[0].count = 160;
    previous.swap(*bundles);
    {
        live_capacity capacity(*config);
        bundler.bundle(*blocks, bundles, previous, capacity);
    }
    scratch->clear();
    bundleBlocks(config, blocks, 0, scratch);
    EXPECT_EQ(bundlesDifference(*bundles, *scratch), "");

    bundler.forget();
    EXPECT_FALSE(bundler.remembers(bundles));
    live_capacity capacity(*config);
    EXPECT_FALSE(bundler.reusable(bundles, *blocks, stroke, capacity));
}

}  // namespace
}  // namespace zarn::ink::test
