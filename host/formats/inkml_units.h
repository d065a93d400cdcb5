#pragma once

// Lengths of the units InkML channels and brushes state, so that a brush width in one unit can be
// drawn in the coordinates of another.

#include <optional>
#include <string_view>

namespace zarn::ink::host::inkml {

// Millimetres in one `unit`: mm, cm, m, in, pt (1/72 in), pc (1/6 in), px (1/96 in), himetric
// (1/100 mm), in any case. Nothing for anything else: device units ("dev", "ink"), time, none.
std::optional<double> millimetresPer(std::string_view unit);

// Millimetres in one coordinate unit of a channel with resolution `value` in `units` ("1/cm":
// `value` coordinate units to a centimetre). Nothing when `units` is not one over a length unit
// or `value` is not greater than 0.
std::optional<double> millimetresPerStep(double value, std::string_view units);

}  // namespace zarn::ink::host::inkml
