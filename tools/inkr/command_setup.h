#pragma once

// What every subcommand shares: the --config option, reading its inputs and building the
// configuration.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "host/ink_configuration.h"
#include "host/ink_document.h"

namespace zarn::ink::inkr {

struct configuration_options {
    std::string configFile;
    bool simple = false;
    bool verbose = false;
    std::optional<std::uint64_t> maxVertices;  // default: defaultVertexBudget()
};

// Adds the required INPUT positional: one ink file, or with a vector one or more. "-" is refused
// while the command line is read: standard input is not read, and a file of that name is ./-.
void addInkInput(CLI::App& command, std::string& input);
void addInkInput(CLI::App& command, std::vector<std::string>& inputs);

// Adds --config FILE.json and, when `withSimple` (the commands that read ink), --simple (straight
// segments instead of the smoothed curve), --verbose (the readers' notes too) and
// --max-vertices N (the vertex budget) to `command`.
void addConfigurationOptions(CLI::App& command, configuration_options& options, bool withSimple);

// The defaults, then the file's values, then --simple, with the vertex budget of --max-vertices
// (or the default) attached. Throws usage_error naming the file.
std::shared_ptr<host::ink_configuration> buildConfiguration(const configuration_options& options);

// Every file a command reads: its ink files and the --config file.
std::vector<std::filesystem::path> filesRead(const std::vector<std::string>& inks,
                                             const configuration_options& options);

// Reads an ink file and prints its warnings to standard error, and with `verbose` its notes (what
// the reader left out that cannot change a picture). Throws usage_error naming the file, also
// when the strokes need more vertices than the budget of the last buildConfiguration allows
// (estimated before anything is tessellated).
host::ink_document loadInk(const std::string& path, bool verbose);

// What loadInk does with a document once read, for one read otherwise (a record or page of a
// file): the budget's estimate, then the warnings and, with `verbose`, the notes. Throws
// usage_error naming `name` when the budget refuses it.
void acceptInk(const host::ink_document& document, const std::string& name, bool verbose);

}  // namespace zarn::ink::inkr
