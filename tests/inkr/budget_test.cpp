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

TEST_F(inkr_test, budgetLetsThroughWhatFits) {
    writeText(dir / "tiny.json", tinyStrokes(1500));
    writeText(dir / "small_store.json", R"({"getInitialVertexCount": 1000})");
    const run_result result = run({"tessellate", "tiny.json", "-o", "out.json", "--max-vertices",
                                   "100000", "--config", "small_store.json"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(fs::exists(dir / "out.json"));
}

using ink::test::kSanitized;

// 16 MiB of one-point strokes need some 75 million vertices (1.2 GB), about 3.4 GB of peak memory
// without a budget; under a 4 GB address-space limit the default budget (a quarter of it)
// refuses the file instead.
TEST_F(inkr_test, defaultBudgetFollowsTheAddressSpaceLimit) {
    if (kSanitized) {
        GTEST_SKIP() << "a sanitizer's shadow memory does not fit an address-space limit";
    }
    writeText(dir / "tiny16.json", tinyStrokes((std::size_t{16} << 20) / 8));
    const std::string command = "cd '" + dir.string() + "' && ulimit -v 4194304 && '" + INKR_PATH +
                                "' stats tiny16.json 2>err.txt >/dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    const std::string err = readText(dir / "err.txt");
    EXPECT_EQ(err.rfind("inkr: tiny16.json: the geometry needs more than ", 0), 0u) << err;
}

}  // namespace
}  // namespace zarn::ink::inkr::test
