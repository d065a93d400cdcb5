#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/inkr/run_inkr.h"
#include "tests/support/sanitizers.h"

// inkr's vertex budget: a file whose geometry would need more vertices than --max-vertices (or
// the default, a quarter of the memory) is refused with exit 2 and one line naming the file,
// before the machine runs out of memory, and leaves no output behind.

namespace zarn::ink::inkr::test {
namespace {

namespace fs = std::filesystem;

// A bare array of one-point strokes, 8 bytes each: a round dot of 36 vertices per 8 bytes.
std::string tinyStrokes(std::size_t strokes) {
    std::string text = "[";
    for (std::size_t i = 0; i < strokes; ++i) {
        text += i == 0 ? "[[0,0]]" : ",[[0,0]]";
    }
    return text + "]";
}

struct refusal {
    const char* name;
    std::vector<std::string> arguments;  // after the command: INPUT is "tiny.json"
    const char* output;                  // what must not be left behind, or empty
};

// 1,500 dots of 36 vertices: at least 54,000 vertices.
const refusal kRefusals[] = {
    // The estimate before tessellating.
    {"statsByTheEstimate", {"stats", "tiny.json", "--max-vertices", "50000"}, ""},
    {"tessellateByTheEstimate",
     {"tessellate", "tiny.json", "-o", "out.json", "--max-vertices", "50000"},
     "out.json"},
    // The library's budget signal while the store grows (the estimate passes).
    {"tessellateWhileTheStoreGrows",
     {"tessellate", "tiny.json", "-o", "out.json", "--max-vertices", "56000", "--config",
      "small_store.json"},
     "out.json"},
    {"replayWhileTheStoreGrows",
     {"replay", "tiny.json", "--max-vertices", "56000", "--config", "small_store.json"},
     ""},
    // A first store larger than the budget.
    {"tessellateByTheFirstStore",
     {"tessellate", "tiny.json", "-o", "out.json", "--max-vertices", "60000"},
     "out.json"},
};

class budget : public inkr_test, public ::testing::WithParamInterface<refusal> {};

TEST_P(budget, refusesWithExitTwoNamingTheFile) {
    writeText(dir / "tiny.json", tinyStrokes(1500));
    writeText(dir / "small_store.json", R"({"getInitialVertexCount": 1000})");
    const run_result result = run(GetParam().arguments);
    EXPECT_EQ(result.exitCode, 2) << result.err;
    EXPECT_EQ(result.err.rfind("inkr: tiny.json: the geometry needs more than ", 0), 0u)
        << result.err;
    EXPECT_NE(result.err.find("beyond the vertex budget of "), std::string::npos) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    if (*GetParam().output != '\0') {
        EXPECT_FALSE(fs::exists(dir / GetParam().output));
    }
    EXPECT_EQ(filesIn(dir), 2u);  // the two inputs, no temporary
}

INSTANTIATE_TEST_SUITE_P(inkr, budget, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// 400 zig-zag strokes of 100 points, 20 pixels up and down at every point: 40,000 points (so that
// several threads share them) that need some 4.5 million vertices, a hundred a point.
std::string zigZagStrokes() {
    std::string text = "{\"strokes\": [";
    for (int s = 0; s < 400; ++s) {
        text += s == 0 ? "{\"width\": 2, \"points\": [" : ", {\"width\": 2, \"points\": [";
        for (int i = 0; i < 100; ++i) {
            text += (i == 0 ? "[" : ", [") + std::to_string(i * 3) + ", " +
                    std::to_string(100 + (s % 90) * 20 + (i % 2) * 20) + ", 0.8]";
        }
        text += "]}";
    }
    return text + "]}";
}

struct tessellating_command {
    const char* name;
    std::vector<std::string> arguments;  // INPUT is "zig.json"
    const char* output;                  // what must not be left behind, or empty
};

// The commands that tessellate on several threads, at one thread and at eight (two workers).
const tessellating_command kTessellatingCommands[] = {
    {"statsOnOneThread", {"stats", "zig.json", "--threads", "1"}, ""},
    {"statsOnEightThreads", {"stats", "zig.json", "--threads", "8"}, ""},
    {"renderOnOneThread", {"render", "zig.json", "-o", "zig.png", "--threads", "1"}, "zig.png"},
    {"renderOnEightThreads", {"render", "zig.json", "-o", "zig.png", "--threads", "8"}, "zig.png"},
    {"hitOnOneThread", {"hit", "zig.json", "--rect", "0,0,9,9", "--threads", "1"}, ""},
    {"hitOnEightThreads", {"hit", "zig.json", "--rect", "0,0,9,9", "--threads", "8"}, ""},
    {"hitAllOnEightThreads",
     {"hit", "zig.json", "--rect", "0,0,9,9", "--all", "--threads", "8"},
     ""},
};

class budget_while_tessellating : public inkr_test,
                                  public ::testing::WithParamInterface<tessellating_command> {};

// The estimate (one dot a stroke) passes, and so do the stores reserved from the points (eight
// threads split the strokes between two workers); the stores, growing, pass the budget.
TEST_P(budget_while_tessellating, refusesWithExitTwoNamingTheFile) {
    writeText(dir / "zig.json", zigZagStrokes());
    std::vector<std::string> arguments = GetParam().arguments;
    arguments.insert(arguments.end(), {"--max-vertices", "1000000"});
    const run_result result = run(arguments);
    EXPECT_EQ(result.exitCode, 2) << result.err;
    EXPECT_EQ(result.err.rfind("inkr: zig.json: the geometry needs more than ", 0), 0u)
        << result.err;
    EXPECT_NE(result.err.find("beyond the vertex budget of 1000000 "), std::string::npos)
        << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    if (*GetParam().output != '\0') {
        EXPECT_FALSE(fs::exists(dir / GetParam().output));
    }
    EXPECT_EQ(filesIn(dir), 1u);  // the input, no temporary

    // With room for the geometry the same command goes through.
    arguments.back() = "20000000";
    const run_result fits = run(arguments);
    EXPECT_EQ(fits.exitCode, 0) << fits.err;
}

INSTANTIATE_TEST_SUITE_P(inkr, budget_while_tessellating,
                         ::testing::ValuesIn(kTessellatingCommands),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(inkr_test, budgetLetsThroughWhatFits) {
    writeText(dir / "tiny.json", tinyStrokes(1500));
    writeText(dir / "small_store.json", R"({"getInitialVertexCount": 1000})");
    const run_result result = run({"tessellate", "tiny.json", "-o", "out.json", "--max-vertices",
                                   "100000", "--config", "small_store.json"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(fs::exists(dir / "out.json"));
}

// 16 MiB of one-point strokes need some 75 million vertices (1.2 GB), about 3.4 GB of peak memory
// without a budget; under a 4 GB address-space limit the default budget (a quarter of it)
// refuses the file instead. A sanitizer's shadow memory does not fit an address-space limit, so
// the sanitizer build leaves this test and the next out.
#if !INK_SANITIZED
TEST_F(inkr_test, defaultBudgetFollowsTheAddressSpaceLimit) {
    writeText(dir / "tiny16.json", tinyStrokes((std::size_t{16} << 20) / 8));
    const std::string command = "cd '" + dir.string() + "' && ulimit -v 4194304 && '" + INKR_PATH +
                                "' stats tiny16.json 2>err.txt >/dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    const std::string err = readText(dir / "err.txt");
    EXPECT_EQ(err.rfind("inkr: tiny16.json: the geometry needs more than ", 0), 0u) << err;
}

// Under a 64 MiB address-space limit render and hit start the threads --threads asks for, on
// small stacks, rather than a thread of 8 MiB of stack per core.
TEST_F(inkr_test, drawsUnderASmallAddressSpaceLimit) {
    const std::string hello = (examplesFolder() / "hello.json").string();
    for (const char* threads : {"1", "4"}) {
        for (const std::string& command :
             {"render '" + hello + "' -o hello.png", "hit '" + hello + "' --rect 0,0,99,99"}) {
            SCOPED_TRACE(command + " --threads " + threads);
            const std::string line = "cd '" + dir.string() + "' && ulimit -v 65536 && '" +
                                     INKR_PATH + "' " + command + " --threads " + threads +
                                     " 2>err.txt >/dev/null";
            const int status = std::system(line.c_str());
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 0) << readText(dir / "err.txt");
        }
    }
}
#endif

}  // namespace
}  // namespace zarn::ink::inkr::test
