#pragma once

// The command line's faults that CLI11 would report vaguely ("A subcommand is required" for a
// typo, a missing option before an unknown one), found before it parses, each named with the
// closest valid word.

#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace zarn::ink::inkr {

// The candidate nearest to `word` by edit distance (insertions, deletions, substitutions and
// swaps of neighbours), if it is near enough to be a likely typo; ties go to the first.
std::optional<std::string> closestName(const std::string& word,
                                       const std::vector<std::string>& candidates);

struct command_line_fault {
    std::string message;  // one line, without the leading "inkr: "
    std::string helpFor;  // "inkr" or "inkr SUBCOMMAND": where --help describes the options
};

// A missing or unknown subcommand, or an option the tool or the subcommand does not have; none
// when the command line is left to CLI11 (--help and --version among them).
std::optional<command_line_fault> findCommandLineFault(const CLI::App& tool,
                                                       const std::vector<std::string>& arguments);

// "inkr SUBCOMMAND" when the arguments start with one of the tool's subcommands, else "inkr":
// whose --help a fault CLI11 finds (a missing option, a value out of range) points to.
std::string helpCommandFor(const CLI::App& tool, const std::vector<std::string>& arguments);

// What --help says about the exit codes, for every subcommand too.
extern const char* const kExitCodesHelp;

}  // namespace zarn::ink::inkr
