#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tools/inkr/command_setup.h"
#include "tools/inkr/commands.h"
#include "tools/inkr/gl_drawing.h"
#include "tools/inkr/inkr_errors.h"
#include "tools/inkr/view_options.h"

namespace zarn::ink::inkr {

namespace {

struct hit_options {
    std::string input;
    std::string rect;
    view_options view;
    bool json = false;
    configuration_options configuration;
};

pixel_rect parseRect(const std::string& text) {
    std::uint32_t values[4];
    std::string_view rest(text);
    for (int i = 0; i < 4; ++i) {
        auto comma = rest.find(',');
        std::string_view part = rest.substr(0, comma);
        auto result = std::from_chars(part.data(), part.data() + part.size(), values[i]);
        const bool last = i == 3;
        if (result.ec != std::errc() || result.ptr != part.data() + part.size() ||
            (comma == std::string_view::npos) != last) {
            throw usage_error("--rect " + text +
                              ": expected X1,Y1,X2,Y2 as whole numbers of output pixels");
        }
        rest = last ? std::string_view() : rest.substr(comma + 1);
    }
    return {std::min(values[0], values[2]), std::min(values[1], values[3]),
            std::max(values[0], values[2]), std::max(values[1], values[3])};
}

void hit(const hit_options& options) {
    auto configuration = buildConfiguration(options.configuration);
    const pixel_rect rect = parseRect(options.rect);
    const view_request request = viewRequest(options.view);
    host::ink_document document = loadInk(options.input, options.configuration.verbose);
    const ink_view view = viewForFile(options.input, document, request, configuration);
    gl_drawing drawing;
    auto ids = drawing.hit(placeStrokes(document.strokes, view), view, configuration, rect);
    if (options.json) {
        std::string text = "[";
        for (const auto& [id, found] : ids) {
            (void)found;
            text += (text.size() > 1 ? ", " : "") + std::to_string(id);
        }
        std::printf("%s]\n", text.c_str());
    } else {
        for (const auto& [id, found] : ids) {
            (void)found;
            std::printf("%u\n", id);
        }
    }
}

}  // namespace

command addHitCommand(CLI::App& tool) {
    auto options = std::make_shared<hit_options>();
    CLI::App* app = tool.add_subcommand(
        "hit",
        "Run the ids pass and print the ids of the strokes drawn in a rectangle, one per line");
    app->add_option("INPUT", options->input, "ink file (JSON or InkML)")->required();
    app->add_option("--rect", options->rect,
                    "X1,Y1,X2,Y2 in output pixels (those of inkr render's PNG), both ends "
                    "included")
        ->required();
    // The same view options as render, so that the rectangle is in the pixels of its picture.
    addViewOptions(*app, options->view);
    app->add_flag("--json", options->json, "print the ids as a JSON array");
    addConfigurationOptions(*app, options->configuration, true);
    return {app, [options] { hit(*options); }};
}

}  // namespace zarn::ink::inkr
