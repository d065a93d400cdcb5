/*
 * Adds the config subcommand, whose run builds the configuration from the parsed options and
 * prints it to standard output.
 */
#include <cstdio>
#include <memory>

#include "host/configuration_json.h"
#include "tools/inkr/command_setup.h"
#include "tools/inkr/commands.h"

namespace zarn::ink::inkr {

command addConfigCommand(CLI::App& tool) {
    auto options = std::make_shared<configuration_options>();
    CLI::App* app = tool.add_subcommand(
        "config",
        "Print the configuration as JSON: the defaults, or with --config the values in effect");
    addConfigurationOptions(*app, *options, false);
    // The lambda shares ownership of the options, which the parser fills through references after
    // this function has returned.
    return {app, [options] {
                auto configuration = buildConfiguration(*options);
                std::fputs(host::configurationJson(*configuration).c_str(), stdout);
            }};
}

}  // namespace zarn::ink::inkr
