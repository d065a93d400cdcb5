#pragma once

// The GLSL programs built into the engine, found by the shader file names the ink library gives.

#include <cstdint>
#include <span>
#include <string>

namespace zarn::graphics::gl {

enum class shader_stage { vertex, pixel };

// One input of a vertex program: its attribute location and what a declaration element must
// say to feed it (Direct3D 9 usage, usage index, number of floats).
struct vertex_input {
    std::uint32_t location;
    std::uint32_t usage;
    std::uint32_t usageIndex;
    std::uint32_t floats;
};

struct shader_program {
    const wchar_t* fileName;
    shader_stage stage;
    const char* source;                    // GLSL 330 core, null-terminated
    std::span<const vertex_input> inputs;  // empty for pixel programs
};

// The program for `fileName`, or null.
const shader_program* findShaderProgram(const std::wstring& fileName);

// The vertex program whose code (as ieffect2::getVertexShaderCode hands it out: the source
// without its terminator) is (code, size), or null.
const shader_program* findVertexProgramByCode(const void* code, std::uint32_t size);

// The uniform that flips clip-space y for off-screen targets (row 0 at the top).
inline constexpr const char* flipUniformName = "inkFlipY";
// The constant block and its size.
inline constexpr const char* constantBlockName = "constants";
inline constexpr std::uint32_t constantBlockSize = 48;

}  // namespace zarn::graphics::gl
