#pragma once

// What the project's own tools reach of a CPU engine beyond its public header (whose ABI is
// kept): a colour target's pixels in place, and the engine's threads for work of their own.

#include <cstdint>
#include <functional>
#include <memory>

#include "engines/cpu/cpu_engine.h"

namespace zarn::graphics::cpu {

// The pixels of `target`, a colour target of `engine`'s createColorTarget: rows top first, each
// pixel's bytes red, green, blue, alpha, as readPixels gives them, without the copy (queued work
// for it is drawn first). Good until the target is drawn into, cleared or freed. Throws
// std::invalid_argument for any other surface or engine.
const std::uint8_t* drawnPixels(icpu_engine& engine, const std::shared_ptr<isurface>& target);

// task(i) for every i in [0, count) on `engine`'s threads (the calling thread among them),
// returning once all calls have; the first exception a call throws is rethrown. Threads already
// running, whose memory is warm, instead of threads started for the task. Queued drawing comes
// first. Throws std::invalid_argument for an engine that is not this library's.
void onEngineThreads(icpu_engine& engine, std::uint32_t count,
                     const std::function<void(std::uint32_t)>& task);

}  // namespace zarn::graphics::cpu
