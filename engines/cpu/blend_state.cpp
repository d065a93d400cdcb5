/*
 * Turns the byte image of a blend block into a checked blend_state and evaluates such a state for
 * one pixel. interpretBlendImage reads the fields of entry 0 and passes each factor and operation
 * code through a check that throws, so the enums in its result hold known codes. blend relies on
 * that: for each channel it picks two weights with factor and joins the weighted sides with
 * combine. The write mask is carried in the state but not applied here.
 */
#include "engines/cpu/blend_state.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "graphics/engine_codes.h"

namespace zarn::graphics::cpu {

namespace {

namespace layout = codes::blend_image;
namespace blend_code = codes::blend;

constexpr std::size_t entry0Offset = layout::firstEntry;

// Builds the value from single bytes, lowest first, so neither the machine's byte order nor the
// alignment of the offset matters. There is no bounds check: interpretBlendImage compares the
// image size first. The casts come before the shifts because a byte of 128 or more, promoted to
// int, would not fit when shifted by 24.
std::uint32_t readField(const std::vector<std::uint8_t>& image, std::size_t offset) {
    return static_cast<std::uint32_t>(image[offset]) |
           static_cast<std::uint32_t>(image[offset + 1]) << 8 |
           static_cast<std::uint32_t>(image[offset + 2]) << 16 |
           static_cast<std::uint32_t>(image[offset + 3]) << 24;
}

blend_factor factorOrThrow(std::uint32_t code, const char* field) {
    // The check must come before the cast: blend_factor is one byte wide, so code 257 would
    // otherwise wrap to 1 and pass for zero. Codes 12 and 13 lie between the two accepted groups
    // and are refused.
    if ((code >= blend_code::zero && code <= blend_code::sourceAlphaSaturate) ||
        code == blend_code::blendFactor || code == blend_code::inverseBlendFactor) {
        return static_cast<blend_factor>(code);
    }
    throw std::invalid_argument(
        "ink CPU engine: blend " + std::string(field) + " code " + std::to_string(code) +
        " cannot be honoured" +
        (code >= blend_code::firstSecondOutput && code <= blend_code::lastSecondOutput
             ? " (it needs a second pixel-shader output)"
             : ""));
}

// Accepts the contiguous codes 1 to 5; 0 and 6 throw. As with the factors, the range is tested on
// the full 32 bits before narrowing to a byte.
blend_operation operationOrThrow(std::uint32_t code, const char* field) {
    if (code >= codes::blend_operation::add && code <= codes::blend_operation::maximum) {
        return static_cast<blend_operation>(code);
    }
    throw std::invalid_argument("ink CPU engine: blend " + std::string(field) + " code " +
                                std::to_string(code) + " cannot be honoured");
}

// Gives the weight for channel c, where 3 is alpha. The colour factors index by c, so in the alpha
// equation they read alpha.
float factor(blend_factor code, int c, const color& s, const color& d, const color& k) {
    switch (code) {
        case blend_factor::zero:
            return 0.0f;
        case blend_factor::one:
            return 1.0f;
        case blend_factor::sourceColor:
            return s[c];
        case blend_factor::inverseSourceColor:
            return 1.0f - s[c];
        case blend_factor::sourceAlpha:
            return s[3];
        case blend_factor::inverseSourceAlpha:
            return 1.0f - s[3];
        case blend_factor::destinationAlpha:
            return d[3];
        case blend_factor::inverseDestinationAlpha:
            return 1.0f - d[3];
        case blend_factor::destinationColor:
            return d[c];
        case blend_factor::inverseDestinationColor:
            return 1.0f - d[c];
        case blend_factor::sourceAlphaSaturate:
            // With source alpha 0.75 and destination alpha 0.5 the colour weight is min(0.75, 0.5)
            // = 0.5.
            return c == 3 ? 1.0f : std::min(s[3], 1.0f - d[3]);
        case blend_factor::blendFactor:
            return k[c];
        case blend_factor::inverseBlendFactor:
            return 1.0f - k[c];
    }
    return 0.0f;
}

// The result is not clamped: subtract with s = 0.25, d = 0.75 and both factors 1 gives -0.5,
// reverseSubtract 0.5.
float combine(blend_operation operation, float s, float sf, float d, float df) {
    switch (operation) {
        case blend_operation::add:
            return s * sf + d * df;
        case blend_operation::subtract:
            return s * sf - d * df;
        case blend_operation::reverseSubtract:
            return d * df - s * sf;
        case blend_operation::minimum:
            return std::min(s, d);  // minimum and maximum ignore the factors
        case blend_operation::maximum:
            return std::max(s, d);
    }
    return s;
}

}  // namespace

blend_state interpretBlendImage(const std::vector<std::uint8_t>& image) {
    if (image.size() != blendImageSize) {
        throw std::invalid_argument("ink CPU engine: a blend state block holds 264 bytes, not " +
                                    std::to_string(image.size()));
    }
    blend_state state;
    // Alpha-to-coverage (the first field) has nothing to act on with one sample per pixel.
    state.enable = readField(image, entry0Offset + layout::enable) != 0;
    // The mask is a single byte, unlike the four-byte fields read around it.
    const std::uint8_t mask = image[entry0Offset + layout::writeMask];
    // Tested before the enable flag is looked at, so a disabled entry with a bad mask is refused
    // too.
    if (mask > codes::write_mask::all) {
        throw std::invalid_argument("ink CPU engine: blend write mask " + std::to_string(mask) +
                                    " has bits above 15");
    }
    state.writeMask = mask;
    // A disabled entry keeps its mask, while factors and operations stay at their defaults of one,
    // zero and add.
    if (!state.enable) {
        return state;
    }
    state.sourceColor =
        factorOrThrow(readField(image, entry0Offset + layout::source), "source factor");
    state.destinationColor =
        factorOrThrow(readField(image, entry0Offset + layout::destination), "destination factor");
    state.colorOperation =
        operationOrThrow(readField(image, entry0Offset + layout::operation), "operation");
    state.sourceAlpha =
        factorOrThrow(readField(image, entry0Offset + layout::sourceAlpha), "source alpha factor");
    state.destinationAlpha = factorOrThrow(
        readField(image, entry0Offset + layout::destinationAlpha), "destination alpha factor");
    state.alphaOperation = operationOrThrow(readField(image, entry0Offset + layout::alphaOperation),
                                            "alpha operation");
    return state;
}

color blend(const blend_state& state, const color& source, const color& destination,
            const color& constant) {
    if (!state.enable) {
        return source;
    }
    color result{};
    for (int c = 0; c < 3; ++c) {
        // With sourceAlpha and inverseSourceAlpha as factors, source 1.0 at alpha 0.25 over 0.5
        // gives 1.0 * 0.25 + 0.5 * 0.75 = 0.625.
        result[c] =
            combine(state.colorOperation, source[c],
                    factor(state.sourceColor, c, source, destination, constant), destination[c],
                    factor(state.destinationColor, c, source, destination, constant));
    }
    result[3] = combine(state.alphaOperation, source[3],
                        factor(state.sourceAlpha, 3, source, destination, constant), destination[3],
                        factor(state.destinationAlpha, 3, source, destination, constant));
    return result;
}

}  // namespace zarn::graphics::cpu
