// The command line as a user meets it: a typo in a subcommand or an option is named with the
// valid word it is closest to, --version and --help answer, and every fault is one line on
// standard error with exit code 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "host/formats/format_registry.h"
#include "tests/inkr/run_inkr.h"

namespace zarn::ink::inkr::test {
namespace {

struct usage_case {
    std::vector<std::string> arguments;
    std::string err;  // standard error, whole
};

const usage_case kUsageCases[] = {
    {{},
     "inkr: a subcommand is required: render, hit, stats, tessellate, replay, config (see "
     "inkr --help)\n"},
    {{"rendr", "x.json"},
     "inkr: 'rendr' is not a subcommand; did you mean 'render'? (see inkr "
     "--help)\n"},
    {{"tesselate", "x.json"},
     "inkr: 'tesselate' is not a subcommand; did you mean 'tessellate'? (see inkr --help)\n"},
    {{"draw", "x.json"},
     "inkr: 'draw' is not a subcommand; the subcommands are render, hit, "
     "stats, tessellate, replay, config (see inkr --help)\n"},
    {{"--verison"}, "inkr: unknown option --verison; did you mean --version? (see inkr --help)\n"},
    {{"--frobnicate"}, "inkr: unknown option --frobnicate (see inkr --help)\n"},
    // The unknown option is named before what is missing (-o here).
    {{"render", "--backgrund", "red", "x.json"},
     "inkr: unknown option --backgrund; did you mean --background? (see inkr render --help)\n"},
    {{"hit", "x.json", "--rect", "1,1,2,2", "--al"},
     "inkr: unknown option --al; did you mean --all? (see inkr hit --help)\n"},
    {{"stats", "x.json", "--thread=2"},
     "inkr: unknown option --thread; did you mean --threads? (see inkr stats --help)\n"},
    {{"config", "-q"}, "inkr: unknown option -q (see inkr config --help)\n"},
    // What CLI11 finds (a missing option, a value out of range) points to the subcommand's help.
    {{"render", "x.json"}, "inkr: --output is required (see inkr render --help)\n"},
    {{"stats", "x.json", "--threads", "0"},
     "inkr: --threads: Value 0 not in range 1 to 1024 (see inkr stats --help)\n"},
    {{"hit", "x.json"}, "inkr: --rect is required (see inkr hit --help)\n"},
    {{"tessellate", "--live"}, "inkr: INPUT is required (see inkr tessellate --help)\n"},
    // A value that starts with a dash is a value, not an option: the fault is the missing file.
    {{"hit", "missing.json", "--rect", "-5,-5,9,9"}, "inkr: missing.json: no such file\n"},
};

using command_line = inkr_test;

TEST_F(command_line, faultsAreNamedWithTheClosestValidWord) {
    for (const usage_case& c : kUsageCases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const run_result result = run(c.arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "");
    }
}

TEST_F(command_line, versionAndHelpAnswerOnStandardOutput) {
    const run_result version = run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(std::regex_match(version.out, std::regex("inkr [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << version.out;
    for (const std::vector<std::string>& help :
         {std::vector<std::string>{"--help"}, {"render", "--help"}, {"hit", "--help"}}) {
        SCOPED_TRACE(::testing::PrintToString(help));
        const run_result result = run(help);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_NE(result.out.find("Exit codes: 0 success; 2 bad usage or bad input"),
                  std::string::npos)
            << result.out;
    }
}

// The help names what is read from the registry itself, and says what each option does for the
// subcommand it is on.
TEST_F(command_line, helpSaysWhatIsReadAndEachOptionsDefault) {
    const run_result top = run({"--help"});
    ASSERT_EQ(top.exitCode, 0);
    for (const host::ink_format& format : host::inkFormats()) {
        EXPECT_NE(top.out.find(format.title), std::string::npos) << format.title << top.out;
    }
    struct help_case {
        std::string subcommand;
        std::vector<std::string> says;
        std::vector<std::string> saysNot;
    };
    const std::string anyFormat = "of any format inkr --help lists";
    const std::string severalFiles = "with several inputs, files drawn at once";
    const help_case cases[] = {
        {"stats", {anyFormat, "threads to tessellate with; default"}, {severalFiles}},
        {"hit", {anyFormat, "threads to tessellate with; default"}, {severalFiles}},
        {"tessellate", {anyFormat}, {}},
        {"replay", {anyFormat}, {}},
#ifdef INKR_WITH_GL
        {"render",
         {anyFormat, severalFiles, "Xournal++, Xournal or tldraw", "named .png", "ends in /",
          "(getSampleSpacing; default: 1, or the --config file's)"},
         {}},
#endif
    };
    for (const help_case& c : cases) {
        SCOPED_TRACE(c.subcommand);
        const run_result help = run({c.subcommand, "--help"});
        ASSERT_EQ(help.exitCode, 0);
        for (const std::string& text : c.says) {
            EXPECT_NE(help.out.find(text), std::string::npos) << text << "\n" << help.out;
        }
        for (const std::string& text : c.saysNot) {
            EXPECT_EQ(help.out.find(text), std::string::npos) << text << "\n" << help.out;
        }
        EXPECT_EQ(help.out.find("JSON or InkML"), std::string::npos) << help.out;
    }
}

#ifdef INKR_MAN_PAGE
// The manual page as man lays it out at `width` columns, in plain ASCII.
std::string manualPage(int width) {
    const std::string command = "MANWIDTH=" + std::to_string(width) + " LC_ALL=C man -l '" +
                                std::string(INKR_MAN_PAGE) + "' 2>&1";
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            text.append(buffer, n);
        }
        EXPECT_EQ(pclose(pipe), 0) << text;
    }
    return text;
}

// man fills the subcommands' sections to the reader's width, and every option of their --help is
// there.
TEST_F(command_line, manualPageFitsTheWidthAndHoldsEveryOption) {
    for (int width : {80, 60}) {
        SCOPED_TRACE(width);
        const std::string text = manualPage(width);
        std::size_t start = 0, longLines = 0;
        std::string firstLong;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos;
             start = end + 1) {
            if (end - start > static_cast<std::size_t>(width)) {
                firstLong = firstLong.empty() ? text.substr(start, end - start) : firstLong;
                ++longLines;
            }
        }
        EXPECT_EQ(longLines, 0u) << firstLong;
    }
    const std::string wide = manualPage(400);  // no line broken inside a name
    const std::regex optionName("--[a-z][a-z-]*");
    for (const char* subcommand : {"render", "hit", "stats", "tessellate", "replay", "config"}) {
        SCOPED_TRACE(subcommand);
        const std::string help = run({subcommand, "--help"}).out;
        std::set<std::string> names;
        for (std::sregex_iterator i(help.begin(), help.end(), optionName), end; i != end; ++i) {
            names.insert(i->str());
        }
        EXPECT_GT(names.size(), 1u) << help;
        for (const std::string& name : names) {
            EXPECT_NE(wide.find(name), std::string::npos) << name;
        }
        std::string heading = "INKR " + std::string(subcommand);  // the section's title
        std::transform(heading.begin(), heading.end(), heading.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        EXPECT_NE(wide.find(heading), std::string::npos) << heading;
    }
}
#endif

}  // namespace
}  // namespace zarn::ink::inkr::test
