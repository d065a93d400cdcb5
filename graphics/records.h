#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/graphics_fwd.h"

namespace zarn::graphics {

// The drawing area of a target, in pixels of the target: the engine maps clip space onto the
// rectangle (left, top, width, height), top being row 0 (the top row). minDepth and maxDepth are
// handed to the engine unchanged; the ink library always passes what the host gave it.
struct viewport {
    float left = 0.0f;
    float top = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float minDepth = 0.0f;
    float maxDepth = 1.0f;
};

// A target to draw into: the drawing area and the surfaces bound for colour and depth. An empty
// surface pointer means "none".
struct render_target {
    graphics::viewport viewport;
    std::shared_ptr<isurface> colorSurface;
    std::shared_ptr<isurface> depthSurface;
};

// A block of shader constants an effect owns. size is in bytes; flags are engine-defined (the
// ink library passes 5, meaning: visible to the vertex stage (1) and the pixel stage (4)).
struct constant_buffer_description {
    std::wstring name;
    std::uint32_t size = 0;
    std::uint32_t flags = 0;
};

// A named block of raw state bytes. The block named "blend" holds the 264-byte memory image of a
// Direct3D 11 blend description (D3D11_BLEND_DESC, little-endian 32-bit fields): two 32-bit
// booleans (alpha-to-coverage, independent blend), then eight render-target entries of 32 bytes,
// each seven 32-bit fields (blend enable, source blend, destination blend, blend operation,
// source alpha blend, destination alpha blend, alpha blend operation) and a one-byte write mask
// followed by three zero bytes. Blend factor and operation codes are Direct3D 11's. An engine
// interprets at least render-target entry 0: blend enable, the factors (1 zero, 2 one, 5 source
// alpha, 6 inverse source alpha), the operations 1 add and 4 minimum (minimum ignores the
// factors, as in Direct3D) and the write mask (bits 1 red, 2 green, 4 blue, 8 alpha).
struct state_description {
    std::wstring name;
    std::vector<std::uint8_t> data;
};

// Everything an engine needs to build an effect: its name in the resource cache, the shader files
// of its two stages (names the engine resolves; they need not exist as files), its constant
// blocks and its state blocks. textureSlots and samplerSlots are reserved and always empty here.
struct effect2_description {
    std::wstring name;
    std::wstring pixelShaderFile;
    std::wstring vertexShaderFile;
    std::vector<constant_buffer_description> constantBuffers;
    std::vector<std::wstring> textureSlots;
    std::vector<state_description> states;
    std::vector<std::wstring> samplerSlots;
};

}  // namespace zarn::graphics
