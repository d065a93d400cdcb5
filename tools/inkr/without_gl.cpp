// render and hit need the OpenGL engine; a build without it still offers them, so that the
// command line is the same everywhere, and says why they cannot run.

#include <memory>
#include <stdexcept>

#include "tools/inkr/command_setup.h"
#include "tools/inkr/commands.h"

namespace zarn::ink::inkr {

namespace {

command unavailable(CLI::App& tool, const char* name, const char* description) {
    CLI::App* app = tool.add_subcommand(name, description);
    app->allow_extras();
    auto options = std::make_shared<configuration_options>();
    addConfigurationOptions(*app, *options, true);
    return {app, [options] {
                throw std::runtime_error("this inkr was built without the OpenGL engine");
            }};
}

}  // namespace

command addRenderCommand(CLI::App& tool) {
    return unavailable(tool, "render", "Draw ink files to PNG (needs the OpenGL engine)");
}

command addHitCommand(CLI::App& tool) {
    return unavailable(tool, "hit",
                       "Print the ids of strokes in a rectangle (needs the OpenGL engine)");
}

}  // namespace zarn::ink::inkr
