#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "graphics/graphics_fwd.h"
#include "zarn/ibase.h"

namespace zarn::graphics {

// A pair of shader programs with their constant blocks and state blocks (effect2_description).
class ieffect2 : public ibase {
public:
    // begin makes the effect's programs, constants and states current for the draws that follow;
    // end closes the bracket. Every draw of the ink library lies between one begin and one end.
    virtual void begin(const std::shared_ptr<iengine>& engine, bool passThrough) = 0;
    virtual void end(const std::shared_ptr<iengine>& engine, bool passThrough) = 0;
    // Copies the constant block `name` from `data`, which holds as many bytes as the block's
    // size in the effect's description. The copy is taken before the call returns.
    virtual void setConstants(const std::wstring& name, const void* data, bool passThrough) = 0;
    // Makes the state block `name` current. blendFactor is null (no blend factor) or four floats;
    // sampleMask selects the samples written (0xffffffff: all).
    virtual void applyState(const std::wstring& name, const float* blendFactor,
                            std::uint32_t sampleMask, bool passThrough) = 0;
    // The vertex program's code, for ivertex_declaration::create. The pointer stays valid as
    // long as the effect.
    virtual std::uint32_t getVertexShaderCodeSize() = 0;
    virtual const void* getVertexShaderCode() = 0;
};

}  // namespace zarn::graphics
