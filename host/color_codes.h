#pragma once

// Colours as text, and what a file's colour becomes: one of the renderer's colour codes (1 black,
// 2 red, 3 yellow, 5 blue, 6 green, 7 magenta; 4 shades blue to red by pressure and is no solid
// colour), the highlighter for translucent ink, or nothing for ink the page hides.

#include <cstdint>
#include <optional>
#include <string_view>

namespace zarn::ink::host {

// Red, green and blue from 0 to 1 (sRGB), and opacity from 0 (clear) to 1.
struct rgb {
    float red, green, blue;
};
struct rgba {
    float red, green, blue, alpha;
    rgb opaque() const { return {red, green, blue}; }
};

// #RRGGBB, #RGB, #RRGGBBAA, CSS's rgb(r, g, b) and rgba(r, g, b, a) (channels 0 to 255 or
// percentages, the opacity 0 to 1 or a percentage; spaces and "/" as separators too), or a CSS
// colour name (black, white, gray or grey, silver, red, maroon,
// yellow, olive, gold, orange, brown, pink, blue, navy, lightblue, green, lime, lightgreen,
// darkgreen, magenta, fuchsia, purple, violet, cyan, aqua, teal), in any case; nothing for anything
// else. parseColor drops the opacity.
std::optional<rgba> parseColorWithAlpha(std::string_view text);
std::optional<rgb> parseColor(std::string_view text);

// The colour code nearest in a perceptual space (OKLab): a colour with little chroma (below
// neutralChroma: greys, and white) is black, ink on a light page; any other is the nearest of the
// chromatic codes, with lightness counting a quarter as much as the two axes of hue and chroma,
// since ink on a light page is told apart by its hue more than by how light it is (light blue
// stays blue, pink is red, not yellow). Code 4 is never chosen.
std::uint32_t nearestColorCode(const rgb& color);
constexpr float neutralChroma = 0.05f;

// What a stroke of a file looks like on its page.
struct ink_look {
    std::uint32_t color = 1;   // the colour code
    bool highlighter = false;  // drawn translucent: with the highlighter
    bool hidden = false;       // the page's own colour hides it, as the application shows it
};

// Ink under this opacity is drawn with the highlighter (a tool's highlighter tool is, whatever
// its opacity), except black, which the highlighter's darkening blend would draw solid anyway.
constexpr float highlighterOpacity = 0.6f;

// The look of ink of colour `ink` (its alpha times `opacity`, both 0 to 1) on a page of colour
// `page`: hidden when it is fully clear or within hiddenDistance of the page's colour in OKLab
// (white on white), otherwise its nearest code, with the highlighter as above.
ink_look inkLook(const rgba& ink, const rgb& page, float opacity = 1.0f,
                 bool highlighterTool = false);
constexpr float hiddenDistance = 0.04f;

// A colour channel of 0 to 255 as 0 to 1.
constexpr float channel(int value) {
    return static_cast<float>(value) / 255.0f;
}

// The page most files assume.
constexpr rgb whitePage{1.0f, 1.0f, 1.0f};

}  // namespace zarn::ink::host
