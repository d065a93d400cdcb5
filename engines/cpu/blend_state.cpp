/*
 * Blends one source colour with one destination colour in floats. Each channel gets its two
 * factors from factor and is then put together by combine; the first three channels share one set
 * of codes and alpha has its own. Results are not clamped, so sums can go above 1 and differences
 * below 0.
 */
#include "engines/cpu/blend_state.h"

#include <algorithm>

namespace zarn::graphics::cpu {

namespace {

// The channel is c, with 3 for alpha, and k is the constant colour.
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
            // With source alpha 0.75 and destination alpha 0.5 the colour factor is min(0.75, 0.5)
            // = 0.5, while the alpha channel uses 1.
            return c == 3 ? 1.0f : std::min(s[3], 1.0f - d[3]);
        case blend_factor::blendFactor:
            return k[c];
        case blend_factor::inverseBlendFactor:
            return 1.0f - k[c];
    }
    return 0.0f;
}

// With s = 0.5, sf = 1, d = 0.8 and df = 0.5, add gives 0.9, subtract 0.1 and reverseSubtract
// -0.1.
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

color blend(const blend_state& state, const color& source, const color& destination,
            const color& constant) {
    // With blending off the source replaces the destination, alpha included.
    if (!state.enable) {
        return source;
    }
    color result{};
    for (int c = 0; c < 3; ++c) {
        result[c] =
            combine(state.colorOperation, source[c],
                    factor(state.sourceColor, c, source, destination, constant), destination[c],
                    factor(state.destinationColor, c, source, destination, constant));
    }
    // Alpha is done apart with channel 3, so a colour code such as sourceColor reads the alpha
    // value here.
    result[3] = combine(state.alphaOperation, source[3],
                        factor(state.sourceAlpha, 3, source, destination, constant), destination[3],
                        factor(state.destinationAlpha, 3, source, destination, constant));
    return result;
}

}  // namespace zarn::graphics::cpu
