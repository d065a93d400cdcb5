// inkr replay --predict on real timed handwriting: the same report twice, prediction at least
// halving the median visible lag on the recordings it is tuned for, and the errors of a file
// without times or of options out of range.

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "host/formats/format_registry.h"
#include "run_inkr.h"

namespace zarn::ink::inkr::test {
namespace {

const std::string realData = std::string(INKR_SOURCE_DIR) + "/tests/data/real/";

struct timed_file {
    const char* name;
    const char* unitMm;
    bool halved;  // the median visible lag at least halved at 60 Hz and one frame of latency
};

// The ratio line's figure.
double ratioOf(const std::string& report) {
    std::smatch m;
    static const std::regex line("median lag with prediction: ([0-9.]+) of the lag without");
    return std::regex_search(report, m, line) ? std::stod(m[1]) : -1.0;
}

using replay_predict = inkr_test;

TEST_F(replay_predict, realRecordingsGiveTheSameReportTwiceAndLessLag) {
    const std::vector<timed_file> files = {
        {"hwrt_293035.json", "0.2646", true},
        {"hwrt_293036.json", "0.2646", true},
        {"pf_dev_sample.json", "0.2646", true},
        {"hwrt_292934.json", "0.2646", false},
        {"05_crohme_MfrDB1843_xyt.inkml", "0.3528", false},
    };
    for (const timed_file& f : files) {
        const std::vector<std::string> arguments = {"replay", "--predict", realData + f.name,
                                                    "--unit-mm", f.unitMm};
        const run_result first = run(arguments);
        ASSERT_EQ(first.exitCode, 0) << f.name << ": " << first.err;
        EXPECT_EQ(run(arguments).out, first.out) << f.name;
        const double ratio = ratioOf(first.out);
        ASSERT_GT(ratio, 0.0) << first.out;
        // Every file's lag is shortened; the recordings of a steady hand at least halve it.
        EXPECT_LT(ratio, f.halved ? 0.5 : 0.8) << f.name << "\n" << first.out;
    }
}

TEST_F(replay_predict, refusesFilesWithoutTimesAndOptionsOutOfRange) {
    const run_result untimed =
        run({"replay", "--predict", realData + "03_crohme2014_isical_23_em_51.inkml"});
    EXPECT_EQ(untimed.exitCode, 2);
    EXPECT_NE(untimed.err.find("no times for its points"), std::string::npos) << untimed.err;
    const std::string timed = realData + "hwrt_293035.json";
    for (const std::vector<std::string>& bad :
         std::vector<std::vector<std::string>>{{"--refresh", "0"},
                                               {"--refresh", "nan"},
                                               {"--latency", "-5"},
                                               {"--latency", "2000"},
                                               {"--unit-mm", "0"}}) {
        std::vector<std::string> arguments = {"replay", "--predict", timed};
        arguments.insert(arguments.end(), bad.begin(), bad.end());
        const run_result r = run(arguments);
        EXPECT_EQ(r.exitCode, 2) << bad[0] << " " << bad[1] << ": " << r.out;
    }
    // A slower display with more latency lags more, and prediction still helps.
    const run_result slow =
        run({"replay", "--predict", timed, "--refresh", "30", "--latency", "50"});
    ASSERT_EQ(slow.exitCode, 0) << slow.err;
    EXPECT_NE(slow.out.find("display: 30 Hz, latency 50 ms"), std::string::npos) << slow.out;
    EXPECT_LT(ratioOf(slow.out), 1.0);
}

// --kept writes the strokes as the pipeline keeps them: every stroke of the file, in order, with
// the mapping's width and both ends tapered to the narrowest factor.
TEST_F(replay_predict, keptStrokesAreTheFilesStrokesMappedAndTapered) {
    const std::string formula = realData + "05_crohme_MfrDB1843_xyt.inkml";
    const run_result r = run(
        {"replay", "--predict", "--mouse", formula, "--unit-mm", "0.3528", "--kept", "kept.json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const host::ink_document original = host::readInkFile(formula);
    const host::ink_document kept = host::readInkFile(dir / "kept.json");
    ASSERT_EQ(kept.strokes.size(), original.strokes.size());
    for (std::size_t i = 0; i < kept.strokes.size(); ++i) {
        const auto& points = kept.strokes[i]->points()->points();
        ASSERT_FALSE(points.empty());
        const auto& source = original.strokes[i]->points()->points();
        EXPECT_NEAR(points.front().x, source.front().x, 1e-3) << "stroke " << i;
        if (points.size() > 1) {
            EXPECT_FLOAT_EQ(points.front().pressure, 0.8f) << "stroke " << i;
            EXPECT_FLOAT_EQ(points.back().pressure, 0.8f) << "stroke " << i;
        }
        EXPECT_EQ(kept.strokes[i]->width(), kept.strokes[0]->width());
    }
    const run_result over = run({"replay", "--predict", formula, "--kept", formula});
    EXPECT_EQ(over.exitCode, 2) << over.out;
}

}  // namespace
}  // namespace zarn::ink::inkr::test
