/*
 * Opens an SDL window with an OpenGL 3.3 core context and sets up Dear ImGui on it. The
 * constructor brings up SDL, the window, the context and ImGui in that order; when the window or
 * context fails it closes what it opened before throwing, because no destructor runs for an object
 * whose constructor threw. A frame's interface is built between beginUi and endUi, and present
 * then shows the result. The size and scale are those of the last measure, so it has to run again
 * after the window changes.
 */
#include "tools/inkpad/gl_window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include "tools/inkpad/page_renderer.h"

namespace zarn::ink::inkpad {

gl_window::gl_window(int width, int height, bool vsync, bool quiet) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the pad takes SIGTERM and SIGINT itself
    // The click that brings the window to the front also arrives as a press, instead of being
    // swallowed.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as not set. This comes before SDL starts, so there
    // is nothing to close yet.
    if ((display == nullptr || *display == '\0') && (wayland == nullptr || *wayland == '\0')) {
        throw no_window(
            "no display: DISPLAY and WAYLAND_DISPLAY are not set (inkpad needs a "
            "window; run it under X11 or Wayland, or under xvfb-run)");
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) {
        throw no_window(std::string("cannot open a window: ") + SDL_GetError());
    }
    // Without a reachable display SDL falls back to drivers that show nothing (offscreen,
    // dummy): a pad there would wait for input that can never come. Only a driver asked for by
    // name (SDL_VIDEODRIVER) is taken as meant.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy" || driver == "evdev") &&
        (asked == nullptr || driver != asked)) {
        SDL_Quit();
        throw no_window(std::string("no display can be reached (DISPLAY=") +
                        (display != nullptr ? display : "") +
                        "): inkpad needs a window; run it under X11 or Wayland, or under xvfb-run");
    }
    // SDL reads these attributes when it creates the window and context, so they have to be set
    // first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    _window =
        SDL_CreateWindow("inkpad", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                         SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (_window == nullptr) {
        // The message is copied first, as it lives in SDL's own storage and the closing calls may
        // change it.
        const std::string why = SDL_GetError();
        SDL_Quit();
        throw no_window("cannot open a window: " + why);
    }
    _context = SDL_GL_CreateContext(_window);
    if (_context == nullptr) {
        const std::string why = SDL_GetError();
        SDL_DestroyWindow(_window);
        SDL_Quit();
        throw no_window("no OpenGL 3.3 core context: " + why);
    }
    SDL_GL_MakeCurrent(_window, _context);
    // The swap interval belongs to the current context, hence the order. A failure is reported
    // only when vsync was asked for and quiet is off.
    if (SDL_GL_SetSwapInterval(vsync ? 1 : 0) != 0 && vsync && !quiet) {
        std::fprintf(stderr, "inkpad: vsync is not available: %s\n", SDL_GetError());
    }
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // no imgui.ini in the user's folder
    // The pointer's shape is the tool's (tool_cursors.h), an arrow over the bar.
    ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    ImGui::StyleColorsLight();
    ImGui_ImplSDL2_InitForOpenGL(_window, _context);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    _imgui = true;
    measure();
}

// Goes in the reverse order of the constructor: ImGui's renderer frees GL objects, which needs the
// context to be there still.
gl_window::~gl_window() {
    if (_imgui) {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
    }
    SDL_GL_DeleteContext(_context);
    SDL_DestroyWindow(_window);
    SDL_Quit();
}

// The scales turn window units into drawable pixels: on a dense display, a window 800 wide with a
// drawable 1600 wide gives 2.
void gl_window::measure() {
    int w = 0, h = 0, ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(_window, &w, &h);
    SDL_GetWindowSize(_window, &ww, &wh);
    // A drawable of size 0 counts as 1, so the width and height are never 0 after this.
    w = std::max(w, 1);
    h = std::max(h, 1);
    _scaleX = ww > 0 ? static_cast<float>(w) / static_cast<float>(ww) : 1.0f;
    _scaleY = wh > 0 ? static_cast<float>(h) / static_cast<float>(wh) : 1.0f;
    _width = static_cast<std::uint32_t>(w);
    _height = static_cast<std::uint32_t>(h);
}

float gl_window::maxViewport() const {
    // GL gives a limit for the width and one for the height, and the smaller is used for both. The
    // starting values stand if the query writes nothing.
    GLint limits[2] = {16384, 16384};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, limits);
    return static_cast<float>(std::min(limits[0], limits[1]));
}

void gl_window::beginUi() {
    // Both backends go before ImGui::NewFrame, which uses the display size and input they supply.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
}

void gl_window::endUi() {
    ImGui::Render();
    // Draws into whichever framebuffer is bound, so the window's has to be bound by then.
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

host::rgba_image gl_window::readBack() const {
    host::rgba_image image;
    image.width = _width;
    image.height = _height;
    // Widened before multiplying, so that the byte count is not worked out in 32 bits where
    // std::size_t is larger.
    image.pixels.resize(std::size_t{image.width} * image.height * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // Reads the frame not yet shown, so this belongs before present: after a swap the back
    // buffer's contents are undefined.
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, static_cast<GLsizei>(image.width), static_cast<GLsizei>(image.height),
                 GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
    // GL delivers the bottom row first.
    flipRows(image);
    return image;
}

void gl_window::present() {
    SDL_GL_SwapWindow(_window);
}

}  // namespace zarn::ink::inkpad
