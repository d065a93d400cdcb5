#pragma once

// The pad's window and its loop: SDL2 with an OpenGL 3.3 core context, the ink library's GL
// engine on that context, Dear ImGui for the tool bar and the status line. Everything else is
// the session's (pad_session.h).

#include <filesystem>
#include <string>

#include "tools/inkpad/pad_session.h"

namespace zarn::ink::inkpad {

struct pad_options {
    std::filesystem::path open;        // a file to open at start
    std::filesystem::path script;      // timed input to replay (input_script.h)
    std::filesystem::path screenshot;  // the window's pixels after the script, as PNG
    bool stats = false;                // frame time and latency at exit, on standard output
    bool vsync = true;
    session_options session;
    int width = 1280;  // window size in window pixels
    int height = 800;
    bool ui = true;  // tool bar and status line
};

// Runs the pad until the window is closed, the script ends or a signal ends it. Returns the exit
// code: 0; 1 after an error it printed (a script or file that cannot be read, work that could not
// be kept); 2 when no window can be opened (no display).
int runPad(const pad_options& options);

}  // namespace zarn::ink::inkpad
