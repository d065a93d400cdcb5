#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/color_codes.h"
#include "host/png_io.h"
#include "tools/inkr/command_setup.h"
#include "tools/inkr/commands.h"
#include "tools/inkr/gl_drawing.h"
#include "tools/inkr/inkr_errors.h"
#include "tools/inkr/message_text.h"
#include "tools/inkr/progress_bar.h"
#include "tools/inkr/view_options.h"

namespace zarn::ink::inkr {

namespace {

namespace fs = std::filesystem;

struct render_options {
    std::vector<std::string> inputs;
    std::string output;
    view_options view;
    std::optional<float> spacing;
    std::string background = "white";
    std::string compression = "fast";
    std::string engine = defaultEngineName;
    configuration_options configuration;
};

// Packed alpha, red, green, blue from the top byte; always opaque: the ink effects write no
// alpha, so ink over a transparent background would stay transparent.
std::uint32_t parseBackground(const std::string& text) {
    auto color = host::parseColor(text);
    if (!color || (text.size() == 9 && text[0] == '#')) {
        throw usage_error("--background " + text + ": not an opaque colour (#RRGGBB or a name)");
    }
    auto byte = [](float channel) { return static_cast<std::uint32_t>(channel * 255.0f + 0.5f); };
    return 0xFF000000u | byte(color->red) << 16 | byte(color->green) << 8 | byte(color->blue);
}

// With one input the output is the PNG's path (or a folder to put it in); with several it is a
// folder, made when missing, that receives one PNG per input named after it.
std::vector<fs::path> outputPaths(const render_options& options) {
    const fs::path output = options.output;
    std::error_code error;
    const bool isFolder = fs::is_directory(output, error);
    if (options.inputs.size() == 1 && !isFolder) {
        return {output};
    }
    if (!isFolder) {
        fs::create_directories(output, error);
        if (error) {
            throw usage_error(output.string() +
                              ": cannot make the output folder: " + error.message());
        }
    }
    std::vector<fs::path> paths;
    std::set<fs::path> seen;
    for (const std::string& input : options.inputs) {
        fs::path path = output / fs::path(input).filename().replace_extension(".png");
        if (!seen.insert(path).second) {
            throw usage_error(input + ": another input would also be written to " + path.string());
        }
        paths.push_back(path);
    }
    return paths;
}

void render(const render_options& options) {
    auto configuration = buildConfiguration(options.configuration);
    if (options.spacing) {
        try {
            configuration->setSampleSpacing(*options.spacing);
        } catch (const std::invalid_argument& error) {
            throw usage_error(std::string("--spacing: ") + error.what());
        }
    }
    const view_request request = viewRequest(options.view);
    const std::uint32_t background = parseBackground(options.background);
    const std::vector<fs::path> outputs = outputPaths(options);

    gl_drawing drawing(options.engine);
    progress_bar progress(options.inputs.size());
    std::size_t failed = 0;
    std::string lastFault;
    for (std::size_t i = 0; i < options.inputs.size(); ++i) {
        try {
            host::ink_document document = loadInk(options.inputs[i], options.configuration.verbose);
            const ink_view view = viewForFile(options.inputs[i], document, request, configuration);
            host::rgba_image image = drawing.render(placeStrokes(document.strokes, view), view,
                                                    configuration, background);
            try {
                host::writePng(outputs[i], image,
                               options.compression == "small" ? host::png_compression::small
                                                              : host::png_compression::fast);
            } catch (const host::png_error& error) {
                throw usage_error(error.what());
            }
        } catch (const usage_error& error) {
            // A bad file does not stop the others; each fault gets its line.
            if (options.inputs.size() == 1) {
                throw;
            }
            progress.clear();
            std::fprintf(stderr, "inkr: %s\n", printable(error.what()).c_str());
            ++failed;
            lastFault = error.what();
        }
        progress.step();
    }
    if (failed == 1) {
        throw usage_error(lastFault);
    }
    if (failed > 1) {
        throw usage_error(std::to_string(failed) + " of " + std::to_string(options.inputs.size()) +
                          " files could not be rendered");
    }
}

}  // namespace

command addRenderCommand(CLI::App& tool) {
    auto options = std::make_shared<render_options>();
    CLI::App* app = tool.add_subcommand(
        "render", "Tessellate and draw ink files into PNG files (the CPU engine, or OpenGL)");
    app->add_option("INPUT", options->inputs, "ink files (JSON or InkML)")->required();
    app->add_option("-o,--output", options->output,
                    "PNG file to write; with several inputs, or when it is an existing folder, a "
                    "folder (made when missing) that gets INPUT.png for each input")
        ->required();
    addViewOptions(*app, options->view);
    app->add_option("--spacing", options->spacing,
                    "distance between curve samples (getSampleSpacing)");
    app->add_option("--background", options->background,
                    "background colour: #RRGGBB or a name such as white (the default)");
    app->add_option("--compression", options->compression,
                    "PNG compression: fast (the default) or small (about a fifth smaller, many "
                    "times slower)")
        ->check(CLI::IsMember({"fast", "small"}));
    addEngineOption(*app, options->engine);
    addConfigurationOptions(*app, options->configuration, true);
    return {app, [options] { render(*options); }};
}

}  // namespace zarn::ink::inkr
