// A host of the installed library and CPU engine: a stroke drawn and hit-tested
// (stroke_drawing.h), on two threads.
#include "engines/cpu/cpu_engine.h"
#include "stroke_drawing.h"

int main() {
    auto engine = zarn::graphics::cpu::createCpuEngine(2);
    consumer::drawAndHitTest(engine, engine->createColorTarget(64, 32));
    return 0;
}
