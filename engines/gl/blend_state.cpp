/*
 * Turns a 264-byte blend block into GL enums and flags that an effect can apply at draw time.
 * interpretBlendImage checks the size, reads fields at fixed offsets through readField and sends
 * the codes through two switch-based mappings. Those report an unmapped code as GL_INVALID_ENUM,
 * and the OrThrow helpers turn that into an exception naming the field. The code holds no state
 * and issues no GL calls, so it needs no current context.
 */
#include "engines/gl/blend_state.h"

#include <stdexcept>
#include <string>

#include "graphics/engine_codes.h"

namespace zarn::graphics::gl {

namespace {

namespace layout = codes::blend_image;
namespace blend = codes::blend;
namespace operation = codes::blend_operation;
namespace mask = codes::write_mask;

// Field offsets within an entry count from the entry's own start, so this is added to each of
// them. alphaToCoverage lies outside the entries and is read without it.
constexpr std::size_t entry0Offset = layout::firstEntry;

// Reads four bytes without a bounds check, so the caller must ensure that offset + 3 lies inside
// the image; interpretBlendImage does so by checking the size first. Bytes 01 02 00 00 give 0x201,
// which is 513.
std::uint32_t readField(const std::vector<std::uint8_t>& image, std::size_t offset) {
    // Little-endian 32-bit fields, assembled byte by byte so the host's byte order does not
    // matter.
    return static_cast<std::uint32_t>(image[offset]) |
           static_cast<std::uint32_t>(image[offset + 1]) << 8 |
           static_cast<std::uint32_t>(image[offset + 2]) << 16 |
           static_cast<std::uint32_t>(image[offset + 3]) << 24;
}

// `field` serves only the message, so the caller can tell which of the four factors was refused.
// Codes in the second-output range get an extra hint, because this engine has no mapping for them.
GLenum factorOrThrow(std::uint32_t code, const char* field) {
    const GLenum factor = blendFactorFromCode(code);
    if (factor == GL_INVALID_ENUM) {
        throw std::invalid_argument(
            "ink GL engine: blend " + std::string(field) + " code " + std::to_string(code) +
            " cannot be mapped" +
            (code >= blend::firstSecondOutput && code <= blend::lastSecondOutput
                 ? " (it needs a second pixel-shader output)"
                 : ""));
    }
    return factor;
}

GLenum operationOrThrow(std::uint32_t code, const char* field) {
    const GLenum operation = blendOperationFromCode(code);
    if (operation == GL_INVALID_ENUM) {
        throw std::invalid_argument("ink GL engine: blend " + std::string(field) + " code " +
                                    std::to_string(code) + " cannot be mapped");
    }
    return operation;
}

}  // namespace

// GL_INVALID_ENUM can stand for "no mapping" because it is an error code and not a blend factor. A
// plain 0 could not, since GL_ZERO has that value.
GLenum blendFactorFromCode(std::uint32_t code) {
    switch (code) {
        case blend::zero:
            return GL_ZERO;
        case blend::one:
            return GL_ONE;
        case blend::sourceColor:
            return GL_SRC_COLOR;
        case blend::inverseSourceColor:
            return GL_ONE_MINUS_SRC_COLOR;
        case blend::sourceAlpha:
            return GL_SRC_ALPHA;
        case blend::inverseSourceAlpha:
            return GL_ONE_MINUS_SRC_ALPHA;
        case blend::destinationAlpha:
            return GL_DST_ALPHA;
        case blend::inverseDestinationAlpha:
            return GL_ONE_MINUS_DST_ALPHA;
        case blend::destinationColor:
            return GL_DST_COLOR;
        case blend::inverseDestinationColor:
            return GL_ONE_MINUS_DST_COLOR;
        case blend::sourceAlphaSaturate:
            return GL_SRC_ALPHA_SATURATE;
        case blend::blendFactor:
            return GL_CONSTANT_COLOR;
        case blend::inverseBlendFactor:
            return GL_ONE_MINUS_CONSTANT_COLOR;
        default:
            return GL_INVALID_ENUM;
    }
}

GLenum blendOperationFromCode(std::uint32_t code) {
    switch (code) {
        case operation::add:
            return GL_FUNC_ADD;
        case operation::subtract:
            return GL_FUNC_SUBTRACT;
        case operation::reverseSubtract:
            return GL_FUNC_REVERSE_SUBTRACT;
        case operation::minimum:
            return GL_MIN;
        case operation::maximum:
            return GL_MAX;
        default:
            return GL_INVALID_ENUM;
    }
}

// The size test must come first, because the reads below index the vector unchecked.
blend_state interpretBlendImage(const std::vector<std::uint8_t>& image) {
    if (image.size() != blendImageSize) {
        throw std::invalid_argument("ink GL engine: a blend state block holds 264 bytes, not " +
                                    std::to_string(image.size()));
    }
    blend_state state;
    state.alphaToCoverage = readField(image, layout::alphaToCoverage) != 0;
    state.enable = readField(image, entry0Offset + layout::enable) != 0;
    // The mask is a single byte, so readField would pull in its neighbours. It is checked and
    // unpacked before the test of `enable`, because the channel flags also count while blending is
    // off. A mask of 15 writes all four channels; 16 throws.
    const std::uint8_t writeMask = image[entry0Offset + layout::writeMask];
    if (writeMask > mask::all) {
        throw std::invalid_argument("ink GL engine: blend write mask " + std::to_string(writeMask) +
                                    " has bits above 15");
    }
    state.writeRed = (writeMask & mask::red) != 0;
    state.writeGreen = (writeMask & mask::green) != 0;
    state.writeBlue = (writeMask & mask::blue) != 0;
    state.writeAlpha = (writeMask & mask::alpha) != 0;
    // A disabled entry keeps the default factors and operations, so unmapped codes in it do no
    // harm.
    if (!state.enable) {
        return state;
    }
    const std::uint32_t sourceColor = readField(image, entry0Offset + layout::source);
    const std::uint32_t destinationColor = readField(image, entry0Offset + layout::destination);
    const std::uint32_t sourceAlpha = readField(image, entry0Offset + layout::sourceAlpha);
    const std::uint32_t destinationAlpha =
        readField(image, entry0Offset + layout::destinationAlpha);
    // Factors are mapped even when the operation is minimum or maximum, where GL ignores them, so
    // an unmapped factor throws there too.
    state.sourceColor = factorOrThrow(sourceColor, "source factor");
    state.destinationColor = factorOrThrow(destinationColor, "destination factor");
    state.colorOperation =
        operationOrThrow(readField(image, entry0Offset + layout::operation), "operation");
    state.sourceAlpha = factorOrThrow(sourceAlpha, "source alpha factor");
    state.destinationAlpha = factorOrThrow(destinationAlpha, "destination alpha factor");
    state.alphaOperation = operationOrThrow(readField(image, entry0Offset + layout::alphaOperation),
                                            "alpha operation");
    // Compares the original codes, kept in locals for this purpose; one reference among the four
    // factors is enough to set the flag.
    for (const std::uint32_t code :
         {sourceColor, destinationColor, sourceAlpha, destinationAlpha}) {
        if (code == blend::blendFactor || code == blend::inverseBlendFactor) {
            state.usesBlendFactor = true;
        }
    }
    return state;
}

}  // namespace zarn::graphics::gl
