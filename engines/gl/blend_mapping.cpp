/*
 * Translates the engine's blend factors and operations into the GL constants that stand for them.
 * Both functions are plain switches without state, and a value that matches no case gets GL's own
 * default: GL_ONE or GL_FUNC_ADD.
 */
#include "engines/gl/blend_mapping.h"

namespace zarn::graphics::gl {

GLenum blendFactor(common::blend_factor factor) {
    using common::blend_factor;
    switch (factor) {
        case blend_factor::zero:
            return GL_ZERO;
        case blend_factor::one:
            return GL_ONE;
        case blend_factor::sourceColor:
            return GL_SRC_COLOR;
        case blend_factor::inverseSourceColor:
            return GL_ONE_MINUS_SRC_COLOR;
        case blend_factor::sourceAlpha:
            return GL_SRC_ALPHA;
        case blend_factor::inverseSourceAlpha:
            return GL_ONE_MINUS_SRC_ALPHA;
        case blend_factor::destinationAlpha:
            return GL_DST_ALPHA;
        case blend_factor::inverseDestinationAlpha:
            return GL_ONE_MINUS_DST_ALPHA;
        case blend_factor::destinationColor:
            return GL_DST_COLOR;
        case blend_factor::inverseDestinationColor:
            return GL_ONE_MINUS_DST_COLOR;
        // For colour this is min(source alpha, 1 - destination alpha); for alpha GL uses 1.
        case blend_factor::sourceAlphaSaturate:
            return GL_SRC_ALPHA_SATURATE;
        // The constant is the colour set with glBlendColor, so that call has to accompany this
        // factor.
        case blend_factor::blendFactor:
            return GL_CONSTANT_COLOR;
        case blend_factor::inverseBlendFactor:
            return GL_ONE_MINUS_CONSTANT_COLOR;
    }
    return GL_ONE;
}

GLenum blendEquation(common::blend_operation operation) {
    using common::blend_operation;
    switch (operation) {
        case blend_operation::add:
            return GL_FUNC_ADD;
        case blend_operation::subtract:
            return GL_FUNC_SUBTRACT;
        // Destination minus source; GL_FUNC_SUBTRACT above is source minus destination.
        case blend_operation::reverseSubtract:
            return GL_FUNC_REVERSE_SUBTRACT;
        // GL applies no factors for minimum and maximum: the raw source and destination values are
        // compared.
        case blend_operation::minimum:
            return GL_MIN;
        case blend_operation::maximum:
            return GL_MAX;
    }
    return GL_FUNC_ADD;
}

}  // namespace zarn::graphics::gl
