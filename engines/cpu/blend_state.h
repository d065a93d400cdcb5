#pragma once

// The "blend" state block (the 264-byte image of a Direct3D 11 blend description) reduced to
// render-target entry 0, which is what one colour target can honour, and the blend itself.

#include <array>
#include <cstdint>
#include <vector>

#include "graphics/engine_codes.h"

namespace zarn::graphics::cpu {

// Direct3D 11 codes, kept as they are.
enum class blend_factor : std::uint8_t {
    zero = codes::blend::zero,
    one = codes::blend::one,
    sourceColor = codes::blend::sourceColor,
    inverseSourceColor = codes::blend::inverseSourceColor,
    sourceAlpha = codes::blend::sourceAlpha,
    inverseSourceAlpha = codes::blend::inverseSourceAlpha,
    destinationAlpha = codes::blend::destinationAlpha,
    inverseDestinationAlpha = codes::blend::inverseDestinationAlpha,
    destinationColor = codes::blend::destinationColor,
    inverseDestinationColor = codes::blend::inverseDestinationColor,
    sourceAlphaSaturate = codes::blend::sourceAlphaSaturate,
    blendFactor = codes::blend::blendFactor,
    inverseBlendFactor = codes::blend::inverseBlendFactor,
};

enum class blend_operation : std::uint8_t {
    add = codes::blend_operation::add,
    subtract = codes::blend_operation::subtract,
    reverseSubtract = codes::blend_operation::reverseSubtract,
    minimum = codes::blend_operation::minimum,
    maximum = codes::blend_operation::maximum,
};

struct blend_state {
    bool enable = false;
    blend_factor sourceColor = blend_factor::one;
    blend_factor destinationColor = blend_factor::zero;
    blend_operation colorOperation = blend_operation::add;
    blend_factor sourceAlpha = blend_factor::one;
    blend_factor destinationAlpha = blend_factor::zero;
    blend_operation alphaOperation = blend_operation::add;
    std::uint8_t writeMask = codes::write_mask::all;  // bits 1 red, 2 green, 4 blue, 8 alpha
};

inline constexpr std::size_t blendImageSize = codes::blend_image::size;

// Throws std::invalid_argument when the image is not 264 bytes, or when entry 0 is enabled and
// holds a factor or operation code the engine does not know (16 to 19 need a second pixel-shader
// output), or its write mask has bits above 15. A disabled entry's factors are not looked at.
blend_state interpretBlendImage(const std::vector<std::uint8_t>& image);

using color = std::array<float, 4>;

// What blending `source` over `destination` with `state` and the blend factor `constant` gives,
// in single precision, before the write mask. For RGBA8 targets the caller clamps the source and
// the blend factor to [0, 1] first and the result after.
color blend(const blend_state& state, const color& source, const color& destination,
            const color& constant);

}  // namespace zarn::graphics::cpu
