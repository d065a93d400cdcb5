#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "graphics/graphics_fwd.h"
#include "zarn/ibase.h"

namespace zarn::graphics {

// A pair of shader programs with their constant blocks and state blocks (effect2_description).
//
// What the ink library asks of the programs behind the file names it gives:
// - "ink_vertex_shader.cso" reads the 16-byte vertex (x, y: position; pressure: texture
//   coordinate 0; edge: texture coordinate 1) and maps (x, y) to clip space as
//   (x * sx - 1, 1 - y * sy) with (sx, sy) = shaderVector.
// - All programs share the 48-byte constant block "constants", little-endian floats:
//   bytes 0-7 shaderVector (sx, sy), 8-11 idPlusOne, 12-15 edgeFactor, 16-31 colorA (r, g, b, a),
//   32-47 colorB (r, g, b, a).
// - "ink_pixel_shader_ids.cso" writes idPlusOne unchanged into every covered pixel (the target
//   holds one 32-bit float per pixel).
// - "ink_pixel_shader_ballpen.cso" and "ink_pixel_shader_highlighter.cso" shade with a colour
//   between colorA and colorB by pressure; edge is 1 on a stroke's centre line and 0 or 2 on its
//   outline, and edgeFactor sets how far towards the outline the ink fades. Their exact shading
//   is the engine's choice.
class ieffect2 : public ibase {
public:
    // begin makes the effect's programs, constants and states current for the draws that follow;
    // end closes the bracket. Every draw of the ink library lies between one begin and one end.
    virtual void begin(const std::shared_ptr<iengine>& engine, bool passThrough) = 0;
    virtual void end(const std::shared_ptr<iengine>& engine, bool passThrough) = 0;
    // Copies the constant block `name` from `data`, which holds as many bytes as the block's
    // size in the effect's description. The copy is taken before the call returns; draws after
    // it (within or after the current begin/end) use the new values.
    virtual void setConstants(const std::wstring& name, const void* data, bool passThrough) = 0;
    // Makes the state block `name` of the description current for later draws. blendFactor is
    // null (no blend factor) or four floats; sampleMask selects the samples written
    // (0xffffffff: all). The ink library passes (L"blend", nullptr, 0xffffffff).
    virtual void applyState(const std::wstring& name, const float* blendFactor,
                            std::uint32_t sampleMask, bool passThrough) = 0;
    // The vertex program's code, for ivertex_declaration::create. The pointer stays valid as
    // long as the effect.
    virtual std::uint32_t getVertexShaderCodeSize() = 0;
    virtual const void* getVertexShaderCode() = 0;
};

}  // namespace zarn::graphics
