#pragma once

// The subcommands. Each adds itself to the tool's command line and returns what runs it; a run
// throws usage_error for bad usage or input and anything else for other failures.

#include <functional>

#include <CLI/CLI.hpp>

namespace zarn::ink::inkr {

struct command {
    CLI::App* app;
    std::function<void()> run;
};

command addRenderCommand(CLI::App& tool);
command addHitCommand(CLI::App& tool);
command addStatsCommand(CLI::App& tool);
command addTessellateCommand(CLI::App& tool);
command addReplayCommand(CLI::App& tool);
command addConfigCommand(CLI::App& tool);

}  // namespace zarn::ink::inkr
