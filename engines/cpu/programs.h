#pragma once

// The programs built into the engine, found by the shader file names the ink library gives. They
// are C++ (shading.h); the "code" a vertex program hands out for vertex declarations is a short
// text naming its inputs.

#include <cstdint>
#include <string>

#include "graphics/engine_codes.h"

namespace zarn::graphics::cpu {

enum class program_kind { vertex, ballpen, highlighter, ids };

// The program for `fileName`; false when there is none.
bool findProgram(const std::wstring& fileName, program_kind& kind);

// The vertex program's code as ieffect2::getVertexShaderCode hands it out, and its size.
const char* vertexProgramCode();
std::uint32_t vertexProgramCodeSize();

// One input of the vertex program and the declaration element that feeds it (Direct3D 9 usage,
// usage index, number of floats).
struct vertex_input {
    std::uint32_t usage;
    std::uint32_t usageIndex;
    std::uint32_t floats;
};
inline constexpr vertex_input positionInput{codes::element_usage::position, 0, 2};
inline constexpr vertex_input pressureInput{codes::element_usage::textureCoordinate, 0, 1};
inline constexpr vertex_input edgeInput{codes::element_usage::textureCoordinate, 1, 1};

// The constant block and its size.
inline constexpr std::uint32_t constantBlockSize = 48;

}  // namespace zarn::graphics::cpu
