#pragma once

// The "blend" state block (the 264-byte image of a Direct3D 11 blend description, see
// graphics/records.h) read once for every engine: render-target entry 0, which is what one colour
// target can honour, with its codes checked. Each engine turns the result into its own blending.

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/engine_codes.h"

namespace zarn::graphics::common {

// Direct3D 11 codes, kept as they are. 16 to 19 read a second pixel-shader output, which no ink
// program has; 12 and 13 are unused.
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
    minimum = codes::blend_operation::minimum,  // ignores the factors, as in Direct3D
    maximum = codes::blend_operation::maximum,  // likewise
};

// Without a "blend" block: no blending, every channel written.
struct blend_state {
    bool alphaToCoverage = false;
    bool enable = false;
    blend_factor sourceColor = blend_factor::one;
    blend_factor destinationColor = blend_factor::zero;
    blend_operation colorOperation = blend_operation::add;
    blend_factor sourceAlpha = blend_factor::one;
    blend_factor destinationAlpha = blend_factor::zero;
    blend_operation alphaOperation = blend_operation::add;
    std::uint8_t writeMask = codes::write_mask::all;  // bits 1 red, 2 green, 4 blue, 8 alpha
};

// Throws std::invalid_argument, its message begun with `engineName`, when the image is not 264
// bytes, when entry 0 is enabled and holds a factor or operation code above (factors 12, 13 and
// 16 to 19 included), or when its write mask has bits above 15. A disabled entry's factors are
// not looked at.
blend_state interpretBlendImage(const std::vector<std::uint8_t>& image,
                                const std::string& engineName);

}  // namespace zarn::graphics::common
