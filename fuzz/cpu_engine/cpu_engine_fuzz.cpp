// The CPU engine drawing fuzzed strips: degenerate, huge, off-target and NaN vertices, fuzzed
// constants, viewports, blend descriptions and targets of both formats. Every input is drawn
// twice, with one thread and with several, which must give the same bytes; pixels outside the
// drawing area must keep their clear colour.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engines/cpu/cpu_engine.h"
#include "fuzz/support/fuzz_input.h"

namespace zarn::ink::fuzz {
namespace {

namespace g = zarn::graphics;

constexpr std::uint32_t kMaxSide = 96;
// Also sizes the vertex buffer in draw: 64 vertices of 16 bytes are 1024 bytes, so no decoded
// strip can overrun it.
constexpr std::uint32_t kMaxStripVertices = 64;
constexpr std::uint32_t kClear = 0xff336699u;

// Builds the 264-byte state block by hand: seven 32-bit fields from byte 8 and the mask in byte
// 36, the rest zero.
std::vector<std::uint8_t> blendImage(fuzz_input& in) {
    std::vector<std::uint8_t> image(264, 0);
    std::uint32_t fields[7] = {};
    std::uint8_t mask = 15;
    switch (in.byte() % 4) {
        case 0:  // the ballpen's
            std::copy_n(std::begin({1u, 5u, 6u, 1u, 2u, 1u, 1u}), 7, fields);
            mask = 7;
            break;
        case 1:  // the highlighter's
            std::copy_n(std::begin({1u, 5u, 6u, 4u, 2u, 1u, 1u}), 7, fields);
            mask = 7;
            break;
        case 2:  // the ids'
            break;
        // Fields range over 0 to 19 and the mask over 0 to 16, one more than four bits can hold.
        default:  // anything the engine accepts, often; codes it refuses now and then
            fields[0] = in.byte() % 2;
            for (int i = 1; i < 7; ++i) {
                fields[i] = in.byte() % 20;
            }
            mask = static_cast<std::uint8_t>(in.byte() % 17);
            break;
    }
    for (std::size_t i = 0; i < 7; ++i) {
        for (std::size_t b = 0; b < 4; ++b) {
            // Least significant byte first, whatever the host's byte order: 5 becomes 5, 0, 0, 0.
            // The last field fills bytes 32 to 35, right before the mask.
            image[8 + i * 4 + b] = static_cast<std::uint8_t>(fields[i] >> (8 * b));
        }
    }
    image[36] = mask;
    return image;
}

// Everything a run needs, decoded beforehand, so that both runs draw from the same values and
// consume no input themselves.
struct drawing {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool colour = true;
    const wchar_t* program = L"ink_pixel_shader_ballpen.cso";
    std::vector<std::uint8_t> blend;
    g::viewport area;
    float constants[12] = {};
    float blendFactor[4] = {};
    std::vector<std::vector<float>> strips;  // four floats a vertex
};

drawing decode(fuzz_input& in) {
    drawing d;
    // A side may be 0, so empty targets are drawn too.
    d.width = in.byte() % (kMaxSide + 1);
    d.height = in.byte() % (kMaxSide + 1);
    d.colour = in.flag();
    const wchar_t* programs[] = {L"ink_pixel_shader_ballpen.cso",
                                 L"ink_pixel_shader_highlighter.cso", L"ink_pixel_shader_ids.cso"};
    d.program = programs[in.byte() % 3];
    d.blend = blendImage(in);
    if (in.flag()) {
        d.area = {in.number(), in.number(), in.number(), in.number(), 0.0f, 1.0f};
    } else {
        d.area = {0.0f, 0.0f, static_cast<float>(d.width), static_cast<float>(d.height),
                  0.0f, 1.0f};
    }
    for (float& value : d.constants) {
        value = in.number();
    }
    if (in.flag()) {  // a host in pixels, as the library is driven
        // Replaces the first two fuzzed constants with scales that spread the clip range of 2 over
        // the target: 96 pixels give 1/48 each. A side of 0 gets 1 to avoid dividing by zero.
        d.constants[0] = d.width != 0 ? 2.0f / static_cast<float>(d.width) : 1.0f;
        d.constants[1] = d.height != 0 ? 2.0f / static_cast<float>(d.height) : 1.0f;
    }
    for (float& value : d.blendFactor) {
        value = in.number();
    }
    while (!in.empty() && d.strips.size() < 8) {
        // From 0 to 64 vertices, so strips too short for a triangle occur.
        std::vector<float> strip(std::size_t{in.byte() % (kMaxStripVertices + 1)} * 4u);
        for (float& value : strip) {
            value = in.number();
        }
        d.strips.push_back(std::move(strip));
    }
    return d;
}

// Draws `d` with `threads` threads; false when the engine refused the blend description.
bool draw(const drawing& d, std::uint32_t threads, std::vector<std::uint32_t>& cells) {
    // A new engine for each call keeps state of the first run from reaching the second.
    auto engine = g::cpu::createCpuEngine(threads);
    auto description = std::make_shared<g::effect2_description>();
    description->name = L"fuzzed";
    description->pixelShaderFile = d.program;
    description->vertexShaderFile = L"ink_vertex_shader.cso";
    // 48 bytes are the twelve floats of drawing::constants.
    description->constantBuffers.push_back({L"constants", 48, 5});
    description->states.push_back({L"blend", d.blend});
    std::shared_ptr<g::ieffect2> effect;
    try {
        effect = engine->getResourceCache()->createEffect(engine, description);
    } catch (const std::invalid_argument&) {
        // Leaves cells untouched, so the caller may compare pixels only after a true result.
        return false;
    }
    auto declaration = engine->createVertexDeclaration();
    // Offsets 0, 8 and 12 divide the 16-byte vertex, which is the four floats stored per vertex in
    // a strip.
    declaration->addElement(0, 0, 1, 0, 0);
    declaration->addElement(0, 8, 0, 5, 0);
    declaration->addElement(0, 12, 0, 5, 1);
    declaration->create(effect->getVertexShaderCode(), effect->getVertexShaderCodeSize());
    auto buffer = engine->createVertexBuffer(kMaxStripVertices * 16u, 1, engine);

    auto target = d.colour ? engine->createColorTarget(d.width, d.height)
                           : engine->createSurface(d.width, d.height, 1, 2, 5, 0, 1, 0);
    auto whole = std::make_shared<g::render_target>();
    whole->viewport = {0.0f, 0.0f, static_cast<float>(d.width), static_cast<float>(d.height),
                       0.0f, 1.0f};
    whole->colorSurface = target;
    // The clear comes while the viewport still covers the whole target, and the fuzzed area is set
    // only afterwards. Pixels outside that area therefore hold kClear before the first strip is
    // drawn.
    engine->setRenderSurfaces(target, nullptr, false);
    engine->setViewport(whole, false);
    engine->clear(1, kClear, 1.0f, 0);
    auto area = std::make_shared<g::render_target>();
    area->viewport = d.area;
    engine->setViewport(area, false);

    for (const std::vector<float>& strip : d.strips) {
        void* address = nullptr;
        buffer->lock(&address, false);
        // An empty strip has no data address to copy from, but is still drawn, with a count of 0.
        if (!strip.empty()) {
            std::memcpy(address, strip.data(), strip.size() * sizeof(float));
        }
        buffer->unlock(false);
        effect->setConstants(L"constants", d.constants, false);
        effect->begin(engine, false);
        effect->applyState(L"blend", d.blendFactor, 0xffffffffu, false);
        engine->setVertexBuffer(0, buffer, 0, 16, false);
        engine->setVertexDeclaration(declaration, false);
        const auto vertices = static_cast<std::uint32_t>(strip.size() / 4);
        // A strip of n vertices makes n - 2 triangles. The test keeps the unsigned subtraction
        // from wrapping: 1 - 2 would ask for 4294967295 of them.
        engine->draw(4, 0, vertices >= 2 ? vertices - 2 : 0, false);
        effect->end(engine, false);
    }
    // One 32-bit cell a pixel serves both formats: four colour bytes, or the bits of one float.
    cells.assign(std::size_t{d.width} * d.height, 0u);
    std::dynamic_pointer_cast<g::itexture>(target)->readPixels(0, 0, 0, d.width, d.height,
                                                               cells.data());
    return true;
}

// Whether pixel (x, y) lies inside the drawing area as the engine rounds it.
bool insideArea(const g::viewport& a, std::uint32_t x, std::uint32_t y) {
    const bool placed = std::isfinite(a.left) && std::isfinite(a.top) && std::isfinite(a.width) &&
                        std::isfinite(a.height) && a.width >= 0.0f && a.height >= 0.0f;
    // An area with a NaN, an infinity or a negative size contains no pixel, so the whole target
    // must then keep its clear colour.
    if (!placed) {
        return false;
    }
    // Clamped first, because llround has no defined result for values beyond its range. Halves
    // round away from zero: left 2.5 and width 4 give edges 3 and 7, so columns 3 to 6 are inside.
    // The sums are made in double to avoid float rounding before that.
    const auto edge = [](double v) { return std::llround(std::clamp(v, -1.0e9, 1.0e9)); };
    return static_cast<long long>(x) >= edge(a.left) &&
           static_cast<long long>(x) < edge(double{a.left} + a.width) &&
           static_cast<long long>(y) >= edge(a.top) &&
           static_cast<long long>(y) < edge(double{a.top} + a.height);
}

}  // namespace
}  // namespace zarn::ink::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zarn::ink::fuzz;
    fuzz_input in(data, size);
    const drawing d = decode(in);
    std::vector<std::uint32_t> one;
    std::vector<std::uint32_t> several;
    const bool drawn = draw(d, 1, one);
    // Both runs must also agree on whether the blend description is accepted.
    FUZZ_CHECK(draw(d, 3, several) == drawn);
    if (!drawn) {
        return 0;
    }
    // Compares the cells as integers, so equal NaN bits count as equal in the float target.
    FUZZ_CHECK(one == several);
    std::uint32_t cleared = kClear;
    // The float target keeps only the red part: 0x33 is 51, and 51 / 255 is 0.2, compared by its
    // bits.
    if (!d.colour) {
        const float red = static_cast<float>((kClear >> 16) & 0xffu) / 255.0f;
        std::memcpy(&cleared, &red, sizeof cleared);
    } else {
        // Pixels are read back as red, green, blue, alpha in memory, while kClear is packed with
        // alpha on top, so the two cannot be compared directly.
        const std::uint8_t bytes[4] = {0x33, 0x66, 0x99, 0xff};
        std::memcpy(&cleared, bytes, sizeof cleared);
    }
    for (std::uint32_t y = 0; y < d.height; ++y) {
        for (std::uint32_t x = 0; x < d.width; ++x) {
            // Inside the area no expected colour is computed; there the comparison of the two runs
            // is the check.
            if (!insideArea(d.area, x, y)) {
                FUZZ_CHECK(one[std::size_t{y} * d.width + x] == cleared);
            }
        }
    }
    return 0;
}
