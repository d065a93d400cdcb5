#pragma once

// What every subcommand shares: the --config option, reading its inputs and building the
// configuration.

#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "host/ink_configuration.h"
#include "host/ink_document.h"

namespace zarn::ink::inkr {

struct configuration_options {
    std::string configFile;
    bool simple = false;
    bool verbose = false;
};

// Adds --config FILE.json and, when `withSimple` (the commands that read ink), --simple (straight
// segments instead of the smoothed curve) and --verbose (the readers' notes too) to `command`.
void addConfigurationOptions(CLI::App& command, configuration_options& options, bool withSimple);

// The defaults, then the file's values, then --simple. Throws usage_error naming the file.
std::shared_ptr<host::ink_configuration> buildConfiguration(const configuration_options& options);

// Reads an ink file and prints its warnings to standard error, and with `verbose` its notes (what
// the reader left out that cannot change a picture). Throws usage_error naming the file.
host::ink_document loadInk(const std::string& path, bool verbose);

}  // namespace zarn::ink::inkr
