#pragma once

// Interpretation of the "blend" state block: the 264-byte image of a Direct3D 11 blend
// description, reduced to what one GL colour attachment can do (render-target entry 0).

#include <cstdint>
#include <vector>

#include "graphics/engine_codes.h"

// The WebGL 2 engine (engines/webgl) shares this interpretation; GLES 3 has the same enums.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace zarn::graphics::gl {

struct blend_state {
    bool alphaToCoverage = false;
    bool enable = false;
    GLenum sourceColor = GL_ONE;
    GLenum destinationColor = GL_ZERO;
    GLenum colorOperation = GL_FUNC_ADD;
    GLenum sourceAlpha = GL_ONE;
    GLenum destinationAlpha = GL_ZERO;
    GLenum alphaOperation = GL_FUNC_ADD;
    bool writeRed = true;
    bool writeGreen = true;
    bool writeBlue = true;
    bool writeAlpha = true;
    // A factor refers to the blend factor of applyState (codes 14 and 15).
    bool usesBlendFactor = false;
};

inline constexpr std::size_t blendImageSize = codes::blend_image::size;

// Throws std::invalid_argument when the image is not 264 bytes, or when entry 0 is enabled and
// holds a factor or operation code this engine cannot map, or its write mask has bits above 15.
// Factors and operations of a disabled entry are not looked at.
blend_state interpretBlendImage(const std::vector<std::uint8_t>& image);

// The GL factor for a Direct3D 11 blend code, or GL_INVALID_ENUM when there is none.
GLenum blendFactorFromCode(std::uint32_t code);
// The GL equation for a Direct3D 11 blend operation code, or GL_INVALID_ENUM when there is
// none.
GLenum blendOperationFromCode(std::uint32_t code);

}  // namespace zarn::graphics::gl
