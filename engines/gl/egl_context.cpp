/*
 * Creates a headless OpenGL or OpenGL ES context through EGL and keeps the handles needed to make
 * it current again and to destroy it. The constructor checks that the client libraries load, then
 * offers one display after another to tryDisplay and stops at the first that yields a current
 * context. Each refused display adds its reason to one shared string, which becomes the
 * exception's message if none works. The members that hold the handles are set only on success, so
 * the destructor and makeCurrent deal with a complete context.
 */
#include "engines/gl/egl_context.h"

#include <dlfcn.h>

#include <cstring>
#include <string_view>
#include <vector>

#include "engines/gl/gl_engine.h"

namespace zarn::graphics::gl {

namespace {

constexpr const char* installHint =
    "install a working EGL with Mesa's drivers (Debian: apt-get install libegl1 libegl-mesa0 "
    "libgl1-mesa-dri libgl1 libepoxy0)";

// Compares whole space-separated names, so a name that is only the beginning of a longer one does
// not match. For "A BC" it tests positions 0 to 1, then 2 to 4, and stops when start reaches 5. A
// null list, which eglQueryString returns on failure, counts as offering nothing.
bool hasExtension(const char* extensions, std::string_view name) {
    if (extensions == nullptr) {
        return false;
    }
    std::string_view list(extensions);
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = list.find(' ', start);
        if (end == std::string_view::npos) {
            end = list.size();
        }
        if (list.substr(start, end - start) == name) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// libepoxy aborts the process when it cannot open the EGL or GL library; check first so the
// host gets an exception it can report.
void requireLibraries(egl_api api) {
    for (const char* library : {"libEGL.so.1"}) {
        // The handle is never closed, so the library stays loaded for the calls that follow.
        if (dlopen(library, RTLD_LAZY | RTLD_GLOBAL) == nullptr) {
            // Read once into a variable, because dlerror clears its message when called and a
            // second call would return null.
            const char* reason = dlerror();
            throw context_error(std::string("ink GL engine: cannot load ") + library + " (" +
                                (reason != nullptr ? reason : "unknown reason") + "); " +
                                installHint);
        }
    }
    if (api == egl_api::es) {
        if (dlopen("libGLESv2.so.2", RTLD_LAZY | RTLD_GLOBAL) == nullptr) {
            throw context_error(std::string("ink GL engine: cannot load libGLESv2.so.2; ") +
                                installHint);
        }
        return;
    }
    // Either library is enough: libGL is tried only when libOpenGL does not load.
    if (dlopen("libOpenGL.so.0", RTLD_LAZY | RTLD_GLOBAL) == nullptr &&
        dlopen("libGL.so.1", RTLD_LAZY | RTLD_GLOBAL) == nullptr) {
        throw context_error(
            std::string("ink GL engine: cannot load libOpenGL.so.0 or libGL.so.1; ") + installHint);
    }
}

}  // namespace

// Codes not listed are given as a decimal number, for example "EGL error 5".
std::string eglErrorName(EGLint error) {
    switch (error) {
        case EGL_SUCCESS:
            return "EGL_SUCCESS";
        case EGL_NOT_INITIALIZED:
            return "EGL_NOT_INITIALIZED";
        case EGL_BAD_ACCESS:
            return "EGL_BAD_ACCESS";
        case EGL_BAD_ALLOC:
            return "EGL_BAD_ALLOC";
        case EGL_BAD_ATTRIBUTE:
            return "EGL_BAD_ATTRIBUTE";
        case EGL_BAD_CONFIG:
            return "EGL_BAD_CONFIG";
        case EGL_BAD_CONTEXT:
            return "EGL_BAD_CONTEXT";
        case EGL_BAD_CURRENT_SURFACE:
            return "EGL_BAD_CURRENT_SURFACE";
        case EGL_BAD_DISPLAY:
            return "EGL_BAD_DISPLAY";
        case EGL_BAD_MATCH:
            return "EGL_BAD_MATCH";
        case EGL_BAD_NATIVE_PIXMAP:
            return "EGL_BAD_NATIVE_PIXMAP";
        case EGL_BAD_NATIVE_WINDOW:
            return "EGL_BAD_NATIVE_WINDOW";
        case EGL_BAD_PARAMETER:
            return "EGL_BAD_PARAMETER";
        case EGL_BAD_SURFACE:
            return "EGL_BAD_SURFACE";
        case EGL_CONTEXT_LOST:
            return "EGL_CONTEXT_LOST";
        default:
            return "EGL error " + std::to_string(error);
    }
}

egl_context::egl_context(egl_api api) : _api(api) {
    requireLibraries(api);
    // Without a display this asks for the client extensions, those usable before any display
    // exists. An EGL that lacks them returns null, and hasExtension then sends the constructor
    // straight to the default display.
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    std::string failures;
    if (!hasExtension(client, "EGL_EXT_platform_base")) {
        failures = "surfaceless and device platforms: not offered (no EGL_EXT_platform_base); ";
    } else {
        if (hasExtension(client, "EGL_MESA_platform_surfaceless")) {
            EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA,
                                                          EGL_DEFAULT_DISPLAY, nullptr);
            if (tryDisplay(display, "EGL surfaceless platform", failures)) {
                return;
            }
        } else {
            failures += "surfaceless platform: not offered; ";
        }
        if (hasExtension(client, "EGL_EXT_platform_device") &&
            hasExtension(client, "EGL_EXT_device_enumeration")) {
            EGLint count = 0;
            // The first call, with no array, only asks how many devices there are. The second
            // fills the array and sets count to the number written, which bounds the loop.
            if (eglQueryDevicesEXT(0, nullptr, &count) && count > 0) {
                std::vector<EGLDeviceEXT> devices(static_cast<std::size_t>(count));
                eglQueryDevicesEXT(count, devices.data(), &count);
                for (EGLint i = 0; i < count; ++i) {
                    EGLDisplay display = eglGetPlatformDisplayEXT(
                        EGL_PLATFORM_DEVICE_EXT, devices[static_cast<std::size_t>(i)], nullptr);
                    if (tryDisplay(display, "EGL device platform", failures)) {
                        return;
                    }
                }
            } else {
                failures +=
                    "device platform: no EGL device (" + eglErrorName(eglGetError()) + "); ";
            }
        } else {
            failures += "device platform: not offered; ";
        }
    }
    // Last resort: whatever the EGL driver picks for the default display.
    if (tryDisplay(eglGetDisplay(EGL_DEFAULT_DISPLAY), "EGL default display", failures)) {
        return;
    }
    throw context_error(std::string("ink GL engine: no headless ") +
                        (api == egl_api::es ? "OpenGL ES 3.0" : "OpenGL 3.3 core") +
                        " context: " + failures + installHint);
}

// Returns true with the context current and the members set, or false with one more entry in
// `failures` and the members untouched, so the next display can be tried on the same object.
bool egl_context::tryDisplay(EGLDisplay display, const char* platform, std::string& failures) {
    // eglGetError reports the latest EGL call on this thread and resets it, so this must run
    // directly after the failing call, before any cleanup. An entry reads like "EGL device
    // platform: eglInitialize failed with EGL_BAD_ALLOC; ".
    const auto fail = [&](const char* step) {
        failures += std::string(platform) + ": " + step + " failed with " +
                    eglErrorName(eglGetError()) + "; ";
        return false;
    };
    if (display == EGL_NO_DISPLAY) {
        return fail("getting the display");
    }
    // The display stays initialised for the life of the process: eglTerminate would also end
    // the contexts of every other engine, and of a host, on the same display.
    EGLint major = 0;
    EGLint minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        return fail("eglInitialize");
    }
    const bool es = _api == egl_api::es;
    // eglCreateContext makes a context for the API bound on this thread, and EGL starts out with
    // OpenGL ES, so desktop GL has to be bound first.
    if (!eglBindAPI(es ? EGL_OPENGL_ES_API : EGL_OPENGL_API)) {
        return fail(es ? "eglBindAPI(EGL_OPENGL_ES_API)" : "eglBindAPI(EGL_OPENGL_API)");
    }
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    EGLConfig config = EGL_NO_CONFIG_KHR;
    const bool surfaceless = hasExtension(extensions, "EGL_KHR_surfaceless_context");
    // A config can be left out only when the context needs none and no pbuffer will be made.
    // Without surfaceless support one is chosen even if EGL_KHR_no_config_context is there,
    // because the pbuffer below needs it.
    if (!hasExtension(extensions, "EGL_KHR_no_config_context") || !surfaceless) {
        // A surface type of 0 accepts any config. Leaving the attribute out would ask for window
        // support, EGL's default, which a display without windows may not offer.
        const EGLint attributes[] = {EGL_RENDERABLE_TYPE, es ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_BIT,
                                     EGL_SURFACE_TYPE, surfaceless ? 0 : EGL_PBUFFER_BIT, EGL_NONE};
        EGLint found = 0;
        // eglChooseConfig succeeds even when nothing matches, so the number found is checked too.
        if (!eglChooseConfig(display, attributes, &config, 1, &found) || found < 1) {
            return fail("eglChooseConfig");
        }
    }
    const EGLint desktopAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                        3,
                                        EGL_CONTEXT_MINOR_VERSION,
                                        3,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                        EGL_NONE};
    const EGLint esAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0,
                                   EGL_NONE};
    EGLContext context =
        eglCreateContext(display, config, EGL_NO_CONTEXT, es ? esAttributes : desktopAttributes);
    if (context == EGL_NO_CONTEXT) {
        return fail(es ? "eglCreateContext(OpenGL ES 3.0)" : "eglCreateContext(OpenGL 3.3 core)");
    }
    EGLSurface surface = EGL_NO_SURFACE;
    if (!surfaceless) {
        // Without surfaceless support a context cannot be made current without a surface, so the
        // smallest one stands in.
        const EGLint pbufferAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        surface = eglCreatePbufferSurface(display, config, pbufferAttributes);
        if (surface == EGL_NO_SURFACE) {
            // The error is recorded before the context is destroyed, since that call would replace
            // it.
            fail("eglCreatePbufferSurface");
            eglDestroyContext(display, context);
            return false;
        }
    }
    // One surface serves for drawing and reading; with surfaceless support it is EGL_NO_SURFACE
    // for both.
    if (!eglMakeCurrent(display, surface, surface, context)) {
        fail("eglMakeCurrent");
        if (surface != EGL_NO_SURFACE) {
            eglDestroySurface(display, surface);
        }
        eglDestroyContext(display, context);
        return false;
    }
    _display = display;
    _context = context;
    _surface = surface;
    _platform = platform;
    return true;
}

egl_context::~egl_context() {
    // EGL puts off destroying a context while it is current, so it is released from this thread
    // first. Another context that is current here is left alone.
    if (eglGetCurrentContext() == _context) {
        eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    if (_surface != EGL_NO_SURFACE) {
        eglDestroySurface(_display, _surface);
    }
    eglDestroyContext(_display, _context);
}

void egl_context::makeCurrent() {
    // Skips the switch when nothing would change, as eglMakeCurrent can flush the context it
    // replaces.
    if (eglGetCurrentContext() == _context) {
        return;
    }
    if (!eglMakeCurrent(_display, _surface, _surface, _context)) {
        throw context_error("ink GL engine: eglMakeCurrent failed with " +
                            eglErrorName(eglGetError()));
    }
}

}  // namespace zarn::graphics::gl
