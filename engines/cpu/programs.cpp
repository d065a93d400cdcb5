/*
 * Maps shader file names to the built-in program kinds through a small table and hands out the
 * text that stands in for the vertex program's code.
 */
#include "engines/cpu/programs.h"

namespace zarn::graphics::cpu {

namespace {

constexpr char vertexCode[] =
    "ink CPU engine vertex program: position (usage 0, two floats), pressure (usage 5 index 0, "
    "one float), edge (usage 5 index 1, one float); clip = (x * sx - 1, 1 - y * sy)";

struct named_program {
    const wchar_t* fileName;
    program_kind kind;
};

constexpr named_program programs[] = {
    {L"ink_vertex_shader.cso", program_kind::vertex},
    {L"ink_pixel_shader_ballpen.cso", program_kind::ballpen},
    {L"ink_pixel_shader_highlighter.cso", program_kind::highlighter},
    {L"ink_pixel_shader_ids.cso", program_kind::ids},
};

}  // namespace

// The whole name must match, case included. On failure kind keeps the caller's value.
bool findProgram(const std::wstring& fileName, program_kind& kind) {
    for (const named_program& program : programs) {
        if (fileName == program.fileName) {
            kind = program.kind;
            return true;
        }
    }
    return false;
}

const char* vertexProgramCode() {
    return vertexCode;
}

std::uint32_t vertexProgramCodeSize() {
    // The - 1 leaves out the string's terminating zero, so the size covers the text alone.
    return static_cast<std::uint32_t>(sizeof vertexCode - 1);
}

}  // namespace zarn::graphics::cpu
