/*
 * Starts programs for the window tests on a virtual X display and brings back their exit codes and
 * output. One Xvfb is started on the first request and kept in state shared by the whole process.
 * Programs are forked through a common helper that sets the child's environment and output: runOn
 * waits with a limit and collects the text, while startProgram returns a pid that must later go to
 * stopProgram, which ends and reaps the child.
 */
#include "tests/inkpad/x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

namespace zarn::ink::inkpad::test {

namespace {

// The pointers lead into the strings' own buffers, so `arguments` must outlive the result and stay
// unchanged. execvp needs the closing null.
std::vector<char*> argvOf(std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (std::string& a : arguments) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    return argv;
}

// Forks a child with DISPLAY set (none for an empty one; never a Wayland display) and its output
// going to `outputFd` (-1: /dev/null).
int spawn(const std::string& display, std::vector<std::string> arguments, int outputFd) {
    std::vector<char*> argv = argvOf(arguments);
    const pid_t pid = fork();
    if (pid == 0) {
        unsetenv("WAYLAND_DISPLAY");
        if (!display.empty()) {
            setenv("DISPLAY", display.c_str(), 1);
        } else {
            unsetenv("DISPLAY");
        }
        // Under the sanitizers: SDL's X11 and D-Bus libraries keep allocations until exit and
        // are unloaded before LeakSanitizer looks, so their leaks cannot be told apart by
        // library name. Leak checking is off for programs in a window; everything else of
        // AddressSanitizer stays on.
        std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
        // Put last so that it overrides an earlier setting: "a=1" becomes "a=1:detect_leaks=0".
        asan += asan.empty() ? "detect_leaks=0" : ":detect_leaks=0";
        setenv("ASAN_OPTIONS", asan.c_str(), 1);
        const int nothing = open("/dev/null", O_RDWR);
        dup2(nothing, 0);
        dup2(outputFd >= 0 ? outputFd : nothing, 1);
        dup2(outputFd >= 0 ? outputFd : nothing, 2);
        execvp(argv[0], argv.data());
        // Reached only when execvp fails. exit() would run the static destructors copied from the
        // parent, and the one for `server` would stop the shared Xvfb.
        _exit(127);
    }
    return pid;
}

// Polls every 10 ms. The result is the exit code, or -1 both for a child killed at the limit and
// for one that died of a signal.
int waitFor(int pid, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// `tried` stays set after a failure, so later calls repeat the stored reason instead of trying
// again.
std::unique_ptr<x_server> server;
std::string serverProblem;
bool tried = false;

}  // namespace

bool installed(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (access((std::filesystem::path(folder) / program).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

x_server* x_server::shared(std::string& why) {
    if (!tried) {
        tried = true;
        if (!installed("Xvfb")) {
            serverProblem = "Xvfb is not installed (scripts/deps installs the xvfb package)";
        } else {
            // Xvfb picks a free display and writes its number to the pipe once it accepts
            // clients.
            int fds[2];
            if (pipe(fds) != 0) {
                serverProblem = "no pipe for Xvfb";
            } else {
                // Xvfb gets the descriptor by number: pipe() leaves it open across exec, so the
                // number still holds in the child.
                std::vector<std::string> arguments = {
                    "Xvfb",      "-displayfd", std::to_string(fds[1]),
                    "-screen",   "0",          "1024x768x24",
                    "-nolisten", "tcp"};
                std::vector<char*> argv = argvOf(arguments);
                const pid_t pid = fork();
                if (pid == 0) {
                    close(fds[0]);
                    const int nothing = open("/dev/null", O_RDWR);
                    dup2(nothing, 0);
                    dup2(nothing, 1);
                    dup2(nothing, 2);
                    execvp(argv[0], argv.data());
                    _exit(127);
                }
                // While the parent held this end, read would never report end of file, and an Xvfb
                // that died early would cost the full 20 seconds.
                close(fds[1]);
                std::string number;
                pollfd p{fds[0], POLLIN, 0};
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                // The number may arrive in pieces; only the newline shows it is complete. "9" and
                // then "9\n" give display ":99".
                while (number.find('\n') == std::string::npos &&
                       std::chrono::steady_clock::now() < end) {
                    if (poll(&p, 1, 100) > 0) {
                        char buffer[16];
                        const ssize_t n = read(fds[0], buffer, sizeof buffer);
                        if (n <= 0) {
                            break;
                        }
                        number.append(buffer, static_cast<std::size_t>(n));
                    }
                }
                close(fds[0]);
                if (number.find('\n') == std::string::npos) {
                    kill(pid, SIGKILL);
                    waitpid(pid, nullptr, 0);
                    serverProblem = "Xvfb did not start";
                } else {
                    server.reset(new x_server());
                    server->_pid = pid;
                    // Appended rather than ":" + ...: GCC 12 at -O3 warns falsely
                    // (-Wrestrict) there.
                    server->_display = std::string(":").append(number, 0, number.find('\n'));
                }
            }
        }
    }
    why = serverProblem;
    return server.get();
}

x_server::~x_server() {
    // kill() with a pid of 0 or below would signal a whole group of processes.
    if (_pid > 0) {
        kill(_pid, SIGTERM);
        waitFor(_pid, std::chrono::seconds(5));
    }
}

run_result runOn(const std::string& display, const std::vector<std::string>& arguments,
                 std::chrono::seconds limit) {
    char name[] = "/tmp/inkpad_test_output_XXXXXX";
    const int fd = mkstemp(name);
    run_result result;
    const int pid = spawn(display, arguments, fd);
    result.exitCode = waitFor(pid, limit);
    // Opened by name to read from the start, as `fd` shares its offset with the child that wrote.
    // A file, unlike a pipe, cannot fill up and block the child during the wait.
    std::ifstream in(name);
    std::stringstream text;
    text << in.rdbuf();
    result.output = text.str();
    close(fd);
    unlink(name);
    return result;
}

int startProgram(const std::string& display, const std::vector<std::string>& arguments,
                 const std::filesystem::path& log) {
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int pid = spawn(display, arguments, fd);
    // The child has its own copy of the descriptor, so the log keeps filling.
    close(fd);
    return pid;
}

// Gives an exit code only if the program handles SIGTERM and exits by itself; dying of the signal
// gives -1.
int stopProgram(int pid, std::chrono::seconds limit) {
    kill(pid, SIGTERM);
    return waitFor(pid, limit);
}

}  // namespace zarn::ink::inkpad::test
