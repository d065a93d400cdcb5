// A host of the installed library and GL engine: a stroke drawn headless and hit-tested
// (stroke_drawing.h), and the engine's own exception caught across its shared library's boundary.
#include <iostream>

#include "engines/gl/gl_engine.h"
#include "stroke_drawing.h"

int main() {
    namespace gl = zarn::graphics::gl;
    // First, while no context is current on this thread: the headless engine makes its own
    // current.
    try {
        gl::createEngineOnCurrentContext();
        std::cout << "without a current context: an engine\n";
    } catch (const gl::context_error&) {
        std::cout << "without a current context: context_error\n";
    }

    auto engine = gl::createHeadlessEngine();
    consumer::drawAndHitTest(engine, engine->createColorTarget(64, 32));
    return 0;
}
