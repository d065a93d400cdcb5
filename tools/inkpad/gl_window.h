#pragma once

// The pad's window: SDL2 with an OpenGL 3.3 core context current on the calling thread, and
// Dear ImGui on it for the tool bar. Everything made with the context (the engine, the layers)
// must be released before this goes.

#include <cstdint>
#include <stdexcept>

#include <SDL.h>

#include "host/png_io.h"

namespace zarn::ink::inkpad {

// No window can be had (no display, or one SDL cannot reach): the pad says so and ends with
// exit code 2.
class no_window : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class gl_window {
public:
    // Throws no_window. `vsync`: present frames at the display's rate where it can; `quiet`:
    // say nothing when it cannot.
    gl_window(int width, int height, bool vsync, bool quiet);
    ~gl_window();
    gl_window(const gl_window&) = delete;
    gl_window& operator=(const gl_window&) = delete;

    SDL_Window* window() const { return _window; }
    // The drawable's size in pixels and drawable pixels per window pixel.
    std::uint32_t drawableWidth() const { return _width; }
    std::uint32_t drawableHeight() const { return _height; }
    float scaleX() const { return _scaleX; }
    float scaleY() const { return _scaleY; }
    // Reads the sizes again (after the window was resized).
    void measure();
    // The largest viewport side the GL implementation allows.
    float maxViewport() const;

    void beginUi();
    void endUi();
    // The frame drawn so far, top row first.
    host::rgba_image readBack() const;
    void present();

private:
    SDL_Window* _window = nullptr;
    SDL_GLContext _context = nullptr;
    bool _imgui = false;
    std::uint32_t _width = 1;
    std::uint32_t _height = 1;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
};

}  // namespace zarn::ink::inkpad
