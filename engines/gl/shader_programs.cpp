#include "engines/gl/shader_programs.h"

namespace zarn::graphics::gl {

namespace {

// std140 places these exactly as the library's 48-byte block: shaderVector at 0, idPlusOne at 8,
// edgeFactor at 12, colorA at 16, colorB at 32. The effect checks the offsets when it links.
#define INK_CONSTANTS                      \
    "layout(std140) uniform constants {\n" \
    "    vec2 shaderVector;\n"             \
    "    float idPlusOne;\n"               \
    "    float edgeFactor;\n"              \
    "    vec4 colorA;\n"                   \
    "    vec4 colorB;\n"                   \
    "};\n"

// Attribute locations as common::vertexInputs gives them.
constexpr const char* vertexBody = INK_CONSTANTS
    "uniform float inkFlipY;\n"
    "layout(location = 0) in vec2 position;\n"
    "layout(location = 1) in float pressure;\n"
    "layout(location = 2) in float edge;\n"
    "out float vPressure;\n"
    "out float vEdge;\n"
    "void main() {\n"
    "    vec2 clip = vec2(position.x * shaderVector.x - 1.0, 1.0 - position.y * shaderVector.y);\n"
    "    gl_Position = vec4(clip.x, clip.y * inkFlipY, 0.0, 1.0);\n"
    "    vPressure = pressure;\n"
    "    vEdge = edge;\n"
    "}\n";

// Coverage across the stroke: `edge` runs 0 -> 1 -> 2 from outline to outline, so 1 - |edge - 1|
// is the distance from the outline in half widths, and the screen-space change of edge per pixel
// turns it into pixels. Coverage is centred on the outline, so that ink keeps its nominal width:
// a pixel centre d pixels inside gets 0.5 + d (a straight edge's true coverage), clamped. Where
// edgeFactor half widths span more than a pixel, the ramp spans edgeFactor instead, still 0.5 on
// the outline. Ink drawn at any scale is so anti-aliased without multisampling.
#define INK_COVERAGE                                                        \
    "in float vPressure;\n"                                                 \
    "in float vEdge;\n"                                                     \
    "layout(location = 0) out vec4 fragColor;\n"                            \
    "vec4 inkColor() {\n"                                                   \
    "    return mix(colorA, colorB, clamp(vPressure, 0.0, 1.0));\n"         \
    "}\n"                                                                   \
    "float inkCoverage() {\n"                                               \
    "    float inside = 1.0 - abs(vEdge - 1.0);\n"                          \
    "    float pixel = length(vec2(dFdx(vEdge), dFdy(vEdge)));\n"           \
    "    float fade = max(edgeFactor, pixel);\n"                            \
    "    return fade > 0.0 ? clamp(0.5 + inside / fade, 0.0, 1.0) : 1.0;\n" \
    "}\n"

constexpr const char* ballpenBody = INK_CONSTANTS INK_COVERAGE
    "void main() {\n"
    "    vec4 color = inkColor();\n"
    "    fragColor = vec4(color.rgb, color.a * inkCoverage());\n"
    "}\n";

// Blended by minimum, which ignores alpha: the outline fades towards white, which leaves the
// target unchanged. On a target that is transparent where nothing is drawn, a second pass asks
// for the colour premultiplied by the coverage instead.
constexpr const char* highlighterBody = INK_CONSTANTS INK_COVERAGE
    "uniform float inkPremultiplied;\n"
    "void main() {\n"
    "    vec4 color = inkColor();\n"
    "    float coverage = inkCoverage() * color.a;\n"
    "    fragColor = inkPremultiplied > 0.5 ? vec4(color.rgb * coverage, coverage)\n"
    "                                       : vec4(mix(vec3(1.0), color.rgb, coverage), "
    "coverage);\n"
    "}\n";

constexpr const char* idsBody = INK_CONSTANTS
    "layout(location = 0) out vec4 fragColor;\n"
    "void main() {\n"
    "    fragColor = vec4(idPlusOne, 0.0, 0.0, 1.0);\n"
    "}\n";

#undef INK_COVERAGE
#undef INK_CONSTANTS

const char* bodyOf(common::program_kind program) {
    switch (program) {
        case common::program_kind::vertex:
            return vertexBody;
        case common::program_kind::ballpen:
            return ballpenBody;
        case common::program_kind::highlighter:
            return highlighterBody;
        case common::program_kind::ids:
            return idsBody;
    }
    return idsBody;
}

}  // namespace

std::string programSource(common::program_kind program, dialect spoken) {
    return std::string(shaderHeader(spoken)) + bodyOf(program);
}

}  // namespace zarn::graphics::gl
