#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/inkr/run_inkr.h"

// Where inkr writes: through symbolic links to regular files, to standard output ("-" or a
// link to it), never over special files; with a short temporary beside the target that no
// signal inkr can catch leaves behind.

namespace zarn::ink::inkr::test {
namespace {

namespace fs = std::filesystem;

using output = inkr_test;

std::string hello() {
    return (examplesFolder() / "hello.json").string();
}

bool hasTemporary(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".tmp") {
            return true;
        }
    }
    return false;
}

// Runs `script` with sh in `folder`; its exit code.
int shell(const fs::path& folder, const std::string& script) {
    // On a line of its own: a script that starts a job with & must not take the cd along.
    const std::string command = "cd '" + folder.string() + "' || exit 1\n" + script;
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(output, linkToARegularFileIsWrittenThroughAndStaysALink) {
    writeText(dir / "real.json", "old");
    fs::create_symlink("real.json", dir / "link.json");
    const run_result result = run({"tessellate", hello(), "-o", "link.json"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "link.json")));
    EXPECT_EQ(readText(dir / "real.json").rfind("{\n  \"configuration\"", 0), 0u);
    EXPECT_FALSE(hasTemporary(dir));
}

TEST_F(output, standardOutputByDashOrByALinkToIt) {
    const run_result reference = run({"tessellate", hello(), "-o", "file.json"});
    ASSERT_EQ(reference.exitCode, 0) << reference.err;
    const std::string expected = readText(dir / "file.json");
    fs::create_symlink("/proc/self/fd/1", dir / "stdout.json");
    for (const char* name : {"-", "stdout.json"}) {
        SCOPED_TRACE(name);
        const run_result result = run({"tessellate", hello(), "-o", name});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, expected);
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "stdout.json")));
    }
#ifdef INKR_WITH_GL
    const run_result png = run({"render", hello(), "-o", "-"});
    ASSERT_EQ(png.exitCode, 0) << png.err;
    EXPECT_EQ(png.out.substr(1, 3), "PNG");
    EXPECT_EQ(run({"render", hello(), hello(), "-o", "-"}).exitCode, 2);
#endif
}

#ifdef INKR_WITH_GL
// A picture's file says it is a PNG: another name is refused before anything is written, a
// name ending in '/' is a folder (made when missing) that gets INPUT.png.
TEST_F(output, aPictureIsWrittenOnlyUnderAPngName) {
    const std::string refusal =
        ": pictures are written as PNG: give a name ending in .png, - for standard output, or a "
        "folder (ending in /)\n";
    for (const char* name : {"out.jpg", "out", "out.png.bak", "sub/out.svg"}) {
        SCOPED_TRACE(name);
        const run_result result = run({"render", hello(), "-o", name});
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.err, "inkr: " + std::string(name) + refusal);
        EXPECT_EQ(filesIn(dir), 0u);
    }
    struct written {
        const char* output;
        const char* file;  // where the picture lands
    };
    const written cases[] = {
        {"OUT.PNG", "OUT.PNG"},
        {"made/", "made/hello.png"},
        {"deeper/still/", "deeper/still/hello.png"},
    };
    for (const written& w : cases) {
        SCOPED_TRACE(w.output);
        const run_result result = run({"render", hello(), "-o", w.output});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_TRUE(fs::is_regular_file(dir / w.file));
    }
    // Standard output by its path has no extension to give.
    const run_result toStandardOutput = run({"render", hello(), "-o", "/dev/stdout"});
    EXPECT_EQ(toStandardOutput.exitCode, 0) << toStandardOutput.err;
    EXPECT_EQ(toStandardOutput.out.substr(1, 3), "PNG");
}
#endif

// Standard input is not read: "-" as the ink file is refused by every command that reads one,
// and ./- names a file called "-".
TEST_F(output, standardInputIsRefusedAsAnInkFile) {
    std::vector<std::vector<std::string>> commands = {
        {"stats", "-"},
        {"tessellate", "-", "-o", "out.json"},
        {"replay", "-"},
    };
#ifdef INKR_WITH_GL
    commands.push_back({"render", "-", "-o", "out.png"});
    commands.push_back({"render", hello(), "-", "-o", "out"});
    commands.push_back({"hit", "-", "--rect", "0,0,5,5"});
#endif
    for (const auto& command : commands) {
        SCOPED_TRACE(::testing::PrintToString(command));
        const run_result result = run(command);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.err,
                  "inkr: INPUT: - (standard input) is not read; give an ink file's name (./- for "
                  "a file called -) (see inkr " +
                      command.front() + " --help)\n");
        EXPECT_EQ(filesIn(dir), 0u);
    }
    writeText(dir / "-", readText(hello()));
    const run_result named = run({"stats", "./-"});
    EXPECT_EQ(named.exitCode, 0) << named.err;
}

TEST_F(output, specialFilesAndLinksToNothingAreRefused) {
    fs::create_symlink("/dev/null", dir / "null.json");
    fs::create_symlink("nothing.json", dir / "dangling.json");
    const struct {
        const char* path;
        const char* fault;
    } cases[] = {
        {"/dev/null", "inkr: /dev/null: is not a regular file"},
        {"null.json", "inkr: null.json: is not a regular file"},
        {"dangling.json", "inkr: dangling.json: is a symbolic link to nothing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const run_result result = run({"tessellate", hello(), "-o", c.path});
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.err.rfind(c.fault, 0), 0u) << result.err;
    }
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "null.json")));
    EXPECT_FALSE(fs::exists(dir / "nothing.json"));
}

TEST_F(output, namesUpToTheFoldersLimitCanBeWritten) {
    for (const std::size_t length : {243u, 250u, 255u}) {
        const std::string name = std::string(length - 5, 'n') + ".json";
        const run_result result = run({"tessellate", hello(), "-o", name});
        EXPECT_EQ(result.exitCode, 0) << length << ": " << result.err;
        EXPECT_TRUE(fs::exists(dir / name)) << length;
    }
    EXPECT_FALSE(hasTemporary(dir));
}

// A bare array of one-point strokes: quick to read, long to write as geometry.
void writeManyDots(const fs::path& path, std::size_t strokes) {
    std::string text = "[";
    for (std::size_t i = 0; i < strokes; ++i) {
        text += i == 0 ? "[[0,0]]" : ",[[0,0]]";
    }
    writeText(path, text + "]");
}

TEST_F(output, fileSizeLimitLeavesNoTemporary) {
    const std::string inkr = INKR_PATH;
    const int code = shell(dir, "ulimit -f 50 && exec '" + inkr + "' tessellate '" + hello() +
                                    "' -o out.json 2>/dev/null");
    EXPECT_NE(code, 0);
    EXPECT_FALSE(fs::exists(dir / "out.json"));
    EXPECT_FALSE(hasTemporary(dir));
}

TEST_F(output, terminationLeavesNoTemporary) {
    writeManyDots(dir / "dots.json", 300000);
    const std::string inkr = INKR_PATH;
    // Killed as soon as its temporary exists, long before it could finish writing; on a busy
    // machine the run may finish before the temporary is seen (exit 99), and is tried again.
    const std::string script =
        "'" + inkr +
        "' tessellate dots.json -o out.json 2>/dev/null & pid=$!; n=0; "
        "while ! ls .ink*.tmp >/dev/null 2>&1; do n=$((n+1)); "
        "if [ $n -gt 500 ] || ! kill -0 $pid 2>/dev/null; then wait $pid; exit 99; fi; "
        "sleep 0.01; done; kill -TERM $pid; wait $pid; exit $?";
    int code = 99;
    for (int attempt = 0; attempt < 5 && code == 99; ++attempt) {
        fs::remove(dir / "out.json");
        code = shell(dir, script);
    }
    EXPECT_EQ(code, 128 + 15);
    EXPECT_FALSE(fs::exists(dir / "out.json"));
    EXPECT_FALSE(hasTemporary(dir));
}

// An output that is one of the command's inputs is refused before anything is written, whatever
// name it goes by: the ink file, another spelling of it, a symbolic or a hard link to it, the
// --config file, or in a batch the picture of one input that is another input's file.
TEST_F(output, anOutputThatIsAnInputIsRefusedAndTheInputKept) {
    struct row {
        const char* name;
        std::vector<std::string> arguments;
    };
    const row rows[] = {
        {"render onto its ink file", {"render", "in.json", "-o", "in.json"}},
        {"tessellate onto its ink file", {"tessellate", "in.json", "-o", "in.json"}},
        {"another spelling", {"tessellate", "in.json", "-o", "./sub/../in.json"}},
        {"a symbolic link", {"render", "in.json", "-o", "link.json"}},
        {"a hard link", {"tessellate", "in.json", "-o", "hard.json"}},
        {"the --config file",
         {"tessellate", "in.json", "--config", "config.json", "-o", "config.json"}},
        // The batch would write in.png and ink.png into the folder; ink.png is an ink file.
        {"a batch's picture", {"render", "in.json", "ink.png", "-o", "."}},
    };
    fs::create_directories(dir / "sub");
    const std::string ink = readText(examplesFolder() / "hello.json");
    fs::create_symlink("in.json", dir / "link.json");
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        writeText(dir / "in.json", ink);
        writeText(dir / "ink.png", ink);
        writeText(dir / "config.json", "{}");
        fs::remove(dir / "hard.json");
        fs::create_hard_link(dir / "in.json", dir / "hard.json");
        const run_result result = run(r.arguments);
        EXPECT_EQ(result.exitCode, 2) << result.err;
        EXPECT_NE(result.err.find("is the input"), std::string::npos) << result.err;
        EXPECT_EQ(readText(dir / "in.json"), ink);
        EXPECT_EQ(readText(dir / "ink.png"), ink);
        EXPECT_EQ(readText(dir / "config.json"), "{}");
        EXPECT_FALSE(fs::exists(dir / "in.png"));
        EXPECT_FALSE(hasTemporary(dir));
    }
}

TEST_F(output, standardOutputOpenedOntoTheInputIsRefused) {
    const std::string ink = readText(examplesFolder() / "hello.json");
    writeText(dir / "in.json", ink);
    const std::string inkr = INKR_PATH;
    // 1<> opens the file for writing without emptying it first, as > would.
    EXPECT_EQ(shell(dir, "'" + inkr + "' tessellate in.json -o - 1<>in.json 2>/dev/null"), 2);
    EXPECT_EQ(readText(dir / "in.json"), ink);
}

TEST_F(output, anExistingFileKeepsItsPermissions) {
    writeText(dir / "private.json", "old");
    fs::permissions(dir / "private.json", fs::perms::owner_read | fs::perms::owner_write);
    const run_result result = run({"tessellate", hello(), "-o", "private.json"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(fs::status(dir / "private.json").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_NE(readText(dir / "private.json"), "old");
}

// A write killed where no handler can run (SIGKILL) leaves its temporary; the next inkr writing
// into the folder removes it.
TEST_F(output, theNextWriteRemovesTheTemporaryOfAKilledOne) {
    writeManyDots(dir / "dots.json", 300000);
    const std::string inkr = INKR_PATH;
    const std::string script =
        "'" + inkr +
        "' tessellate dots.json -o out.json 2>/dev/null & pid=$!; n=0; "
        "while ! ls .ink*.tmp >/dev/null 2>&1; do n=$((n+1)); "
        "if [ $n -gt 500 ] || ! kill -0 $pid 2>/dev/null; then wait $pid; exit 99; fi; "
        "sleep 0.01; done; kill -KILL $pid; wait $pid; exit $?";
    int code = 99;
    for (int attempt = 0; attempt < 5 && code == 99; ++attempt) {
        fs::remove(dir / "out.json");
        code = shell(dir, script);
    }
    ASSERT_EQ(code, 128 + 9);
    ASSERT_TRUE(hasTemporary(dir));
    const run_result result = run({"tessellate", hello(), "-o", "hello.json"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_FALSE(hasTemporary(dir));
}

}  // namespace
}  // namespace zarn::ink::inkr::test
