#pragma once

// The pad's window and its loop: SDL2 with an OpenGL 3.3 core context, the ink library's GL
// engine on that context, Dear ImGui for the tool bar and the status line.

#include <filesystem>
#include <string>

namespace zarn::ink::inkpad {

struct pad_options {
    std::filesystem::path open;        // a file to open at start
    std::filesystem::path script;      // timed input to replay (input_script.h)
    std::filesystem::path screenshot;  // the window's pixels after the script, as PNG
    bool stats = false;                // frame time and latency at exit, on standard output
    bool vsync = true;
    bool autosave = true;
    std::filesystem::path autosavePath;  // empty: defaultAutosavePath()
    double autosaveSeconds = 30.0;
    int width = 1280;  // window size in window pixels
    int height = 800;
    bool pressureCurve = true;  // mouse pressure from speed (speed_pressure.h)
    bool ui = true;             // tool bar and status line
};

// Runs the pad until the window is closed or the script ends. Returns the exit code: 0, or 1
// after an error it printed (no display, a script or file that cannot be read).
int runPad(const pad_options& options);

}  // namespace zarn::ink::inkpad
