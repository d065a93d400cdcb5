/*
 * Declares the CPU engine, a thin layer over engine_core that adds colour targets and the thread
 * count.
 */
#pragma once

#include <cstdint>
#include <memory>

#include "engines/common/engine_core.h"
#include "engines/cpu/cpu_engine.h"

namespace zarn::graphics::cpu {

class device;

class engine final : public common::engine_core<icpu_engine> {
public:
    explicit engine(std::uint32_t threads);

    std::shared_ptr<isurface> createColorTarget(std::uint32_t width, std::uint32_t height) override;
    void setThreadCount(std::uint32_t count) override;
    std::uint32_t threadCount() const override;

    // Not in the public interface: drawnPixels and onEngineThreads cast to engine to reach it.
    device& shared() const;
};

}  // namespace zarn::graphics::cpu
