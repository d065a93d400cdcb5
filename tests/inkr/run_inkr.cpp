/*
 * Starts inkr as a child process for the tests and collects its exit code and output. runInkr
 * sends the two output streams to files in the scratch folder, while runInkrOnTerminal gives the
 * child a pseudo-terminal, so that it behaves as for a user at a screen. Both build the arguments
 * with command_line and translate the wait status with exitCodeOf. The fixture makes a fresh
 * folder before each test and removes it afterwards.
 */
#include "tests/inkr/run_inkr.h"

#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <random>

extern char** environ;

namespace zarn::ink::inkr::test {

namespace fs = std::filesystem;

namespace {

// inkr's path and `arguments` as the argv array that exec and spawn take. Neither copied nor
// moved: the pointers address the strings' own characters.
class command_line {
public:
    explicit command_line(const std::vector<std::string>& arguments) : _words{INKR_PATH} {
        _words.insert(_words.end(), arguments.begin(), arguments.end());
        // Pointers are taken only once _words is complete: growing the vector moves the strings,
        // and a short string keeps its characters inside itself.
        for (auto& word : _words) {
            _pointers.push_back(word.data());
        }
        _pointers.push_back(nullptr);
    }
    command_line(const command_line&) = delete;
    command_line& operator=(const command_line&) = delete;

    const char* path() const { return _words[0].c_str(); }
    char* const* argv() const { return _pointers.data(); }

private:
    std::vector<std::string> _words;
    std::vector<char*> _pointers;
};

// The exit code as a shell reports it: 128 + the signal for a program that a signal ended.
int exitCodeOf(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

// A file that cannot be opened reads as empty text.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

fs::path examplesFolder() {
    return fs::path(INKR_SOURCE_DIR) / "examples";
}

run_result runInkr(const std::vector<std::string>& arguments, const fs::path& folder) {
    const fs::path outPath = folder / ".stdout";
    const fs::path errPath = folder / ".stderr";
    const command_line command(arguments);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Files, unlike pipes, cannot fill up and block the child while the parent waits for it.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // Relative paths in the arguments are taken from the scratch folder.
    const fs::path previous = fs::current_path();
    // The child inherits the working directory, which belongs to the whole test process and is
    // therefore put back straight after the spawn. `folder` must be absolute, since the child
    // opens its output files after the change.
    fs::current_path(folder);
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, command.path(), &actions, nullptr, command.argv(), environ);
    fs::current_path(previous);
    posix_spawn_file_actions_destroy(&actions);
    run_result result;
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << command.path();
        return result;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = exitCodeOf(status);
    result.out = readText(outPath);
    result.err = readText(errPath);
    // Removed so that a test looking through the folder finds only its own files and inkr's.
    fs::remove(outPath);
    fs::remove(errPath);
    return result;
}

run_result runInkrOnTerminal(const std::vector<std::string>& arguments, const fs::path& folder) {
    const command_line command(arguments);
    run_result result;
    int terminal = -1;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid < 0) {
        ADD_FAILURE() << "cannot open a pseudo-terminal";
        return result;
    }
    if (pid == 0) {
        if (chdir(folder.c_str()) == 0) {
            execv(command.path(), command.argv());
        }
        // _exit skips the exit handlers and buffered output that the child copied from the test
        // process.
        _exit(127);
    }
    char buffer[4096];
    // Read to the end before waiting: a child blocked on a full terminal would never exit.
    for (;;) {
        const ssize_t n = read(terminal, buffer, sizeof buffer);
        if (n <= 0) {
            break;  // the child closed the terminal (EIO) or it failed
        }
        result.err.append(buffer, static_cast<std::size_t>(n));
    }
    close(terminal);
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = exitCodeOf(status);
    return result;
}

void inkr_test::SetUp() {
    std::random_device random;
    dir = fs::temp_directory_path() /
          ("inkr_test_" + std::to_string(random()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
}

void inkr_test::TearDown() {
    std::error_code ignored;
    // Gives the owner access again, in case a test took it away, so that the folder can be
    // emptied.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir, ignored);
}

// Counts folders and hidden files too, but does not descend.
std::size_t inkr_test::filesIn(const fs::path& folder) const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

}  // namespace zarn::ink::inkr::test
