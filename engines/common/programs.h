#pragma once

// The programs every engine of ours builds in, found by the shader file names the ink library
// gives, with the vertex program's inputs and the layout of the one constant block. What each
// program computes is written in graphics/ieffect2.h; how, in each engine.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "graphics/engine_codes.h"

namespace zarn::graphics::common {

enum class program_kind { vertex, ballpen, highlighter, ids };

// The program `fileName` names ("ink_vertex_shader.cso", "ink_pixel_shader_ballpen.cso",
// "ink_pixel_shader_highlighter.cso", "ink_pixel_shader_ids.cso"), or none.
std::optional<program_kind> findProgram(const std::wstring& fileName);

// One input of the vertex program: its attribute location and the declaration element that feeds
// it (Direct3D 9 usage, usage index, number of floats).
struct vertex_input {
    std::uint32_t location;
    std::uint32_t usage;
    std::uint32_t usageIndex;
    std::uint32_t floats;
};

// The inputs in location order: position, pressure, edge.
inline constexpr std::size_t positionInput = 0;
inline constexpr std::size_t pressureInput = 1;
inline constexpr std::size_t edgeInput = 2;
inline constexpr std::array<vertex_input, 3> vertexInputs{{
    {0, codes::element_usage::position, 0, 2},
    {1, codes::element_usage::textureCoordinate, 0, 1},
    {2, codes::element_usage::textureCoordinate, 1, 1},
}};

// The constant block "constants": 48 bytes of little-endian floats, at these byte offsets.
namespace constant_block {
inline constexpr const wchar_t* name = L"constants";
inline constexpr std::uint32_t size = 48;
inline constexpr std::size_t shaderVector = 0;  // sx, sy
inline constexpr std::size_t idPlusOne = 8;
inline constexpr std::size_t edgeFactor = 12;
inline constexpr std::size_t colorA = 16;  // r, g, b, a
inline constexpr std::size_t colorB = 32;  // r, g, b, a
}  // namespace constant_block

// The one state block the programs know.
inline constexpr const wchar_t* blendStateName = L"blend";

// A wide name as ASCII for a message (other characters become '?').
std::string narrow(const std::wstring& text);

}  // namespace zarn::graphics::common
