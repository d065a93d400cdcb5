#include "engines/gl/blend_state.h"

#include <stdexcept>
#include <string>

namespace zarn::graphics::gl {

namespace {

// Byte offsets inside the image.
constexpr std::size_t alphaToCoverageOffset = 0;
constexpr std::size_t entry0Offset = 8;

std::uint32_t readField(const std::vector<std::uint8_t>& image, std::size_t offset) {
    // Little-endian 32-bit fields, assembled byte by byte so the host's byte order does not
    // matter.
    return static_cast<std::uint32_t>(image[offset]) |
           static_cast<std::uint32_t>(image[offset + 1]) << 8 |
           static_cast<std::uint32_t>(image[offset + 2]) << 16 |
           static_cast<std::uint32_t>(image[offset + 3]) << 24;
}

GLenum factorOrThrow(std::uint32_t code, const char* field) {
    const GLenum factor = blendFactorFromCode(code);
    if (factor == GL_INVALID_ENUM) {
        throw std::invalid_argument(
            "ink GL engine: blend " + std::string(field) + " code " + std::to_string(code) +
            " cannot be mapped" +
            (code >= 16 && code <= 19 ? " (it needs a second pixel-shader output)" : ""));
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

GLenum blendFactorFromCode(std::uint32_t code) {
    switch (code) {
        case 1:
            return GL_ZERO;
        case 2:
            return GL_ONE;
        case 3:
            return GL_SRC_COLOR;
        case 4:
            return GL_ONE_MINUS_SRC_COLOR;
        case 5:
            return GL_SRC_ALPHA;
        case 6:
            return GL_ONE_MINUS_SRC_ALPHA;
        case 7:
            return GL_DST_ALPHA;
        case 8:
            return GL_ONE_MINUS_DST_ALPHA;
        case 9:
            return GL_DST_COLOR;
        case 10:
            return GL_ONE_MINUS_DST_COLOR;
        case 11:
            return GL_SRC_ALPHA_SATURATE;
        case 14:
            return GL_CONSTANT_COLOR;
        case 15:
            return GL_ONE_MINUS_CONSTANT_COLOR;
        default:
            return GL_INVALID_ENUM;
    }
}

GLenum blendOperationFromCode(std::uint32_t code) {
    switch (code) {
        case 1:
            return GL_FUNC_ADD;
        case 2:
            return GL_FUNC_SUBTRACT;
        case 3:
            return GL_FUNC_REVERSE_SUBTRACT;
        case 4:
            return GL_MIN;
        case 5:
            return GL_MAX;
        default:
            return GL_INVALID_ENUM;
    }
}

blend_state interpretBlendImage(const std::vector<std::uint8_t>& image) {
    if (image.size() != blendImageSize) {
        throw std::invalid_argument("ink GL engine: a blend state block holds 264 bytes, not " +
                                    std::to_string(image.size()));
    }
    blend_state state;
    state.alphaToCoverage = readField(image, alphaToCoverageOffset) != 0;
    state.enable = readField(image, entry0Offset) != 0;
    const std::uint8_t mask = image[entry0Offset + 28];
    if (mask > 15) {
        throw std::invalid_argument("ink GL engine: blend write mask " + std::to_string(mask) +
                                    " has bits above 15");
    }
    state.writeRed = (mask & 1) != 0;
    state.writeGreen = (mask & 2) != 0;
    state.writeBlue = (mask & 4) != 0;
    state.writeAlpha = (mask & 8) != 0;
    if (!state.enable) {
        return state;
    }
    const std::uint32_t sourceColor = readField(image, entry0Offset + 4);
    const std::uint32_t destinationColor = readField(image, entry0Offset + 8);
    const std::uint32_t sourceAlpha = readField(image, entry0Offset + 16);
    const std::uint32_t destinationAlpha = readField(image, entry0Offset + 20);
    state.sourceColor = factorOrThrow(sourceColor, "source factor");
    state.destinationColor = factorOrThrow(destinationColor, "destination factor");
    state.colorOperation = operationOrThrow(readField(image, entry0Offset + 12), "operation");
    state.sourceAlpha = factorOrThrow(sourceAlpha, "source alpha factor");
    state.destinationAlpha = factorOrThrow(destinationAlpha, "destination alpha factor");
    state.alphaOperation = operationOrThrow(readField(image, entry0Offset + 24), "alpha operation");
    for (const std::uint32_t code :
         {sourceColor, destinationColor, sourceAlpha, destinationAlpha}) {
        if (code == 14 || code == 15) {
            state.usesBlendFactor = true;
        }
    }
    return state;
}

}  // namespace zarn::graphics::gl
