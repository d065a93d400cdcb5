/*
 * Turns the name given with --engine into a ready engine, together with the callbacks drawing
 * needs beyond the engine interface: making a colour target and, for the CPU engine, reading its
 * pixels in place and borrowing its threads. The option accepts both names in every build; an
 * engine left out of the build is refused only when it is to be made. The callbacks share
 * ownership of the engine, so a copy of one keeps it alive.
 */
#include "tools/inkr/engine_choice.h"

#include <algorithm>
#include <stdexcept>

#if defined(INK_INKR_CPU_ENGINE)
#include "engines/cpu/cpu_engine.h"
#include "engines/cpu/engine_access.h"
#endif
#if defined(INK_INKR_GL_ENGINE)
#include "engines/gl/gl_engine.h"
#endif

namespace zarn::ink::inkr {

void addEngineOption(CLI::App& command, std::string& name) {
    command
        .add_option("--engine", name,
                    "graphics engine: cpu (the default: every core, no GL needed, the same "
                    "pixels on every machine) or gl (OpenGL through EGL)")
        ->check(CLI::IsMember({cpuEngineName, glEngineName}));
}

drawing_engine makeDrawingEngine(const std::string& name, unsigned threads) {
    if (name == cpuEngineName) {
#if defined(INK_INKR_CPU_ENGINE)
        // A count of 0 becomes 1: the calling thread is one of those that draw.
        auto engine = graphics::cpu::createCpuEngine(std::max(threads, 1u));
        return {
            engine,
            [engine](std::uint32_t w, std::uint32_t h) { return engine->createColorTarget(w, h); },
            [engine](const std::shared_ptr<graphics::isurface>& target) {
                return graphics::cpu::drawnPixels(*engine, target);
            },
            [engine](std::uint32_t count, const std::function<void(std::uint32_t)>& task) {
                graphics::cpu::onEngineThreads(*engine, count, task);
            }};
#else
        throw std::runtime_error("this inkr was built without the CPU engine; try --engine gl");
#endif
    }
    if (name == glEngineName) {
#if defined(INK_INKR_GL_ENGINE)
        // Only a failure to get a context is reworded here; other exceptions pass through
        // unchanged.
        try {
            auto engine = graphics::gl::createHeadlessEngine();
            return {engine,
                    [engine](std::uint32_t w, std::uint32_t h) {
                        return engine->createColorTarget(w, h);
                    },
                    nullptr,   // read back
                    nullptr};  // no threads to lend
        } catch (const graphics::gl::context_error& error) {
            throw std::runtime_error(std::string("no OpenGL context for drawing: ") + error.what());
        }
#else
        throw std::runtime_error("this inkr was built without the OpenGL engine; try --engine cpu");
#endif
    }
    throw std::runtime_error("no engine named " + name);
}

}  // namespace zarn::ink::inkr
