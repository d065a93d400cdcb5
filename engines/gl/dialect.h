#pragma once

// The OpenGL dialects the engine speaks, and where their functions come from: desktop OpenGL 3.3
// core and OpenGL ES 3.0 through libepoxy (which resolves each function for the context current
// at run time), WebGL 2 through emscripten's GLES 3 bindings. The three share the engine's code;
// what only desktop GL has (sRGB writes, multisampling, sample masks, polygon modes, byte-swapped
// read-back) sits behind `dialect::desktop` checks, compiled out of the WebAssembly build.

#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace zarn::graphics::gl {

enum class dialect {
    desktop,  // OpenGL 3.3 core or later
    es,       // OpenGL ES 3.0 or later, a native context
    web,      // WebGL 2: ES 3.0 without buffer mapping, in a browser
};

// The first lines of every program: the version the context understands, and for ES the
// precision (highp: pixel coordinates of a large target and ids up to 2^24 need 32-bit floats).
constexpr const char* shaderHeader(dialect spoken) {
    return spoken == dialect::desktop ? "#version 330 core\n"
                                      : "#version 300 es\nprecision highp float;\n";
}

}  // namespace zarn::graphics::gl
