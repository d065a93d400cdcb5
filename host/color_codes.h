#pragma once

// Colours as text, and the mapping of colours to the renderer's colour codes.

#include <cstdint>
#include <optional>
#include <string_view>

namespace zarn::ink::host {

// #RRGGBB, #RGB, #RRGGBBAA or a CSS colour name (black, white, gray, red, maroon, yellow, olive,
// blue, navy, green, lime, magenta, fuchsia, purple, cyan, aqua, teal, orange), in any case, as
// red, green and blue from 0 to 1; nothing for anything else.
struct rgb {
    float red, green, blue;
};
std::optional<rgb> parseColor(std::string_view text);

// The colour code of the nearest solid colour: greys and white (channels within 0.25 of each
// other) give 1, black; other colours, taken at full brightness so that a dark shade keeps its
// hue, give the nearest of 2 red, 3 yellow, 5 blue, 6 green and 7 magenta. Code 4, blue shading
// to red by pressure, is no solid colour and never chosen.
std::uint32_t nearestColorCode(const rgb& color);

}  // namespace zarn::ink::host
