#include "engines/gl/shader_programs.h"

#include <array>
#include <cstring>

#include "graphics/engine_codes.h"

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

constexpr const char* vertexSource =
    "#version 330 core\n" INK_CONSTANTS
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

constexpr const char* ballpenSource = "#version 330 core\n" INK_CONSTANTS INK_COVERAGE
                                      "void main() {\n"
                                      "    vec4 color = inkColor();\n"
                                      "    fragColor = vec4(color.rgb, color.a * inkCoverage());\n"
                                      "}\n";

// Blended by minimum, which ignores alpha: the outline fades towards white, which leaves the
// target unchanged.
constexpr const char* highlighterSource =
    "#version 330 core\n" INK_CONSTANTS INK_COVERAGE
    "void main() {\n"
    "    vec4 color = inkColor();\n"
    "    float coverage = inkCoverage() * color.a;\n"
    "    fragColor = vec4(mix(vec3(1.0), color.rgb, coverage), coverage);\n"
    "}\n";

constexpr const char* idsSource = "#version 330 core\n" INK_CONSTANTS
                                  "layout(location = 0) out vec4 fragColor;\n"
                                  "void main() {\n"
                                  "    fragColor = vec4(idPlusOne, 0.0, 0.0, 1.0);\n"
                                  "}\n";

#undef INK_COVERAGE
#undef INK_CONSTANTS

constexpr std::array<vertex_input, 3> inkVertexInputs{{
    {0, codes::element_usage::position, 0, 2},           // position, two floats
    {1, codes::element_usage::textureCoordinate, 0, 1},  // pressure, one float
    {2, codes::element_usage::textureCoordinate, 1, 1},  // edge, one float
}};

const std::array<shader_program, 4> programs{{
    {L"ink_vertex_shader.cso", shader_stage::vertex, vertexSource, inkVertexInputs},
    {L"ink_pixel_shader_ballpen.cso", shader_stage::pixel, ballpenSource, {}},
    {L"ink_pixel_shader_highlighter.cso", shader_stage::pixel, highlighterSource, {}},
    {L"ink_pixel_shader_ids.cso", shader_stage::pixel, idsSource, {}},
}};

}  // namespace

const shader_program* findShaderProgram(const std::wstring& fileName) {
    for (const shader_program& program : programs) {
        if (fileName == program.fileName) {
            return &program;
        }
    }
    return nullptr;
}

const shader_program* findVertexProgramByCode(const void* code, std::uint32_t size) {
    if (code == nullptr) {
        return nullptr;
    }
    for (const shader_program& program : programs) {
        if (program.stage == shader_stage::vertex && std::strlen(program.source) == size &&
            std::memcmp(program.source, code, size) == 0) {
            return &program;
        }
    }
    return nullptr;
}

}  // namespace zarn::graphics::gl
