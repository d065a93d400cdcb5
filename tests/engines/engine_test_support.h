#pragma once

// Helpers for tests that hold every engine to the same pixels: the engines under test (each made
// once per test program: natively the CPU engine and the OpenGL engine in its desktop and GLES
// dialects, in the browser its WebGL dialect), blend images, and a painter that fills
// rectangles (in pixels, y down) with any effect.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#if defined(__EMSCRIPTEN__)
// In the browser (web.engine_table): the OpenGL engine on WebGL 2.
#include <emscripten/html5.h>

#include "engines/gl/gl_engine.h"
#define INK_TEST_GL_KINDS
#else
#include "engines/cpu/cpu_engine.h"
#endif
#if defined(INK_TEST_GL_ENGINE)
#include "engines/gl/engine.h"
#include "engines/gl/gl_engine.h"
#define INK_TEST_GL_KINDS
#endif

namespace zarn::graphics::test {

// An engine under test and how it makes RGBA8 colour targets (not part of iengine).
struct engine_kind {
    const char* name;
    std::shared_ptr<iengine> engine;
    std::function<std::shared_ptr<isurface>(std::uint32_t, std::uint32_t)> colorTarget;
};

#if !defined(__EMSCRIPTEN__)
// Made once: GL contexts are cheap, compiling the programs for every test is not.
inline const engine_kind& cpuEngine() {
    static const engine_kind kind = [] {
        auto made = cpu::createCpuEngine(4);
        return engine_kind{"cpu", made, [made](std::uint32_t w, std::uint32_t h) {
                               return made->createColorTarget(w, h);
                           }};
    }();
    return kind;
}
#endif

#if defined(INK_TEST_GL_KINDS)
inline engine_kind glKind(const char* name, std::shared_ptr<gl::igl_engine> made) {
    return engine_kind{name, made, [made](std::uint32_t w, std::uint32_t h) {
                           return made->createColorTarget(w, h);
                       }};
}
#endif

#if defined(__EMSCRIPTEN__)
// The engine on a WebGL 2 context of the test page's canvas (#engine-test-canvas), as a page
// makes it for the web package.
inline const engine_kind& webglEngine() {
    static const engine_kind kind = [] {
        EmscriptenWebGLContextAttributes attributes;
        emscripten_webgl_init_context_attributes(&attributes);
        attributes.majorVersion = 2;
        attributes.minorVersion = 0;
        attributes.alpha = true;
        attributes.depth = false;
        attributes.stencil = false;
        attributes.antialias = false;
        attributes.premultipliedAlpha = true;
        attributes.preserveDrawingBuffer = true;
        const auto handle = emscripten_webgl_create_context("#engine-test-canvas", &attributes);
        return glKind("webgl", gl::createContextEngine(static_cast<int>(handle)));
    }();
    return kind;
}
#endif

#if defined(INK_TEST_GL_ENGINE)
// The OpenGL engine in its desktop dialect (OpenGL 3.3 core) and in its GLES dialect (OpenGL ES
// 3.0, the dialect of WebGL 2 but for buffer mapping), both on Mesa's software rasterizer.
inline const engine_kind& glEngine() {
    static const engine_kind kind = glKind("gl", gl::createHeadlessEngine());
    return kind;
}
inline const engine_kind& glesEngine() {
    static const engine_kind kind = glKind("gles", gl::createHeadlessEsEngine());
    return kind;
}
#endif

// The names of the engines built, for INSTANTIATE_TEST_SUITE_P; engineNamed finds each.
inline std::vector<std::string> engineNames() {
#if defined(__EMSCRIPTEN__)
    return {"webgl"};
#elif defined(INK_TEST_GL_ENGINE)
    return {"gl", "gles", "cpu"};
#else
    return {"cpu"};
#endif
}

inline const engine_kind& engineNamed(const std::string& name) {
#if defined(__EMSCRIPTEN__)
    if (name != "webgl") {
        throw std::invalid_argument("no engine " + name);
    }
    return webglEngine();
#else
#if defined(INK_TEST_GL_ENGINE)
    if (name == "gl") {
        return glEngine();
    }
    if (name == "gles") {
        return glesEngine();
    }
#endif
    if (name != "cpu") {
        throw std::invalid_argument("no engine " + name);
    }
    return cpuEngine();
#endif
}

// A test parameterised over the engines.
class engine_test : public ::testing::TestWithParam<std::string> {
protected:
    const engine_kind& kind = engineNamed(GetParam());
    const std::shared_ptr<iengine>& engine = kind.engine;
    std::shared_ptr<isurface> colorTarget(std::uint32_t width, std::uint32_t height) const {
        return kind.colorTarget(width, height);
    }
};

#define INK_INSTANTIATE_FOR_ENGINES(suite)                                       \
    INSTANTIATE_TEST_SUITE_P(engines, suite, ::testing::ValuesIn(engineNames()), \
                             [](const auto& info) { return info.param; })

struct blend_entry {
    std::uint32_t enable = 0;
    std::uint32_t source = 2;
    std::uint32_t destination = 1;
    std::uint32_t operation = 1;
    std::uint32_t sourceAlpha = 2;
    std::uint32_t destinationAlpha = 1;
    std::uint32_t alphaOperation = 1;
    std::uint8_t mask = 15;
};

// The 264-byte image with `entry` as render-target entry 0, little-endian.
inline std::vector<std::uint8_t> blendImage(const blend_entry& entry) {
    std::vector<std::uint8_t> image(264, 0);
    const std::uint32_t fields[] = {entry.enable,        entry.source,      entry.destination,
                                    entry.operation,     entry.sourceAlpha, entry.destinationAlpha,
                                    entry.alphaOperation};
    for (std::size_t i = 0; i < 7; ++i) {
        for (std::size_t b = 0; b < 4; ++b) {
            image[8 + i * 4 + b] = static_cast<std::uint8_t>(fields[i] >> (8 * b));
        }
    }
    image[8 + 28] = entry.mask;
    return image;
}

inline std::shared_ptr<effect2_description> description(
    const std::wstring& name, const std::wstring& pixelFile, std::vector<std::uint8_t> blend,
    const std::wstring& vertexFile = L"ink_vertex_shader.cso") {
    auto made = std::make_shared<effect2_description>();
    made->name = name;
    made->pixelShaderFile = pixelFile;
    made->vertexShaderFile = vertexFile;
    made->constantBuffers.push_back({L"constants", 48, 5});
    made->states.push_back({L"blend", std::move(blend)});
    return made;
}

// The library's constant block.
struct constants {
    float shaderVector[2];
    float idPlusOne;
    float edgeFactor;
    float colorA[4];
    float colorB[4];
};
static_assert(sizeof(constants) == 48);

struct vertex {
    float x;
    float y;
    float pressure;
    float edge;
};

// Draws strips from its own vertex buffer with the library's vertex layout.
class painter {
public:
    explicit painter(std::shared_ptr<iengine> engine, std::uint32_t vertices = 64)
        : _engine(std::move(engine)) {
        _buffer = _engine->createVertexBuffer(vertices * 16u, 1, _engine);
        _declaration = _engine->createVertexDeclaration();
        _declaration->addElement(0, 0, 1, 0, 0);
        _declaration->addElement(0, 8, 0, 5, 0);
        _declaration->addElement(0, 12, 0, 5, 1);
        auto probe = _engine->getResourceCache()->createEffect(
            _engine, description(L"painter_probe", L"ink_pixel_shader_ids.cso", blendImage({})));
        _declaration->create(probe->getVertexShaderCode(), probe->getVertexShaderCodeSize());
    }

    void upload(const std::vector<vertex>& vertices) {
        void* address = nullptr;
        _buffer->lock(&address, false);
        std::memcpy(address, vertices.data(), vertices.size() * sizeof(vertex));
        _buffer->unlock(false);
    }

    // Draws `primitives` triangles of the uploaded strip from `first` with `effect`.
    void drawStrip(ieffect2& effect, const constants& values, std::uint32_t first,
                   std::uint32_t primitives, const float* blendFactor = nullptr) {
        effect.setConstants(L"constants", &values, false);
        effect.begin(_engine, false);
        effect.applyState(L"blend", blendFactor, 0xffffffffu, false);
        _engine->setRenderStateC(0, false);
        _engine->setRenderStateA(0, false);
        _engine->setVertexBuffer(0, _buffer, 0, 16, false);
        _engine->setVertexDeclaration(_declaration, false);
        _engine->draw(4, first, primitives, false);
        effect.end(_engine, false);
    }

    // Fills the rectangle [x0, x1) x [y0, y1), in pixels with row 0 at the top.
    void fill(ieffect2& effect, constants values, float x0, float y0, float x1, float y1,
              const float* blendFactor = nullptr) {
        upload({{x0, y0, 1.0f, 1.0f},
                {x1, y0, 1.0f, 1.0f},
                {x0, y1, 1.0f, 1.0f},
                {x1, y1, 1.0f, 1.0f}});
        drawStrip(effect, values, 0, 2, blendFactor);
    }

    const std::shared_ptr<ivertex_buffer>& buffer() const { return _buffer; }
    const std::shared_ptr<ivertex_declaration>& declaration() const { return _declaration; }

private:
    std::shared_ptr<iengine> _engine;
    std::shared_ptr<ivertex_buffer> _buffer;
    std::shared_ptr<ivertex_declaration> _declaration;
};

// Constants for a target of width x height pixels with one flat colour.
inline constants flat(std::uint32_t width, std::uint32_t height, std::array<float, 4> color,
                      float idPlusOne = 0.0f) {
    constants values{};
    values.shaderVector[0] = 2.0f / static_cast<float>(width);
    values.shaderVector[1] = 2.0f / static_cast<float>(height);
    values.idPlusOne = idPlusOne;
    values.edgeFactor = 0.1f;
    std::memcpy(values.colorA, color.data(), sizeof values.colorA);
    std::memcpy(values.colorB, color.data(), sizeof values.colorB);
    return values;
}

// Binds `target` as the whole drawing area.
inline void bindTarget(iengine& engine, const std::shared_ptr<isurface>& target,
                       std::uint32_t width, std::uint32_t height) {
    auto area = std::make_shared<render_target>();
    area->viewport = {0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height),
                      0.0f, 1.0f};
    area->colorSurface = target;
    engine.setViewport(area, false);
    engine.setRenderSurfaces(target, nullptr, false);
}

inline std::vector<std::uint32_t> readAll(const std::shared_ptr<isurface>& target,
                                          std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint32_t> cells(std::size_t{width} * height, 0xdeadbeefu);
    std::dynamic_pointer_cast<itexture>(target)->readPixels(0, 0, 0, width, height, cells.data());
    return cells;
}

inline float asFloat(std::uint32_t bits) {
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Byte `channel` (0 red, 1 green, 2 blue, 3 alpha) of an RGBA8 cell.
inline std::uint32_t channel(std::uint32_t cell, int index) {
    std::uint8_t bytes[4];
    std::memcpy(bytes, &cell, 4);
    return bytes[index];
}

}  // namespace zarn::graphics::test
