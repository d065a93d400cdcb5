#pragma once

// The numbers that cross the engine interface, named once for the ink library, the engines and
// the engines of the tests. Their values are fixed: engines written elsewhere and every recorded
// call sequence rely on them. Where a code follows Direct3D, the group says which numbering.

#include <cstddef>
#include <cstdint>

namespace zarn::graphics::codes {

// iengine::draw, the kind of primitive.
namespace primitive {
// primitiveCount + 2 vertices; each triangle shares two vertices with the one before.
inline constexpr std::uint32_t triangleStrip = 4;
}  // namespace primitive

// iengine::clear, the targets to clear: bits that may be combined.
namespace clear {
inline constexpr std::uint32_t color = 1;
inline constexpr std::uint32_t depth = 2;
inline constexpr std::uint32_t stencil = 4;
}  // namespace clear

// iengine::createSurface.
namespace surface {
inline constexpr std::uint32_t singleLevel = 1;  // no mip levels below the image
inline constexpr std::uint32_t usageRenderTarget = 2;
// One 32-bit float per pixel: the cell format of the id target and of the ids map.
inline constexpr std::uint32_t formatOneFloat = 5;
inline constexpr std::uint32_t poolDefault = 0;
inline constexpr std::uint32_t singleSample = 1;
inline constexpr std::uint32_t qualityDefault = 0;
}  // namespace surface

// iengine::createVertexBuffer: rewritten for every bundle, written by the CPU only.
namespace vertex_buffer {
inline constexpr std::uint32_t usageDynamic = 1;
}  // namespace vertex_buffer

// iresource_cache::findVertexDeclaration: the one kind of declaration the library looks up.
namespace vertex_declaration {
inline constexpr std::uint32_t kindVertexLayout = 1;
}  // namespace vertex_declaration

// ivertex_declaration::addElement, Direct3D 9's numbering of declaration types and usages.
namespace element_type {
inline constexpr std::uint32_t oneFloat = 0;
inline constexpr std::uint32_t twoFloats = 1;
inline constexpr std::uint32_t threeFloats = 2;
inline constexpr std::uint32_t fourFloats = 3;
// Types 0 to 3 are runs of floats: a type's float count is its code plus one.
inline constexpr std::uint32_t floatCount(std::uint32_t type) {
    return type + 1;
}
}  // namespace element_type

namespace element_usage {
inline constexpr std::uint32_t position = 0;
inline constexpr std::uint32_t textureCoordinate = 5;
inline constexpr std::uint32_t last = 13;  // the highest usage Direct3D 9 knows (sample)
}  // namespace element_usage

// constant_buffer_description::flags: the shader stages that see the block; bits.
namespace constant_buffer {
inline constexpr std::uint32_t vertexStage = 1;
inline constexpr std::uint32_t pixelStage = 4;
}  // namespace constant_buffer

// iengine::setRenderStateA/B/C. What a state means is the engine's; the library only switches
// them off (0) or on (1), and engines read any value but 0 as on.
namespace render_state {
inline constexpr std::uint32_t off = 0;
inline constexpr std::uint32_t on = 1;
}  // namespace render_state

// ieffect2::applyState: the sample mask that keeps every sample.
namespace state {
inline constexpr std::uint32_t allSamples = 0xffffffffu;
}  // namespace state

// The "blend" state block: the memory image of a Direct3D 11 blend description (byte offsets,
// little-endian 32-bit fields). See state_description.
namespace blend_image {
inline constexpr std::size_t size = 264;
inline constexpr std::size_t alphaToCoverage = 0;
inline constexpr std::size_t independentBlend = 4;
inline constexpr std::size_t firstEntry = 8;  // render-target entry 0; eight entries follow
inline constexpr std::size_t entrySize = 32;
// Offsets inside an entry.
inline constexpr std::size_t enable = 0;
inline constexpr std::size_t source = 4;
inline constexpr std::size_t destination = 8;
inline constexpr std::size_t operation = 12;
inline constexpr std::size_t sourceAlpha = 16;
inline constexpr std::size_t destinationAlpha = 20;
inline constexpr std::size_t alphaOperation = 24;
inline constexpr std::size_t writeMask = 28;  // one byte, then three zero bytes
}  // namespace blend_image

// Blend factors of an entry: Direct3D 11's numbering (D3D11_BLEND).
namespace blend {
inline constexpr std::uint32_t zero = 1;
inline constexpr std::uint32_t one = 2;
inline constexpr std::uint32_t sourceColor = 3;
inline constexpr std::uint32_t inverseSourceColor = 4;
inline constexpr std::uint32_t sourceAlpha = 5;
inline constexpr std::uint32_t inverseSourceAlpha = 6;
inline constexpr std::uint32_t destinationAlpha = 7;
inline constexpr std::uint32_t inverseDestinationAlpha = 8;
inline constexpr std::uint32_t destinationColor = 9;
inline constexpr std::uint32_t inverseDestinationColor = 10;
inline constexpr std::uint32_t sourceAlphaSaturate = 11;
// 12 and 13 are unused.
inline constexpr std::uint32_t blendFactor = 14;  // the factor given to applyState
inline constexpr std::uint32_t inverseBlendFactor = 15;
// 16 to 19 read a second pixel-shader output, which no ink program has.
inline constexpr std::uint32_t firstSecondOutput = 16;
inline constexpr std::uint32_t lastSecondOutput = 19;
}  // namespace blend

// Blend operations of an entry: Direct3D 11's numbering (D3D11_BLEND_OP).
namespace blend_operation {
inline constexpr std::uint32_t add = 1;
inline constexpr std::uint32_t subtract = 2;
inline constexpr std::uint32_t reverseSubtract = 3;
inline constexpr std::uint32_t minimum = 4;  // ignores the factors, as in Direct3D
inline constexpr std::uint32_t maximum = 5;  // likewise
}  // namespace blend_operation

// The write mask of an entry: one bit per channel written.
namespace write_mask {
inline constexpr std::uint8_t red = 1;
inline constexpr std::uint8_t green = 2;
inline constexpr std::uint8_t blue = 4;
inline constexpr std::uint8_t alpha = 8;
inline constexpr std::uint8_t colors = red | green | blue;
inline constexpr std::uint8_t all = colors | alpha;
}  // namespace write_mask

}  // namespace zarn::graphics::codes
