// inkr: renders, hit-tests and inspects ink files with the ink renderer.
// Exit codes: 0 success, 2 bad usage or bad input (one line on standard error naming the file and
// the fault), 1 any other failure.

#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "host/formats/format_registry.h"
#include "tools/inkr/command_line.h"
#include "tools/inkr/commands.h"
#include "tools/inkr/inkr_errors.h"
#include "tools/inkr/message_text.h"

int main(int argc, char** argv) {
    using namespace zarn::ink::inkr;
    CLI::App tool(
        "inkr: render, hit-test and inspect digital ink. It reads ink files of every "
        "format in docs/formats.md, told by their bytes: " +
            zarn::ink::host::inkFormatTitles() + ".",
        "inkr");
    tool.require_subcommand(1);
    tool.set_version_flag("--version", "inkr " INKR_VERSION);
    tool.footer(kExitCodesHelp);
    const std::vector<command> commands = {
        addRenderCommand(tool),     addHitCommand(tool),    addStatsCommand(tool),
        addTessellateCommand(tool), addReplayCommand(tool), addConfigCommand(tool),
    };
    for (const command& c : commands) {
        c.app->footer(kExitCodesHelp);
    }
    // The program name is dropped, so an argc of 3 leaves two strings. With an argc of 0 there is
    // no name to skip, and starting at argv + 1 would put the start of the range past its end.
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (auto fault = findCommandLineFault(tool, arguments)) {
        std::fprintf(stderr, "inkr: %s (see %s --help)\n", printable(fault->message).c_str(),
                     fault->helpFor.c_str());
        return exitUsage;
    }
    try {
        tool.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // CLI11 also throws for --help and --version, with exit code 0. Its codes for real errors
        // are its own, so those are replaced by exitUsage below.
        if (error.get_exit_code() == 0) {
            return tool.exit(error);  // --help, --version
        }
        std::fprintf(stderr, "inkr: %s (see %s --help)\n", printable(error.what()).c_str(),
                     helpCommandFor(tool, arguments).c_str());
        return exitUsage;
    }
    try {
        for (const command& c : commands) {
            // require_subcommand(1) lets exactly one command through the parse, so a single run()
            // is called.
            if (c.app->parsed()) {
                c.run();
            }
        }
        return exitSuccess;
    } catch (const usage_error& error) {
        // usage_error and bad_alloc both derive from std::exception, so their handlers have to
        // come before the general one; otherwise bad input would exit with 1.
        std::fprintf(stderr, "inkr: %s\n", printable(error.what()).c_str());
        return exitUsage;
    } catch (const std::bad_alloc&) {
        // A fixed text, since printable builds a string and could itself run out of memory.
        std::fprintf(stderr, "inkr: out of memory\n");
        return exitFailure;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "inkr: %s\n", printable(error.what()).c_str());
        return exitFailure;
    }
}
