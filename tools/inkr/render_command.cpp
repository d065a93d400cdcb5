#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/color_codes.h"
#include "host/png_io.h"
#include "tools/inkr/command_setup.h"
#include "tools/inkr/commands.h"
#include "tools/inkr/gl_drawing.h"
#include "tools/inkr/inkr_errors.h"
#include "tools/inkr/message_text.h"
#include "tools/inkr/output_file.h"
#include "tools/inkr/parallel_ink.h"
#include "tools/inkr/picture_parts.h"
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
    unsigned threads = 1;
    configuration_options configuration;
    part_options parts;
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

// With one picture the output is the PNG's path (or a folder to put it in: one that exists, or a
// name ending in '/'); with several it is a folder, made when missing, that receives one PNG per
// picture named after it (picture_parts.h).
std::vector<fs::path> outputPaths(const render_options& options,
                                  const std::vector<picture>& pictures) {
    const fs::path output = options.output;
    if (output == "-" && pictures.size() != 1) {
        throw usage_error("-o -: standard output takes one picture; give a folder");
    }
    std::error_code error;
    const bool isFolder = output != "-" && fs::is_directory(output, error);
    const bool namesFolder = !options.output.empty() && options.output.back() == '/';
    if (pictures.size() == 1 && !isFolder && !namesFolder) {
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
    for (const picture& p : pictures) {
        fs::path path = output / (p.stem + ".png");
        if (!seen.insert(path).second) {
            throw usage_error(p.name + ": another input would also be written to " + path.string());
        }
        paths.push_back(path);
    }
    return paths;
}

// Only PNG is written: a picture's file must say so (out.jpg would hold PNG bytes).
void checkPngName(const fs::path& output) {
    if (output == "-" || isStandardOutput(output)) {
        return;  // /dev/stdout too
    }
    std::string extension = output.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension != ".png") {
        throw usage_error(output.string() +
                          ": pictures are written as PNG: give a name ending in .png, - for "
                          "standard output, or a folder (ending in /)");
    }
}

// What drawing one file needs, made without the engine: its strokes placed in output pixels
// (alive while their geometry is drawn); they are tessellated in batches as they are drawn.
struct prepared_file {
    std::string name;
    ink_view view;
    std::vector<std::shared_ptr<host::ink_stroke>> placed;
};

struct render_settings {
    std::shared_ptr<host::ink_configuration> configuration;
    view_request request;
    std::uint32_t background = 0;
    host::png_compression compression = host::png_compression::fast;
    bool verbose = false;  // every warning of the readers
    std::string engine;    // the drawing engine's name
};

prepared_file prepare(const picture& picture, const render_settings& settings, unsigned threads) {
    const std::string& input = picture.name;
    const host::ink_document document =
        picture.document ? *picture.document : loadInk(picture.input, settings.verbose);
    if (document.strokes.empty()) {
        throw usage_error(input + ": no strokes to draw");
    }
    prepared_file file;
    file.name = input;
    view_request request = settings.request;
    request.threads = threads;
    file.view = viewForFile(input, document, request, settings.configuration);
    file.placed = placeStrokes(document.strokes, file.view);
    return file;
}

// `sharers`: the files drawn at once, which share the vertex budget.
void drawAndWrite(gl_drawing& drawing, const prepared_file& file, const fs::path& output,
                  const render_settings& settings, unsigned threads, unsigned sharers) {
    drawn_picture image;
    {
        ink_batches batches(file.placed, settings.configuration, threads, file.name, sharers);
        image = drawing.render([&] { return batches.next(); }, file.view, settings.configuration,
                               settings.background);
    }  // refused: the batches throw before anything is written
    std::vector<std::uint8_t> bytes;
    try {
        const host::parallel_runner engineThreads = drawing.engineThreads();
        bytes = engineThreads ? host::encodePng(image.view(), settings.compression, engineThreads)
                              : host::encodePng(image.view(), settings.compression, threads);
    } catch (const host::png_error& error) {
        throw usage_error(error.what());
    }
    output_file out(output);  // also "-", links and standard output, and the signals' clean-up
    out.write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    out.commit();
}

// The faults of the files that could not be rendered, and the bar counting the pictures done.
// The last line counts input files, not pictures: a file of 20 records that all draw is one
// file drawn, and one with a bad record among them is one drawn in part.
class batch_progress {
public:
    // `units`: the pictures to draw plus the faults found while reading.
    batch_progress(const std::vector<std::string>& inputs, std::size_t units)
        : _files(inputs.size()), _bar(units, units == inputs.size() ? "files" : "pictures") {}

    // A bad file does not stop the others; each fault gets its line, once.
    void fileDone(const std::string& input, const usage_error* fault) {
        std::lock_guard<std::mutex> hold(_lock);
        file_count& count = _counts[input];
        if (fault != nullptr) {
            _bar.clear();
            std::fprintf(stderr, "inkr: %s\n", printable(fault->what()).c_str());
            ++count.failed;
        } else {
            ++count.drawn;
        }
        _bar.step();
    }

    // The batch's last line counts the bad files, which have had their lines already.
    void throwFaults() const {
        std::size_t none = 0, some = 0;  // files of which nothing, or only a part, was drawn
        for (const auto& [input, count] : _counts) {
            if (count.failed > 0) {
                ++(count.drawn == 0 ? none : some);
            }
        }
        if (none == 0 && some == 0) {
            return;
        }
        const std::string of = " of " + std::to_string(_files) + (_files == 1 ? " file" : " files");
        if (some == 0) {
            throw usage_error(std::to_string(none) + of + " could not be drawn");
        }
        const char* verb = some == 1 ? " was" : " were";
        if (none == 0) {
            throw usage_error(std::to_string(some) + of + verb + " drawn only in part");
        }
        throw usage_error(std::to_string(none) + of + " could not be drawn, and " +
                          std::to_string(some) + " more" + verb + " drawn only in part");
    }

private:
    struct file_count {
        std::size_t drawn = 0;   // pictures written
        std::size_t failed = 0;  // faults: of the file, a part or a picture
    };
    std::size_t _files;
    std::mutex _lock;
    std::map<std::string, file_count> _counts;
    progress_bar _bar;
};

// One file: its reading and tessellation run while the engine's context is made.
void renderOne(const picture& input, const fs::path& output, const render_settings& settings,
               unsigned threads) {
    if (settings.engine == cpuEngineName) {
        // The CPU engine has no context bound to a thread: it is made on a second thread while
        // the file is read on this one, so that the reading's memory comes from the main heap.
        // glibc grows a thread's own heap a few pages at a time, each growth a call that holds
        // up every other thread's page faults (some 1,300 of them reading a 5 MB file).
        auto made = std::async(std::launch::async, [&] {
            return std::make_unique<gl_drawing>(settings.engine, threads);
        });
        std::optional<prepared_file> file;
        std::exception_ptr fileFault;
        try {
            file.emplace(prepare(input, settings, threads));
        } catch (...) {
            fileFault = std::current_exception();
        }
        std::unique_ptr<gl_drawing> drawing;
        std::exception_ptr engineFault;
        try {
            drawing = made.get();
        } catch (...) {
            engineFault = std::current_exception();
        }
        if (fileFault) {
            std::rethrow_exception(fileFault);  // the file's fault first, as below
        }
        if (engineFault) {
            std::rethrow_exception(engineFault);
        }
        drawAndWrite(*drawing, *file, output, settings, threads, 1);
        return;
    }
    auto prepared =
        std::async(std::launch::async, [&] { return prepare(input, settings, threads); });
    std::optional<gl_drawing> drawing;
    std::exception_ptr engineFault;
    try {
        drawing.emplace(settings.engine, threads);
    } catch (...) {
        engineFault = std::current_exception();
    }
    const prepared_file file = prepared.get();  // the file's fault first, as before
    if (engineFault) {
        std::rethrow_exception(engineFault);
    }
    drawAndWrite(*drawing, file, output, settings, threads, 1);
}

// Several files: `workers` threads, each with an engine of its own, take the next file until
// none is left; a file's strokes are tessellated on the threads left over.
// `files`: the input files the pictures and faults come from, which the last line counts.
void renderMany(const std::vector<std::string>& files, const std::vector<picture>& inputs,
                const std::vector<fs::path>& outputs, const std::vector<picture_fault>& faults,
                const render_settings& settings, unsigned threads) {
    const auto workers = static_cast<unsigned>(std::min<std::size_t>(threads, inputs.size()));
    const unsigned threadsPerFile = std::max(1u, threads / std::max(workers, 1u));
    batch_progress progress(files, inputs.size() + faults.size());
    for (const picture_fault& f : faults) {
        const usage_error error(f.message);
        progress.fileDone(f.input, &error);  // found while reading: their lines come first
    }
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex faultLock;
    std::exception_ptr fault;  // the first failure that is not a bad file: it stops the batch
    auto work = [&] {
        try {
            gl_drawing drawing(settings.engine, threadsPerFile);
            for (std::size_t i = next++; i < inputs.size() && !stop; i = next++) {
                try {
                    drawAndWrite(drawing, prepare(inputs[i], settings, threadsPerFile), outputs[i],
                                 settings, threadsPerFile, workers);
                    progress.fileDone(inputs[i].input, nullptr);
                } catch (const usage_error& error) {
                    progress.fileDone(inputs[i].input, &error);
                }
            }
        } catch (...) {
            std::lock_guard<std::mutex> hold(faultLock);
            if (!fault) {
                fault = std::current_exception();
            }
            stop = true;
        }
    };
    {
        std::vector<std::jthread> helpers;
        for (unsigned w = 1; w < workers; ++w) {
            helpers.emplace_back(work);
        }
        work();
    }
    if (fault) {
        std::rethrow_exception(fault);
    }
    progress.throwFaults();
}

void render(const render_options& options) {
    render_settings settings;
    settings.configuration = buildConfiguration(options.configuration);
    if (options.spacing) {
        try {
            settings.configuration->setSampleSpacing(*options.spacing);
        } catch (const std::invalid_argument& error) {
            throw usage_error(std::string("--spacing: ") + error.what());
        }
    }
    settings.request = viewRequest(options.view);
    settings.verbose = options.configuration.verbose;
    settings.engine = options.engine;
    settings.background = parseBackground(options.background);
    settings.compression =
        options.compression == "small" ? host::png_compression::small : host::png_compression::fast;
    std::vector<picture_fault> faults;
    const std::vector<picture> pictures =
        picturesOf(options.inputs, options.parts, settings.verbose, faults);
    if (pictures.empty() && faults.size() == 1) {
        throw usage_error(faults.front().message);
    }
    const std::vector<fs::path> outputs = outputPaths(options, pictures);
    for (const fs::path& output : outputs) {
        refuseOutputOverInputs(output, filesRead(options.inputs, options.configuration));
    }
    for (const fs::path& output : outputs) {
        checkPngName(output);  // after: an output over an input is the graver fault
    }
    if (pictures.size() == 1 && faults.empty()) {
        renderOne(pictures[0], outputs[0], settings, options.threads);
    } else {
        renderMany(options.inputs, pictures, outputs, faults, settings, options.threads);
    }
}

}  // namespace

command addRenderCommand(CLI::App& tool) {
    auto options = std::make_shared<render_options>();
    CLI::App* app = tool.add_subcommand(
        "render", "Tessellate and draw ink files into PNG files (the CPU engine, or OpenGL)");
    addInkInput(*app, options->inputs);
    app->add_option("-o,--output", options->output,
                    "PNG file to write, named .png (- for standard output); with several inputs, "
                    "or when it is an existing folder or ends in /, a folder (made when missing) "
                    "that gets INPUT.png for each input")
        ->required();
    addViewOptions(*app, options->view);
    std::string spacingDefault;
    appendFloat(spacingDefault, host::ink_configuration::defaultSampleSpacing);
    app->add_option("--spacing", options->spacing,
                    "distance between curve samples in output pixels (getSampleSpacing; "
                    "default: " +
                        spacingDefault + ", or the --config file's)");
    app->add_option("--background", options->background,
                    "background colour: #RRGGBB or a name such as white (the default)");
    app->add_option("--compression", options->compression,
                    "PNG compression: fast (the default) or small (colour some 15 % smaller, many "
                    "times slower)")
        ->check(CLI::IsMember({"fast", "small"}));
    addEngineOption(*app, options->engine);
    addThreadsOption(*app, options->threads, true);
    addConfigurationOptions(*app, options->configuration, true);
    addPartOptions(*app, options->parts);
    return {app, [options] { render(*options); }};
}

}  // namespace zarn::ink::inkr
