#pragma once

// Runs the inkr program as a user would, with its output captured, in a scratch folder that is
// removed afterwards.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zarn::ink::inkr::test {

struct run_result {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs INKR_PATH with `arguments` in `folder`; standard input is empty.
run_result runInkr(const std::vector<std::string>& arguments, const std::filesystem::path& folder);

// The same with standard output and standard error on a terminal (a pseudo-terminal whose output
// is returned in `err`).
run_result runInkrOnTerminal(const std::vector<std::string>& arguments,
                             const std::filesystem::path& folder);

std::string readText(const std::filesystem::path& path);
void writeText(const std::filesystem::path& path, const std::string& text);

// The examples folder of the source tree.
std::filesystem::path examplesFolder();

struct inkr_test : ::testing::Test {
    std::filesystem::path dir;
    void SetUp() override;
    void TearDown() override;
    run_result run(const std::vector<std::string>& arguments) { return runInkr(arguments, dir); }
    std::size_t filesIn(const std::filesystem::path& folder) const;
};

}  // namespace zarn::ink::inkr::test
