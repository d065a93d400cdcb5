#include "tools/inkr/command_setup.h"

#include <cstdio>

#include "host/configuration_json.h"
#include "tools/inkr/inkr_errors.h"
#include "tools/inkr/message_text.h"

namespace zarn::ink::inkr {

void addConfigurationOptions(CLI::App& command, configuration_options& options, bool withSimple) {
    command.add_option("--config", options.configFile,
                       "JSON file with configuration values by operation name (see inkr config)");
    if (withSimple) {
        command.add_flag("--verbose", options.verbose,
                         "also report what the reader left out that cannot change a picture "
                         "(timestamps, trace views, channels such as time)");
        command.add_flag("--simple", options.simple,
                         "tessellate with straight segments instead of the smoothed curve");
    }
}

std::shared_ptr<host::ink_configuration> buildConfiguration(const configuration_options& options) {
    auto configuration = std::make_shared<host::ink_configuration>();
    if (!options.configFile.empty()) {
        try {
            host::readConfigurationFile(options.configFile, *configuration);
        } catch (const host::ink_file_error& error) {
            throw usage_error(error.what());
        }
    }
    if (options.simple) {
        configuration->setSmoothing(false);
    }
    return configuration;
}

host::ink_document loadInk(const std::string& path, bool verbose) {
    try {
        host::ink_document document = host::readInkFile(path);
        for (const std::string& warning : document.warnings) {
            std::fprintf(stderr, "inkr: warning: %s\n", printable(warning).c_str());
        }
        if (verbose) {
            for (const std::string& note : document.notes) {
                std::fprintf(stderr, "inkr: note: %s\n", printable(note).c_str());
            }
        }
        return document;
    } catch (const host::ink_file_error& error) {
        throw usage_error(error.what());
    }
}

}  // namespace zarn::ink::inkr
