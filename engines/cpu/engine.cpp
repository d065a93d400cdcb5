/*
 * Forwards the engine's calls to the device made in its constructor, and gives the project's tools
 * two free functions that reach that device through the public interface. Both first check by
 * dynamic_cast that the engine is this library's, then draw queued work before handing out pixels
 * or running a task.
 */
#include "engines/cpu/engine.h"

#include <stdexcept>

#include "engines/cpu/device.h"
#include "engines/cpu/engine_access.h"
#include "engines/cpu/surface.h"
#include "engines/cpu/vertex_buffer.h"

namespace zarn::graphics::cpu {

engine::engine(std::uint32_t threads) : engine_core(std::make_shared<device>(threads)) {}

device& engine::shared() const {
    // Unchecked downcast: it holds because the constructor hands engine_core a cpu device.
    return static_cast<device&>(core());
}

std::shared_ptr<isurface> engine::createColorTarget(std::uint32_t width, std::uint32_t height) {
    return core().createColorTarget(width, height);
}

void engine::setThreadCount(std::uint32_t count) {
    shared().setThreadCount(count);
}

std::uint32_t engine::threadCount() const {
    return shared().threadCount();
}

const std::uint8_t* drawnPixels(icpu_engine& engine, const std::shared_ptr<isurface>& target) {
    auto* ours = dynamic_cast<cpu::engine*>(&engine);
    auto* cells = dynamic_cast<surface*>(target.get());
    // A null target or another kind of surface casts to null and stops here, before cells is used.
    if (ours == nullptr || cells == nullptr || !cells->belongsTo(ours->shared()) ||
        cells->format() != surface_format::rgba8) {
        throw std::invalid_argument(
            "ink CPU engine: drawnPixels needs a colour target of this engine");
    }
    // Queued draws are not in the cells yet, so they must land before the pointer is taken.
    ours->shared().flushFor(cells);
    return reinterpret_cast<const std::uint8_t*>(cells->view().cells);
}

void onEngineThreads(icpu_engine& engine, std::uint32_t count,
                     const std::function<void(std::uint32_t)>& task) {
    auto* ours = dynamic_cast<cpu::engine*>(&engine);
    if (ours == nullptr) {
        throw std::invalid_argument(
            "ink CPU engine: onEngineThreads needs an engine of this library");
    }
    ours->shared().flush();
    ours->shared().inParallel(count, task);
}

std::shared_ptr<icpu_engine> createCpuEngine(std::uint32_t threadCount) {
    return std::make_shared<engine>(threadCount);
}

}  // namespace zarn::graphics::cpu
