#pragma once

// A headless context made through EGL, without a display or window: desktop OpenGL 3.3 core, or
// OpenGL ES 3.0.

#include <string>

#include <epoxy/egl.h>

namespace zarn::graphics::gl {

enum class egl_api { desktop, es };

class egl_context {
public:
    // Tries Mesa's surfaceless platform, then every EGL device. Throws context_error naming the
    // EGL error of each attempt and the packages that provide a working EGL.
    explicit egl_context(egl_api api);
    ~egl_context();
    egl_context(const egl_context&) = delete;
    egl_context& operator=(const egl_context&) = delete;

    // Makes the context current on the calling thread unless it already is.
    void makeCurrent();
    // Where the context was made, e.g. "EGL surfaceless platform".
    const std::string& platform() const { return _platform; }

private:
    bool tryDisplay(EGLDisplay display, const char* platform, std::string& failures);

    egl_api _api;
    EGLDisplay _display = EGL_NO_DISPLAY;
    EGLContext _context = EGL_NO_CONTEXT;
    EGLSurface _surface = EGL_NO_SURFACE;  // a 1 x 1 pbuffer where surfaceless is unsupported
    std::string _platform;
};

// The name of an EGL error code, e.g. "EGL_BAD_MATCH".
std::string eglErrorName(EGLint error);

}  // namespace zarn::graphics::gl
