/*
 * Runs "inkr config" and parses what it prints: first the defaults, then the result of feeding
 * that output back in, then a file that changes two values and must leave the others alone.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/inkr/run_inkr.h"

namespace zarn::ink::inkr::test {
namespace {

using config_command = inkr_test;

TEST_F(config_command, printsTheDefaultsByOperationNameAndWhatAFileChanges) {
    run_result defaults = run({"config"});
    ASSERT_EQ(defaults.exitCode, 0) << defaults.err;
    auto values = nlohmann::json::parse(defaults.out);
    // The exact count makes a value that is added or dropped fail here until the list below is
    // brought up to date.
    EXPECT_EQ(values.size(), 8u);
    EXPECT_EQ(values["getInitialVertexCount"], 65536);
    EXPECT_EQ(values["getVertexGrowthPercent"], 50);
    EXPECT_EQ(values["getMaxVerticesPerBundle"], 65536);
    EXPECT_EQ(values["getDotSegmentCount"], 16);
    EXPECT_EQ(values["getSampleSpacing"], 1.0);
    EXPECT_EQ(values["getSamplingFlag"], false);
    EXPECT_EQ(values["useSmoothing"], true);
    EXPECT_EQ(values["enableRenderStateB"], false);

    // Its own output is a valid configuration file.
    writeText(dir / "defaults.json", defaults.out);
    EXPECT_EQ(run({"config", "--config", "defaults.json"}).out, defaults.out);

    writeText(dir / "some.json", R"({"getSampleSpacing": 0.3, "useSmoothing": false})");
    auto changed = nlohmann::json::parse(run({"config", "--config", "some.json"}).out);
    // Compared as float because the parser yields a double, and 0.3 as a double differs from 0.3f.
    EXPECT_EQ(changed["getSampleSpacing"].get<float>(), 0.3f);
    EXPECT_EQ(changed["useSmoothing"], false);
    EXPECT_EQ(changed["getDotSegmentCount"], 16);
}

}  // namespace
}  // namespace zarn::ink::inkr::test
