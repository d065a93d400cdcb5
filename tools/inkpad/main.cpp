// inkpad: a drawing pad on the ink library, in a window. Pen, highlighter, partial and whole
// eraser, rectangle and lasso selection, pan and zoom; undo and redo; JSON and InkML files; PNG
// export; an autosave per running pad; scripted input for tests and measurement. `inkpad --help`
// lists the options.

#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>

#include "host/formats/format_registry.h"
#include "tools/inkpad/pad_window.h"

// Reads the command line into options and hands them to runPad, whose result is the exit code. A
// command line that cannot be used ends with 2 before runPad is called.
int main(int argc, char** argv) {
    zarn::ink::inkpad::pad_options options;
    CLI::App app("inkpad: draw with the ink renderer", "inkpad");
    app.set_version_flag("--version", "inkpad " INKPAD_VERSION);
    // CLI11 keeps references to these and fills them during parse(), so they must outlive that
    // call, and their initial values are what an option left out keeps. The negative flags need
    // locals because the options store the opposite sense.
    std::string open, script, screenshot, autosave, size, pressure = "speed";
    bool noVsync = false, noAutosave = false, noUi = false;
    app.add_option("file", open,
                   "ink file to open, of any format in docs/formats.md, told by its bytes: " +
                       zarn::ink::host::inkFormatTitles());
    app.add_option("--script", script, "replay the timed input events of FILE.json, then quit");
    app.add_option("--screenshot", screenshot, "after the script, write the window to OUT.png");
    app.add_flag("--stats", options.stats,
                 "print frame time by kind of frame and input-to-present latency (median, p99, "
                 "max) at exit");
    app.add_flag("--no-vsync", noVsync, "present frames as fast as they are made");
    app.add_option("--autosave", autosave,
                   "the folder where unsaved work is kept, one file per running pad (default: "
                   "the state folder, $XDG_STATE_HOME/inkpad)");
    app.add_flag("--no-autosave", noAutosave, "keep no autosave and recover none");
    app.add_option("--autosave-seconds", options.session.autosaveSeconds, "time between autosaves")
        ->check(CLI::PositiveNumber);
    app.add_option("--size", size, "window size WxH in window pixels (default 1280x800)");
    app.add_option("--pressure", pressure,
                   "mouse pressure: speed (slow is wide) or constant (the nominal width)")
        ->check(CLI::IsMember({"speed", "constant"}));
    app.add_flag("--no-ui", noUi, "start without the tool bar and status line (Tab toggles)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // CLI11 reports --help and --version through the same exception type, with exit code 0;
        // app.exit prints their text and returns that code.
        if (error.get_exit_code() == 0) {
            return app.exit(error);  // --help, --version
        }
        std::fprintf(stderr, "inkpad: %s (see inkpad --help)\n", error.what());
        return 2;
    }
    if (!size.empty()) {
        int w = 0, h = 0;
        char end = 0;
        // The extra %c catches trailing text: "1280x800" converts two items and is accepted,
        // "1280x800px" converts three and "1280" one, and both are refused. The limits apply to
        // each side, so 64x64 is the smallest window.
        if (std::sscanf(size.c_str(), "%dx%d%c", &w, &h, &end) != 2 || w < 64 || h < 64 ||
            w > 16384 || h > 16384) {
            std::fprintf(stderr, "inkpad: --size must be WxH from 64 to 16384, not \"%s\"\n",
                         size.c_str());
            return 2;
        }
        // Set only when --size was given; otherwise the sizes that pad_options starts with stand.
        options.width = w;
        options.height = h;
    }
    options.open = open;
    options.script = script;
    options.screenshot = screenshot;
    options.vsync = !noVsync;
    options.session.autosave = !noAutosave;
    options.session.autosaveFolder = autosave;
    // The IsMember check has left just two possible words, so anything but "speed" here is
    // "constant".
    options.session.speedPressure = pressure == "speed";
    options.ui = !noUi;
    return zarn::ink::inkpad::runPad(options);
}
