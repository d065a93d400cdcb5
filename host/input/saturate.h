#pragma once

// A double as a float, held at the largest finite float in magnitude: converting a finite double
// beyond the float range is undefined, and the pipeline's sums and predictions of far-off or
// fast-moving points can get there. Infinities and NaN pass through as they are.

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace zarn::ink::input {

inline float saturatedFloat(double v) {
    return std::isfinite(v) ? static_cast<float>(std::clamp(v, -double{FLT_MAX}, double{FLT_MAX}))
                            : static_cast<float>(v);
}

}  // namespace zarn::ink::input
