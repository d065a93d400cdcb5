/*
 * Writes the geometry a renderer makes from an ink file as one JSON object, starting with the
 * configuration used. By default all strokes go into a single renderer and give one geometry; with
 * --live each stroke is fed point by point into a renderer of its own and gives an entry in an
 * array. The JSON frame is put together by hand around writeGeometryJson, so the pieces must be
 * written in order, and the output is committed only at the end.
 */
#include <memory>
#include <string>

#include "host/configuration_json.h"
#include "ink_renderer/ink_data/ink_data.h"
#include "ink_renderer/ink_renderer.h"
#include "tools/inkr/budgeted_renderer.h"
#include "tools/inkr/command_setup.h"
#include "tools/inkr/commands.h"
#include "tools/inkr/geometry_json.h"
#include "tools/inkr/null_engine.h"
#include "tools/inkr/output_file.h"

namespace zarn::ink::inkr {

namespace {

struct tessellate_options {
    std::string input;
    std::string output;
    // Also decides the shape of the output: one "geometry" object, or a "geometries" array.
    bool live = false;
    configuration_options configuration;
};

// Nests a JSON text under a key: each line but the first is indented, as the first follows the
// key. With two spaces, a brace pair on two lines keeps its first brace in place and has the
// second moved in by two. The indent must consist of spaces, since only those are trimmed at the
// end.
std::string indented(const std::string& text, const std::string& indent) {
    std::string result;
    for (char c : text) {
        result += c;
        if (c == '\n') {
            result += indent;
        }
    }
    // The last line break got an indent that belongs to nothing.
    while (!result.empty() && result.back() == ' ') {
        result.pop_back();
    }
    // One final line break is dropped, so that the caller's comma lands right behind the closing
    // brace.
    if (!result.empty() && result.back() == '\n') {
        result.pop_back();
    }
    return result;
}

void writeGeometryOf(ink::iink_renderer& renderer, output_file& out, const std::string& indent) {
    auto data = std::dynamic_pointer_cast<ink::ink_data>(renderer.getInkData());
    writeGeometryJson(out, *data, renderer.getBounds(), indent);
}

void tessellate(const tessellate_options& options) {
    // Comes before anything is read or opened, and covers the files the configuration options name
    // as well as the ink file.
    refuseOutputOverInputs(options.output, filesRead({options.input}, options.configuration));
    auto configuration = buildConfiguration(options.configuration);
    host::ink_document document = loadInk(options.input, options.configuration.verbose);
    auto engine = createNullEngine();
    // Created after the input has been loaded, so a file that fails to load never gets this far.
    output_file out(options.output);

    std::string text =
        "{\n  \"configuration\": " + indented(host::configurationJson(*configuration), "  ") +
        ",\n";
    if (!options.live) {
        auto renderer = createBudgetedRenderer(configuration, engine, options.input);
        for (const auto& stroke : document.strokes) {
            renderer->addStroke(stroke);
        }
        out.write(text + "  \"live\": false,\n  \"geometry\": ");
        writeGeometryOf(*renderer, out, "  ");
        out.write("\n}\n");
    } else {
        text += "  \"live\": true,\n  \"geometries\": [";
        bool first = true;
        // A stroke without points still gets an entry, from a renderer that was only reset, so
        // entries and strokes match by position.
        for (const auto& stroke : document.strokes) {
            // A fresh renderer per stroke, fed as a pen would feed it.
            auto renderer = createBudgetedRenderer(configuration, engine, options.input);
            auto live = stroke->withoutPoints();
            renderer->reset(live);
            for (const ink::ink_point& point : stroke->points()->points()) {
                live->append(point);
                renderer->updateStroke(live);
            }
            // The first entry is written together with the configuration held in text; after the
            // clear, later ones add only the comma and line break.
            text += first ? "\n    " : ",\n    ";
            first = false;
            out.write(text);
            text.clear();
            writeGeometryOf(*renderer, out, "    ");
        }
        // Without strokes nothing has been written yet: text still holds the whole opening, and
        // the bracket closes an empty array right away.
        text += first ? "]\n}\n" : "\n  ]\n}\n";
        out.write(text);
    }
    out.commit();
}

}  // namespace

command addTessellateCommand(CLI::App& tool) {
    // The callback shares ownership, because parsing and the run itself happen after this function
    // returns.
    auto options = std::make_shared<tessellate_options>();
    CLI::App* app = tool.add_subcommand(
        "tessellate",
        "Write the geometry as JSON: the configuration, the used vertices as [x, y, pressure, "
        "edge], the blocks, the bundles with their pieces, the bounds and the store's size");
    addInkInput(*app, options->input);
    app->add_option("-o,--output", options->output, "JSON file to write; - for standard output")
        ->required();
    app->add_flag("--live", options->live,
                  "feed each stroke point by point into a fresh renderer (reset, then "
                  "updateStroke after each point) and write one geometry per stroke; without "
                  "it, every stroke is added with addStroke into one renderer");
    addConfigurationOptions(*app, options->configuration, true);
    return {app, [options] { tessellate(*options); }};
}

}  // namespace zarn::ink::inkr
