#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engines/common/engine_core.h"
#include "engines/gl/gl_engine.h"

namespace zarn::graphics::gl {

class device;

class engine final : public common::engine_core<igl_engine>, public igl_layers {
public:
    explicit engine(std::shared_ptr<device> shared);

    std::shared_ptr<isurface> createColorTarget(std::uint32_t width, std::uint32_t height) override;
    void setHostFramebuffer(std::uint32_t framebuffer, std::uint32_t width,
                            std::uint32_t height) override;
    std::string getRendererName() override;
    bool isHeadless() const override;

    void copySurface(const std::shared_ptr<isurface>& source,
                     const std::shared_ptr<isurface>& destination) override;
    void setCoverageInAlpha(bool on) override;
    void setScissor(std::int32_t left, std::int32_t top, std::int32_t right,
                    std::int32_t bottom) override;
    void clearScissor() override;

private:
    device& shared() const;
};

#if !defined(__EMSCRIPTEN__)
// A headless engine on an OpenGL ES 3.0 context of its own (the engine's GLES dialect, for the
// tests). Throws context_error when no such context can be made.
std::shared_ptr<igl_engine> createHeadlessEsEngine();
#endif

}  // namespace zarn::graphics::gl
