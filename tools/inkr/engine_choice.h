#pragma once

// Which graphics engine render and hit draw with: --engine cpu|gl. The CPU engine is the
// default: on a machine without a GPU it draws a page several times faster than Mesa's llvmpipe
// and starts without making a GL context or compiling shaders (README.md, the CPU engine).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "graphics/graphics.h"

namespace zarn::ink::inkr {

// The engine names --engine accepts, and the default.
inline constexpr const char* cpuEngineName = "cpu";
inline constexpr const char* glEngineName = "gl";
inline constexpr const char* defaultEngineName = cpuEngineName;

// An engine and how it makes RGBA8 colour targets (which iengine does not offer).
struct drawing_engine {
    std::shared_ptr<graphics::iengine> engine;
    std::function<std::shared_ptr<graphics::isurface>(std::uint32_t, std::uint32_t)> colorTarget;
    // Where the engine lets its colour targets' pixels be read in place (the CPU engine's
    // drawnPixels), that; empty where they are read back.
    std::function<const std::uint8_t*(const std::shared_ptr<graphics::isurface>&)> drawnPixels;
    // Where the engine lends its threads (the CPU engine's onEngineThreads), that; else empty.
    std::function<void(std::uint32_t, const std::function<void(std::uint32_t)>&)> onThreads;
};

// Adds --engine cpu|gl to `command`, stored into `name` (which keeps its default when absent).
void addEngineOption(CLI::App& command, std::string& name);

// Makes the engine `name`; the CPU engine draws on `threads` threads (the caller's among them),
// and starts no more. Throws std::runtime_error when it cannot be made (no OpenGL context,
// or an inkr built without that engine).
drawing_engine makeDrawingEngine(const std::string& name, unsigned threads);

}  // namespace zarn::ink::inkr
