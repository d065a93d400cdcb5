/*
 * Turns the raw bytes of a blend block into a checked blend_state, or throws. The length is tested
 * first, because the reads that follow index the bytes without a bounds check. Coverage, the
 * enable flag and the write mask are read for each image; factors and operations go through
 * entry_reader only when the entry is enabled.
 */
#include "engines/common/blend_state.h"

#include <stdexcept>

namespace zarn::graphics::common {

namespace {

namespace layout = codes::blend_image;
namespace code = codes::blend;

// Added to the offsets of fields inside an entry; alphaToCoverage lies outside the entries and is
// read without it.
constexpr std::size_t entry0 = layout::firstEntry;

// Needs offset + 3 to lie inside the image. Each byte is widened before its shift, so a top byte
// of 128 or more does not run into the sign bit of an int.
std::uint32_t readField(const std::vector<std::uint8_t>& image, std::size_t offset) {
    // Little-endian 32-bit fields, assembled byte by byte so the host's byte order does not
    // matter.
    return static_cast<std::uint32_t>(image[offset]) |
           static_cast<std::uint32_t>(image[offset + 1]) << 8 |
           static_cast<std::uint32_t>(image[offset + 2]) << 16 |
           static_cast<std::uint32_t>(image[offset + 3]) << 24;
}

// Holds references only, so it must not outlive the image and name passed to interpretBlendImage.
struct entry_reader {
    const std::vector<std::uint8_t>& image;
    const std::string& engineName;

    blend_factor factor(std::size_t field, const char* what) const {
        const std::uint32_t value = readField(image, entry0 + field);
        // Tested on the full 32 bits before the cast to an 8-bit enum, so 257 is refused and
        // cannot wrap to 1. Code 17 fails both tests too, and its message gains the note on the
        // second output.
        if ((value >= code::zero && value <= code::sourceAlphaSaturate) ||
            value == code::blendFactor || value == code::inverseBlendFactor) {
            return static_cast<blend_factor>(value);
        }
        throw std::invalid_argument(
            engineName + ": blend " + what + " code " + std::to_string(value) +
            " cannot be honoured" +
            (value >= code::firstSecondOutput && value <= code::lastSecondOutput
                 ? " (it needs a second pixel-shader output)"
                 : ""));
    }

    blend_operation operation(std::size_t field, const char* what) const {
        const std::uint32_t value = readField(image, entry0 + field);
        if (value >= codes::blend_operation::add && value <= codes::blend_operation::maximum) {
            return static_cast<blend_operation>(value);
        }
        throw std::invalid_argument(engineName + ": blend " + what + " code " +
                                    std::to_string(value) + " cannot be honoured");
    }
};

}  // namespace

blend_state interpretBlendImage(const std::vector<std::uint8_t>& image,
                                const std::string& engineName) {
    if (image.size() != layout::size) {
        throw std::invalid_argument(engineName + ": a blend state block holds 264 bytes, not " +
                                    std::to_string(image.size()));
    }
    blend_state state;
    state.alphaToCoverage = readField(image, layout::alphaToCoverage) != 0;
    state.enable = readField(image, entry0 + layout::enable) != 0;
    state.writeMask = image[entry0 + layout::writeMask];
    // Checked before the enable flag is looked at, so a mask of 16 throws even for a disabled
    // entry.
    if (state.writeMask > codes::write_mask::all) {
        throw std::invalid_argument(engineName + ": blend write mask " +
                                    std::to_string(state.writeMask) + " has bits above 15");
    }
    // The factors and operations keep their defaults here, while coverage and the write mask still
    // carry what the image said.
    if (!state.enable) {
        return state;
    }
    const entry_reader entry{image, engineName};
    state.sourceColor = entry.factor(layout::source, "source factor");
    state.destinationColor = entry.factor(layout::destination, "destination factor");
    state.colorOperation = entry.operation(layout::operation, "operation");
    state.sourceAlpha = entry.factor(layout::sourceAlpha, "source alpha factor");
    state.destinationAlpha = entry.factor(layout::destinationAlpha, "destination alpha factor");
    state.alphaOperation = entry.operation(layout::alphaOperation, "alpha operation");
    return state;
}

}  // namespace zarn::graphics::common
