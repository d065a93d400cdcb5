/*
 * Feeds inkr malformed ink files, outputs it cannot write and faulty command lines, and checks
 * that it exits with 2 and explains itself in one line on standard error. The table of bad files
 * goes through expectRejected once per command under test, which writes a file into the fixture's
 * folder, runs the command and looks at what is left there. The last two tests also cover runs
 * that succeed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/inkr/run_inkr.h"

namespace zarn::ink::inkr::test {
namespace {

namespace fs = std::filesystem;

// The fault begins with the file's name, because expectRejected compares it with the text straight
// after "inkr: ".
struct bad_file {
    const char* name;
    const char* text;
    const char* fault;  // what the message must say after the file's name
};

const bad_file badFiles[] = {
    {"truncated.json", "{\"strokes\": [{\"points\": [[1, 2], [3", "truncated.json:1:"},
    {"types.json", R"({"strokes": [{"width": "wide", "points": [[1, 2]]}]})",
     "types.json:/strokes/0/width: expected a number, found a string"},
    {"nan.json", R"({"strokes": [{"points": [[1, "NaN"]]}]})",
     "nan.json:/strokes/0/points/0/1: expected a number, found a string"},
    {"nan-literal.json", R"({"strokes": [{"points": [[1, NaN]]}]})",
     "nan-literal.json:1:30: not valid JSON"},
    {"channels.inkml",
     "<ink>\n<traceFormat><channel name=\"X\"/><channel name=\"Y\"/><channel name=\"F\"/>"
     "</traceFormat>\n<trace>1 2 0.5, 3 4</trace>\n</ink>",
     "channels.inkml:3: trace 1: point 2 has 2 values, expected 3"},
    {"nan.inkml", "<ink><trace>1 2, NaN 4</trace></ink>",
     "nan.inkml:1: trace 1: expected a number for channel X in point 2"},
    {"notes.md", "# Notes\n\nNot ink at all.\n",
     "notes.md: text that is neither JSON nor XML, not ink"},
};

// Runs `command` over each bad file: exit code 2, one line naming the file and the fault, and
// no output left behind.
void expectRejected(inkr_test& test, const std::vector<std::string>& command,
                    const std::string& output) {
    for (const bad_file& bad : badFiles) {
        SCOPED_TRACE(bad.name);
        writeText(test.dir / bad.name, bad.text);
        std::vector<std::string> arguments = command;
        // The file goes right after the subcommand, so {"tessellate", "-o", "out.json"} runs as
        // tessellate truncated.json -o out.json; the command must not be empty.
        arguments.insert(arguments.begin() + 1, bad.name);
        run_result result = test.run(arguments);
        EXPECT_EQ(result.exitCode, 2);
        // Searching backwards from position 0 can match at the start alone, so 0 means the message
        // begins with this text; what follows it is left open.
        EXPECT_EQ(result.err.rfind(std::string("inkr: ") + bad.fault, 0), 0u) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        if (!output.empty()) {
            EXPECT_FALSE(fs::exists(test.dir / output));
        }
        // The input has to go before the count, which expects an empty folder, and the next bad
        // file then starts from the same state.
        fs::remove(test.dir / bad.name);
        EXPECT_EQ(test.filesIn(test.dir), 0u);  // no temporary left either
    }
}

using bad_input = inkr_test;

TEST_F(bad_input, tessellateRejectsBadFiles) {
    expectRejected(*this, {"tessellate", "-o", "out.json"}, "out.json");
}

TEST_F(bad_input, statsAndReplayRejectBadFiles) {
    expectRejected(*this, {"stats"}, "");
    expectRejected(*this, {"replay"}, "");
}

#ifdef INKR_WITH_GL
TEST_F(bad_input, renderAndHitRejectBadFiles) {
    expectRejected(*this, {"render", "-o", "out.png"}, "out.png");
    expectRejected(*this, {"hit", "--rect", "0,0,5,5"}, "");
}

// A canvas too large to draw at its own size is the file's fault, and the message says which.
TEST_F(bad_input, renderAndHitNameTheFileWhoseCanvasIsTooLarge) {
    writeText(dir / "wide.json",
              R"({"canvas": {"width": 20000, "height": 10}, "strokes": [{"points": [[1, 2]]}]})");
    // The width of 20000 is over the limit before scaling, so the command with --scale 2 must
    // blame the file too, not the option.
    const std::vector<std::vector<std::string>> commands = {
        {"render", "wide.json", "-o", "wide.png"},
        {"render", "wide.json", "-o", "wide.png", "--scale", "2"},
        {"hit", "wide.json", "--rect", "0,0,5,5"},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(::testing::PrintToString(command));
        run_result result = run(command);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.err.rfind("inkr: wide.json: an output of ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find(" pixels is beyond 16384 on a side"), std::string::npos)
            << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(filesIn(dir), 1u);
    }
}
#endif

TEST_F(bad_input, missingFileAndUnwritableOutput) {
    run_result missing = run({"stats", "absent.json"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.err, "inkr: absent.json: no such file\n");

    const std::string ink = (examplesFolder() / "hello.json").string();
    run_result noFolder = run({"tessellate", ink, "-o", "missing/out.json"});
    EXPECT_EQ(noFolder.exitCode, 2);
    EXPECT_EQ(noFolder.err,
              "inkr: missing/out.json: cannot create the file: No such file or directory\n");

    fs::create_directory(dir / "taken.json");
    run_result taken = run({"tessellate", ink, "-o", "taken.json"});
    EXPECT_EQ(taken.exitCode, 2);
    EXPECT_EQ(taken.err, "inkr: taken.json: is a folder, not a file\n");
    // The one entry is the folder taken.json made above, so neither failed run left a file.
    EXPECT_EQ(filesIn(dir), 1u);
}

TEST_F(bad_input, usageFaultsExitWithTwo) {
    const std::string ink = (examplesFolder() / "hello.json").string();
    writeText(dir / "typo.json", R"({"useSmooting": false})");
    const std::vector<std::vector<std::string>> usages = {
        {},
        {"paint", ink},
        {"stats"},
        {"tessellate", ink},
        {"stats", ink, "--no-such-option"},
        {"config", "--config", "typo.json"},
        {"config", "--config", "absent.json"},
    };
    for (const auto& usage : usages) {
        SCOPED_TRACE(::testing::PrintToString(usage));
        run_result result = run(usage);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.err.rfind("inkr: ", 0), 0u) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_TRUE(result.out.empty());
    }
    run_result typo = run({"config", "--config", "typo.json"});
    EXPECT_EQ(typo.err, "inkr: typo.json:/useSmooting: unknown configuration value\n");
}

// Text from a file (a key, a channel name) is quoted with its control characters escaped, so
// that each message stays on its line and cannot act on the terminal.
TEST_F(bad_input, controlCharactersFromFilesAreEscaped) {
    // The doubled backslashes leave JSON escapes in the file, which the parser turns into a real
    // line feed and escape character. Printed as \x0a and \x1b, they leave [2J, a terminal's clear
    // command after a real escape, as plain text.
    writeText(dir / "keys.json", "{\"useSmoothing\\n\\u001b[2J\": false}");
    run_result key = run({"config", "--config", "keys.json"});
    EXPECT_EQ(key.exitCode, 2);
    EXPECT_EQ(key.err, "inkr: keys.json:/useSmoothing\\x0a\\x1b[2J: unknown configuration value\n");

    // In XML the same two characters are written as the decimal references 10 and 27, and 27 is 1b
    // in hexadecimal.
    writeText(dir / "names.inkml",
              "<ink><traceFormat><channel name='X'/><channel name='Y'/>"
              "<channel name='T&#10;&#27;[2J'/></traceFormat><trace>1 2 3</trace></ink>");
    // A channel that cannot change the picture is reported only with --verbose.
    EXPECT_EQ(run({"stats", "names.inkml"}).err, "");
    run_result channel = run({"stats", "names.inkml", "--verbose"});
    EXPECT_EQ(channel.exitCode, 0) << channel.err;
    EXPECT_EQ(channel.err,
              "inkr: note: names.inkml:1: channel \"T\\x0a\\x1b[2J\" not used for a picture\n");
}

TEST_F(bad_input, everySubcommandHasHelp) {
    // render and hit are listed here outside the INKR_WITH_GL condition, so their help has to
    // answer in a build without GL too.
    for (const char* name : {"render", "hit", "stats", "tessellate", "replay", "config"}) {
        SCOPED_TRACE(name);
        run_result result = run({name, "--help"});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_NE(result.out.find("Usage: inkr " + std::string(name)), std::string::npos)
            << result.out;
        EXPECT_NE(result.out.find("--config"), std::string::npos) << result.out;
    }
}

}  // namespace
}  // namespace zarn::ink::inkr::test
