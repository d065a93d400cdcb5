#pragma once

// An X server for the window tests: Xvfb on a display of its own choosing, started once for
// the test program and stopped at its end, and programs run against it.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zarn::ink::inkpad::test {

class x_server {
public:
    // The program's server, started on first use; nullptr with `why` set when none can be
    // started (Xvfb not installed, or it fails to start).
    static x_server* shared(std::string& why);

    const std::string& display() const { return _display; }
    ~x_server();

private:
    x_server() = default;
    int _pid = -1;
    std::string _display;
};

struct run_result {
    int exitCode = -1;   // -1 when it was killed after the time limit
    std::string output;  // standard output and standard error
};

// Runs `arguments` (the program first, searched in PATH) with DISPLAY set to `display` (unset
// when empty), standard input empty, within `limit`.
run_result runOn(const std::string& display, const std::vector<std::string>& arguments,
                 std::chrono::seconds limit);

// Starts `arguments` in the background; stop it with stopProgram.
int startProgram(const std::string& display, const std::vector<std::string>& arguments,
                 const std::filesystem::path& log);
// Sends SIGTERM, waits up to `limit` and returns the exit code (-1 if it had to be killed).
int stopProgram(int pid, std::chrono::seconds limit);

// Whether `program` is found in PATH.
bool installed(const std::string& program);

}  // namespace zarn::ink::inkpad::test
