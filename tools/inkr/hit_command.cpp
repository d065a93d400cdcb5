/*
 * Prints the ids of the strokes found in a rectangle of output pixels. The options become a
 * configuration, a rectangle and a view request first; then a second thread reads, places and
 * tessellates the file while the calling thread makes the engine. Both meet before the search,
 * which goes through the engine's ids pass or, with --all, through the triangle strips without an
 * engine. A rectangle wholly outside the image skips tessellation and search and gives an empty
 * result.
 */
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/strip_hit_test.h"
#include "ink_renderer/ink_data/ink_data.h"
#include "tools/inkr/command_setup.h"
#include "tools/inkr/commands.h"
#include "tools/inkr/gl_drawing.h"
#include "tools/inkr/inkr_errors.h"
#include "tools/inkr/parallel_ink.h"
#include "tools/inkr/view_options.h"

namespace zarn::ink::inkr {

namespace {

struct hit_options {
    std::string input;
    std::string rect;
    view_options view;
    bool json = false;
    bool all = false;
    std::string engine = defaultEngineName;
    unsigned threads = 1;
    configuration_options configuration;
};

// Corners in output pixels, in either order; they may lie outside the image.
struct signed_rect {
    std::int64_t x1, y1, x2, y2;  // both ends included, x1 <= x2, y1 <= y2
};

// Coordinates up to this magnitude are accepted: far beyond any image, and exact as doubles.
constexpr std::int64_t maxRectCoordinate = std::int64_t{1} << 40;

// Reads four numbers and sorts the corners, so 10,20,5,8 becomes x1 5, y1 8, x2 10, y2 20. Throws
// usage_error for text of another form.
signed_rect parseRect(const std::string& text) {
    std::int64_t values[4];
    std::string_view rest(text);
    for (int i = 0; i < 4; ++i) {
        auto comma = rest.find(',');
        std::string_view part = rest.substr(0, comma);
        auto result = std::from_chars(part.data(), part.data() + part.size(), values[i]);
        const bool last = i == 3;
        // Each part must be a number to its last character, so an empty part, a space or a plus
        // sign is refused. A comma must follow the first three and none the fourth. The range
        // tests come last because a failed conversion leaves the value unset.
        if (result.ec != std::errc() || result.ptr != part.data() + part.size() ||
            (comma == std::string_view::npos) != last || values[i] > maxRectCoordinate ||
            values[i] < -maxRectCoordinate) {
            throw usage_error("--rect " + text +
                              ": expected X1,Y1,X2,Y2 as whole numbers of output pixels");
        }
        rest = last ? std::string_view() : rest.substr(comma + 1);
    }
    return {std::min(values[0], values[2]), std::min(values[1], values[3]),
            std::max(values[0], values[2]), std::max(values[1], values[3])};
}

// The rectangle within the image, or nothing when it lies wholly outside.
std::optional<pixel_rect> clipped(const signed_rect& rect, const image_size& size) {
    const std::int64_t right = std::int64_t{size.width} - 1;
    const std::int64_t bottom = std::int64_t{size.height} - 1;
    if (rect.x2 < 0 || rect.y2 < 0 || rect.x1 > right || rect.y1 > bottom) {
        return std::nullopt;
    }
    // After the overlap test, clamping leaves both ends within the image, so the casts lose
    // nothing: in an image of 100 x 50, -5,10,150,20 becomes 0,10,99,20.
    return pixel_rect{static_cast<std::uint32_t>(std::max<std::int64_t>(rect.x1, 0)),
                      static_cast<std::uint32_t>(std::max<std::int64_t>(rect.y1, 0)),
                      static_cast<std::uint32_t>(std::min(rect.x2, right)),
                      static_cast<std::uint32_t>(std::min(rect.y2, bottom))};
}

// Every stroke whose triangle strip reaches into the pixels of `rect` (their whole area, edges
// included), covered by later strokes or not.
std::map<unsigned int, bool> allStrokesIn(const ink_data& data, const pixel_rect& rect) {
    std::map<unsigned int, bool> ids;
    // Pixel n covers n to n + 1, so the far corner moves out by one: a rectangle of the single
    // pixel 3,3 is the area from 3 to 4 both ways.
    host::findStrokesInArea(
        data,
        {static_cast<double>(rect.x1), static_cast<double>(rect.y1),
         static_cast<double>(rect.x2) + 1.0, static_cast<double>(rect.y2) + 1.0},
        ids);
    return ids;
}

void hit(const hit_options& options) {
    // Comes before the ink is loaded, because the vertex budget loadInk applies is that of the
    // last configuration built.
    auto configuration = buildConfiguration(options.configuration);
    const signed_rect rect = parseRect(options.rect);
    view_request request = viewRequest(options.view);
    request.threads = options.threads;
    // The file is read and tessellated while the engine's context is made.
    struct prepared_file {
        ink_view view;
        std::optional<pixel_rect> inside;
        // The ink's blocks hold their strokes weakly and cannot give an id once the stroke is
        // gone.
        std::vector<std::shared_ptr<host::ink_stroke>> placed;  // alive while drawn
        host::tessellated_ink ink;
    };
    // The task refers to this function's variables; the future waits for it when destroyed, so
    // they outlive the task even if an exception leaves early.
    auto prepared = std::async(std::launch::async, [&] {
        host::ink_document document = loadInk(options.input, options.configuration.verbose);
        prepared_file file;
        file.view = viewForFile(options.input, document, request, configuration);
        file.inside = clipped(rect, file.view.size);
        if (file.inside) {
            file.placed = placeStrokes(document.strokes, file.view);
            file.ink = tessellateInk(file.placed, configuration, options.threads, options.input);
        }
        return file;
    });
    std::optional<gl_drawing> drawing;
    std::exception_ptr engineFault;
    // A failure to make the engine is kept back, not thrown: an error in the file is reported
    // first, and a rectangle outside the image needs no engine at all.
    if (!options.all) {
        try {
            drawing.emplace(options.engine, options.threads);
        } catch (...) {
            engineFault = std::current_exception();
        }
    }
    const prepared_file file = prepared.get();
    std::map<unsigned int, bool> ids;
    if (file.inside) {
        if (options.all) {
            ids = allStrokesIn(*std::static_pointer_cast<ink_data>(file.ink.data), *file.inside);
        } else {
            if (engineFault) {
                std::rethrow_exception(engineFault);
            }
            ids = drawing->hit(file.ink.data, file.view, configuration, *file.inside);
        }
    }
    if (options.json) {
        std::string text = "[";
        for (const auto& [id, found] : ids) {
            (void)found;
            // The text is longer than its bracket once an id is in it, so only later ids get a
            // comma; no ids give [].
            text += (text.size() > 1 ? ", " : "") + std::to_string(id);
        }
        std::printf("%s]\n", text.c_str());
    } else {
        // The map holds each id once and in rising order.
        for (const auto& [id, found] : ids) {
            (void)found;
            std::printf("%u\n", id);
        }
    }
}

}  // namespace

command addHitCommand(CLI::App& tool) {
    // The parser writes into these options by reference and the returned function owns them, so
    // the command must be kept until parsing and running are over.
    auto options = std::make_shared<hit_options>();
    CLI::App* app = tool.add_subcommand(
        "hit",
        "Print the ids of the strokes drawn in a rectangle, one per line: by the ids pass the "
        "stroke on top at each pixel, with --all every stroke there");
    addInkInput(*app, options->input);
    app->add_option("--rect", options->rect,
                    "X1,Y1,X2,Y2 in output pixels (those of inkr render's PNG), both ends "
                    "included; the part outside the image holds nothing")
        ->required();
    // The same view options as render, so that the rectangle is in the pixels of its picture.
    addViewOptions(*app, options->view);
    addEngineOption(*app, options->engine);
    app->add_flag("--json", options->json, "print the ids as a JSON array");
    app->add_flag("--all", options->all,
                  "every stroke whose geometry reaches into the rectangle, also where later "
                  "strokes cover it (computed on the CPU from the triangle strips); without it, "
                  "the ids pass finds the stroke on top at each pixel");
    addThreadsOption(*app, options->threads, false);
    addConfigurationOptions(*app, options->configuration, true);
    return {app, [options] { hit(*options); }};
}

}  // namespace zarn::ink::inkr
