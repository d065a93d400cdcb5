/*
 * Compares what the inkr program writes and prints about an ink file with what the library gives
 * for the same file inside the test. addAll reads the file, adds its strokes to a renderer and
 * returns the resulting data, which is the expectation for the JSON of tessellate and the counts
 * of stats. Both sides must use the same smoothing, so a test that passes --simple calls addAll
 * with false. Coordinates are compared by their bits, not within a tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "host/formats/format_registry.h"
#include "host/ink_configuration.h"
#include "host/ink_document.h"
#include "ink_renderer/ink_data/ink_data.h"
#include "tests/inkr/run_inkr.h"
#include "tests/support/paths.h"
#include "tests/support/recording_engine.h"

namespace zarn::ink::inkr::test {
namespace {

// Floats parsed as float, so that a value printed for exact reading back is compared bit for bit.
using float_json = nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t,
                                        std::uint64_t, float>;

// Comparing the bytes tells -0.0 from 0.0, which == holds to be equal, and accepts a NaN with the
// same bits.
bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// What the library makes of the sample in this process, every stroke added with addStroke.
struct expected_geometry {
    std::shared_ptr<ink_data> data;
    rectangle bounds;
    std::uint32_t used = 0;
    std::size_t points = 0;
    host::ink_document document;
};

expected_geometry addAll(const std::string& file, bool smoothing) {
    expected_geometry expected;
    expected.document = host::readInkFile(file);
    auto configuration = std::make_shared<host::ink_configuration>();
    configuration->setSmoothing(smoothing);
    auto renderer =
        createInkRenderer(configuration, std::make_shared<ink::test::recording_engine>());
    for (const auto& stroke : expected.document.strokes) {
        renderer->addStroke(stroke);
        expected.points += stroke->points()->points().size();
    }
    expected.data = std::dynamic_pointer_cast<ink_data>(renderer->getInkData());
    expected.bounds = renderer->getBounds();
    // The vertex store can be larger than what is in it, so the used length comes from the end of
    // the last block: start 100 and count 40 give 140. This needs at least one block, hence a file
    // with a stroke.
    const auto& last = expected.data->blocks->back();
    expected.used = last.start + last.count;
    return expected;
}

using tessellate = inkr_test;
struct tessellate_paths : inkr_test, ::testing::WithParamInterface<ink::test::path_row> {};

TEST_P(tessellate_paths, writesTheLibrarysGeometryReadingBackBitForBit) {
    const std::string sample = (examplesFolder() / "hello.json").string();
    const bool smoothing = GetParam().smoothing;
    const expected_geometry expected = addAll(sample, smoothing);
    std::vector<std::string> arguments = {"tessellate", sample, "-o", "geometry.json"};
    // Smoothing is inkr's default, so the smoothed row needs no option.
    if (!smoothing) {
        arguments.push_back("--simple");
    }
    run_result result = run(arguments);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(result.out.empty());
    // A number parsed as double and then narrowed is rounded twice and can land on a neighbouring
    // float; parsing straight to float avoids that.
    auto file = float_json::parse(readText(dir / "geometry.json"));
    EXPECT_EQ(file["configuration"]["useSmoothing"], smoothing);
    EXPECT_EQ(file["configuration"]["getDotSegmentCount"], 16);
    EXPECT_EQ(file["live"], false);
    const auto& geometry = file["geometry"];

    const auto& vertices = geometry["vertices"];
    // The file holds the used vertices without the store's spare room, and a differing count stops
    // the test before the loop indexes past the end.
    ASSERT_EQ(vertices.size(), expected.used);
    for (std::uint32_t i = 0; i < expected.used; ++i) {
        const auto& v = (*expected.data->vertices)[i];
        // A vertex is written as an array in this order; the assertion below stops at the first
        // wrong field instead of reporting a long run of them.
        const float fields[4] = {v.x, v.y, v.pressure, v.edge};
        for (int f = 0; f < 4; ++f) {
            ASSERT_TRUE(sameBits(vertices[i][f].get<float>(), fields[f]))
                << "vertex " << i << " field " << f;
        }
    }
    const auto& blocks = geometry["blocks"];
    ASSERT_EQ(blocks.size(), expected.data->blocks->size());
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto& block = (*expected.data->blocks)[i];
        EXPECT_EQ(blocks[i]["start"], block.start);
        EXPECT_EQ(blocks[i]["count"], block.count);
        // Blocks follow the order in which addAll added the strokes, so block i carries the id of
        // stroke i.
        EXPECT_EQ(blocks[i]["id"], expected.document.strokes[i]->getId());
    }
    const auto& bundles = geometry["bundles"];
    ASSERT_EQ(bundles.size(), expected.data->bundles->size());
    for (std::size_t i = 0; i < bundles.size(); ++i) {
        const auto& bundle = (*expected.data->bundles)[i];
        EXPECT_EQ(bundles[i]["start"], bundle.start);
        EXPECT_EQ(bundles[i]["count"], bundle.count);
        // The pieces are matched by position, so their order in the file counts as well as their
        // values.
        ASSERT_EQ(bundles[i]["pieces"].size(), bundle.blocks.size());
        for (std::size_t j = 0; j < bundle.blocks.size(); ++j) {
            EXPECT_EQ(bundles[i]["pieces"][j]["start"], bundle.blocks[j].start);
            EXPECT_EQ(bundles[i]["pieces"][j]["bundleOffset"], bundle.blocks[j].bundleOffset);
            EXPECT_EQ(bundles[i]["pieces"][j]["count"], bundle.blocks[j].count);
        }
    }
    EXPECT_TRUE(sameBits(geometry["bounds"]["left"].get<float>(), expected.bounds.left));
    EXPECT_TRUE(sameBits(geometry["bounds"]["top"].get<float>(), expected.bounds.top));
    EXPECT_TRUE(sameBits(geometry["bounds"]["right"].get<float>(), expected.bounds.right));
    EXPECT_TRUE(sameBits(geometry["bounds"]["bottom"].get<float>(), expected.bounds.bottom));
    // This is the whole store, spare room included, as opposed to the vertex count above.
    EXPECT_EQ(geometry["storeSize"], expected.data->vertices->size());
    EXPECT_EQ(filesIn(dir), 1u);
}

INSTANTIATE_TEST_SUITE_P(paths, tessellate_paths, ::testing::ValuesIn(ink::test::bothPaths),
                         ink::test::pathName);

TEST_F(tessellate, liveWritesOneGeometryPerStrokeFedPointByPoint) {
    const std::string sample = (examplesFolder() / "shapes.inkml").string();
    run_result result = run({"tessellate", sample, "-o", "live.json", "--live", "--simple"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    auto file = float_json::parse(readText(dir / "live.json"));
    EXPECT_EQ(file["live"], true);
    const expected_geometry added = addAll(sample, false);
    const auto& geometries = file["geometries"];
    ASSERT_EQ(geometries.size(), added.document.strokes.size());
    for (std::size_t i = 0; i < geometries.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& blocks = geometries[i]["blocks"];
        ASSERT_EQ(blocks.size(), 1u);  // a live renderer holds one block from vertex 0
        EXPECT_EQ(blocks[0]["start"], 0);
        EXPECT_EQ(blocks[0]["id"], i);
        // With straight segments, feeding point by point ends where addStroke does.
        const auto& block = (*added.data->blocks)[i];
        ASSERT_EQ(blocks[0]["count"], block.count);
        const auto& vertices = geometries[i]["vertices"];
        for (std::uint32_t k = 0; k < block.count; ++k) {
            // addAll put the strokes in one store, so vertex k of a live geometry is found k after
            // the block's start there: with start 36, vertex 5 is compared with vertex 41.
            // Position alone is compared, not pressure or edge.
            const auto& v = (*added.data->vertices)[block.start + k];
            ASSERT_TRUE(sameBits(vertices[k][0].get<float>(), v.x)) << k;
            ASSERT_TRUE(sameBits(vertices[k][1].get<float>(), v.y)) << k;
        }
    }
}

// Points at negative zero give vertices at negative zero, whose sign must survive the text.
TEST_F(tessellate, negativeZeroReadsBackWithItsSign) {
    writeText(dir / "zero.json",
              R"({"strokes": [{"width": 0, "points": [[-0.0, -0.0, 0], [-0.0, -0.0, 0]]}]})");
    // This process needs the full path, while inkr finds the bare name because it runs in the
    // test's folder.
    const expected_geometry expected = addAll((dir / "zero.json").string(), false);
    run_result result = run({"tessellate", "zero.json", "-o", "zero_geometry.json", "--simple"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    auto file = float_json::parse(readText(dir / "zero_geometry.json"));
    const auto& vertices = file["geometry"]["vertices"];
    ASSERT_EQ(vertices.size(), expected.used);
    bool negativeZero = false;
    for (std::uint32_t i = 0; i < expected.used; ++i) {
        const auto& v = (*expected.data->vertices)[i];
        // -0.0f == 0.0f is true, so the sign bit has to be asked for separately.
        negativeZero = negativeZero || (v.x == 0.0f && std::signbit(v.x));
        ASSERT_TRUE(sameBits(vertices[i][0].get<float>(), v.x)) << i;
        ASSERT_TRUE(sameBits(vertices[i][1].get<float>(), v.y)) << i;
    }
    EXPECT_TRUE(negativeZero);  // else the sample no longer shows the fault
}

using stats_and_replay = inkr_test;

TEST_F(stats_and_replay, statsReportsTheLibrarysCounts) {
    const std::string sample = (examplesFolder() / "hello.json").string();
    const expected_geometry expected = addAll(sample, true);
    run_result result = run({"stats", sample});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The line breaks are part of the searched text, so that "blocks: 12" does not match "blocks:
    // 120". The time differs from run to run, so its label is enough.
    const std::string lines[] = {
        "strokes: " + std::to_string(expected.document.strokes.size()) + "\n",
        "points: " + std::to_string(expected.points) + "\n",
        "vertices: " + std::to_string(expected.used) + " (store of " +
            std::to_string(expected.data->vertices->size()) + ")\n",
        "blocks: " + std::to_string(expected.data->blocks->size()) + "\n",
        "bundles: " + std::to_string(expected.data->bundles->size()) + "\n",
        "tessellation time: ",
    };
    for (const std::string& line : lines) {
        EXPECT_NE(result.out.find(line), std::string::npos) << line << "in\n" << result.out;
    }
    // Pins the sample's size, which the replay test below repeats as its 597 updates.
    EXPECT_EQ(expected.points, 597u);
}

// The bounds as the picture has them: y points down, so the top is the smallest y.
TEST_F(stats_and_replay, statsBoundsHaveTheTopAtTheSmallestY) {
    // The expected bounds reach 2, the full width, beyond the points: x 5 gives 3 and 7, y 10
    // gives 8 and y 30 gives 32. Were the top taken from the largest y, top and bottom would be
    // swapped.
    writeText(dir / "tall.json", R"({"strokes": [{"width": 2, "points": [[5, 10], [5, 30]]}]})");
    run_result result = run({"stats", "tall.json", "--simple"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("bounds: left 3, top 8, right 7, bottom 32\n"), std::string::npos)
        << result.out;
}

TEST_F(stats_and_replay, replayOfTheSimplePathMatchesAddStroke) {
    const std::string sample = (examplesFolder() / "hello.json").string();
    run_result simple = run({"replay", sample, "--simple"});
    ASSERT_EQ(simple.exitCode, 0) << simple.err;
    // One update per point, so the count equals the number of points in the sample.
    EXPECT_NE(simple.out.find("updates: 597\n"), std::string::npos) << simple.out;
    EXPECT_NE(simple.out.find("update latency: median "), std::string::npos) << simple.out;
    EXPECT_NE(simple.out.find("differ from addStroke's: 0 of 12\n"), std::string::npos)
        << simple.out;
    // With smoothing, feeding point by point may end elsewhere than addStroke, so the number that
    // differ is left open and the total of 12 is checked.
    run_result smoothed = run({"replay", sample});
    EXPECT_EQ(smoothed.exitCode, 0) << smoothed.err;
    EXPECT_NE(smoothed.out.find(" of 12\n"), std::string::npos) << smoothed.out;
}

}  // namespace
}  // namespace zarn::ink::inkr::test
