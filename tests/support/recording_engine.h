#pragma once

// A graphics engine for tests: it implements every interface of graphics/ in memory, keeps a real
// resource cache, real surfaces and real vertex buffers, and logs every call with its arguments.
// It does not rasterize: draw only logs (and checks that the strip lies inside the bound buffer).
//
// The log. Every call on any object of one engine appends one recorded_call to the engine's
// shared recording_log, in call order. Its `text` is one line, `receiver.operation(arguments)`:
//
//   engine.createSurface(64, 32, 1, 2, 5, 0, 1, 0)        -> makes surface#1, surface#2, ...
//   engine.createVertexBuffer(1600, 1, engine)            -> makes buffer#1, buffer#2, ...
//   engine.createVertexDeclaration()                      -> makes declaration#1, ...
//   engine.setVertexDeclaration(declaration#1, false)
//   engine.setRenderStateA(0, false)     (B and C alike)
//   engine.setVertexBuffer(0, buffer#1, 0, 16, false)
//   engine.setViewport({0, 0, 640, 480, 0, 1}, false)    (left, top, width, height, min, max depth)
//   engine.getResourceCache()
//   engine.clear(1, 0x00000000, 1, 0)                     (colour as eight hex digits)
//   engine.setRenderSurfaces(surface#1, null, false)
//   engine.draw(4, 0, 1, false)
//   cache.createEffect(engine, ink_ballpen_effect)        (the description's name)
//   cache.findEffect(ink_ballpen_effect)
//   cache.addVertexDeclaration(ink_vertex_decl, declaration#1)
//   cache.findVertexDeclaration(ink_vertex_decl, 1)
//   ink_ballpen_effect.begin(engine, false)               (effects are named by their name)
//   ink_ballpen_effect.end(engine, false)
//   ink_ballpen_effect.setConstants(constants, false)     (bytes: the copied block)
//   ink_ballpen_effect.applyState(blend, null, 0xffffffff, false)   (or {r, g, b, a})
//   ink_ballpen_effect.getVertexShaderCodeSize()
//   ink_ballpen_effect.getVertexShaderCode()
//   declaration#1.reserve(3)
//   declaration#1.addElement(0, 8, 0, 5, 0)
//   declaration#1.create(ink_ballpen_effect.code, 20)     (code named after the effect owning it)
//   buffer#1.lock(false)
//   buffer#1.unlock(false)                                (bytes: the whole buffer at unlock)
//   surface#1.readPixels(0, 0, 0, 4, 4)
//
// Objects are named by kind and creation number within the engine; an empty pointer is `null`,
// an object not made by this engine `foreign`, an engine argument `engine` when it is this one.
// Wide strings are written as ASCII (other characters as \u{hex}); floats in their shortest
// round-trip form. Where bytes matter (setConstants, unlock) recorded_call::bytes holds them.
//
// Failure injection: when recording_log::failAt is not empty, the first call whose line starts
// with it is logged and then throws std::runtime_error("injected failure: <line>"); failAt is
// cleared then, so that a test can retry.
//
// Misuse that a real engine would punish throws std::logic_error (after logging): locking a
// locked buffer, unlocking one that is not locked, drawing a strip (kind 4) that reads past the
// end of the bound vertex buffer, setConstants with a block name the effect's description lacks,
// a declaration's create with code no effect of this engine handed out (or a larger size).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/graphics.h"

namespace zarn::ink::test {

struct recorded_call {
    std::string text;
    std::vector<std::uint8_t> bytes;
};

class recording_log {
public:
    std::vector<recorded_call> calls;
    std::string failAt;

    // The text of every call, in order.
    std::vector<std::string> lines() const;
    // The lines that start with `prefix`, in order (e.g. "cache.create").
    std::vector<std::string> linesStartingWith(std::string_view prefix) const;
    // The number of lines that start with `prefix`.
    std::size_t count(std::string_view prefix) const;
    void clear() { calls.clear(); }

    // Appends a call and applies failAt; used by the recording objects.
    recorded_call& record(std::string text, std::vector<std::uint8_t> bytes = {});
};

// Writes a wide string the way the log does.
std::string narrow(const std::wstring& text);

class recording_object {
public:
    recording_object(std::shared_ptr<recording_log> log, std::string name)
        : log_(std::move(log)), name_(std::move(name)) {}
    const std::string& logName() const { return name_; }
    bool belongsTo(const recording_log* log) const { return log_.get() == log; }

protected:
    recorded_call& record(const std::string& operation, const std::string& arguments,
                          std::vector<std::uint8_t> bytes = {});
    std::shared_ptr<recording_log> log_;
    std::string name_;
};

class recording_surface : public graphics::isurface,
                          public graphics::itexture,
                          public recording_object {
public:
    recording_surface(std::shared_ptr<recording_log> log, std::string name, std::uint32_t width,
                      std::uint32_t height);

    // Copies the part of the rectangle that lies inside the surface (level 0 only) into the
    // positions it has in the packed destination; the other destination values stay untouched.
    void readPixels(std::uint32_t level, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                    std::uint32_t height, void* destination) override;

    std::uint32_t pixel(std::uint32_t x, std::uint32_t y) const { return pixels.at(y * width + x); }
    void setPixel(std::uint32_t x, std::uint32_t y, std::uint32_t value) {
        pixels.at(y * width + x) = value;
    }
    // Stores the bits of `value` (for one-float surfaces such as the id target).
    void setPixelFloat(std::uint32_t x, std::uint32_t y, float value);
    float pixelFloat(std::uint32_t x, std::uint32_t y) const;

    std::uint32_t width;
    std::uint32_t height;
    // The createSurface arguments after width and height.
    std::uint32_t levels = 0, usage = 0, format = 0, pool = 0, sampleCount = 0, sampleQuality = 0;
    // Row 0 is the top row; width * height values, zero when created.
    std::vector<std::uint32_t> pixels;
};

class recording_vertex_buffer : public graphics::ivertex_buffer, public recording_object {
public:
    recording_vertex_buffer(std::shared_ptr<recording_log> log, std::string name,
                            std::uint32_t byteSize, std::uint32_t usage);
    // Hands out `bytes`, which keeps what was written after unlock.
    void lock(void** address, bool passThrough) override;
    void unlock(bool passThrough) override;

    std::uint32_t usage;
    bool locked = false;
    std::vector<std::uint8_t> bytes;  // exactly the byte size asked for, zero when created
};

struct vertex_element {
    std::uint32_t stream, offset, type, usage, usageIndex;
    bool operator==(const vertex_element&) const = default;
};

class recording_engine;

class recording_vertex_declaration : public graphics::ivertex_declaration, public recording_object {
public:
    recording_vertex_declaration(std::shared_ptr<recording_log> log, std::string name,
                                 recording_engine* engine)
        : recording_object(std::move(log), std::move(name)), engine_(engine) {}
    void reserve(std::uint32_t count) override;
    void addElement(std::uint32_t stream, std::uint32_t offset, std::uint32_t type,
                    std::uint32_t usage, std::uint32_t usageIndex) override;
    void create(const void* code, std::uint32_t size) override;

    std::uint32_t reserved = 0;
    std::vector<vertex_element> elements;
    bool created = false;
    std::vector<std::uint8_t> code;  // a copy of the code create was given

private:
    recording_engine* engine_;
};

class recording_effect : public graphics::ieffect2, public recording_object {
public:
    recording_effect(std::shared_ptr<recording_log> log, recording_engine* engine,
                     graphics::effect2_description description);
    void begin(const std::shared_ptr<graphics::iengine>& engine, bool passThrough) override;
    void end(const std::shared_ptr<graphics::iengine>& engine, bool passThrough) override;
    void setConstants(const std::wstring& name, const void* data, bool passThrough) override;
    void applyState(const std::wstring& name, const float* blendFactor, std::uint32_t sampleMask,
                    bool passThrough) override;
    std::uint32_t getVertexShaderCodeSize() override;
    const void* getVertexShaderCode() override;

    // A copy of the description the effect was made from.
    graphics::effect2_description description;
    // The last bytes given to setConstants, by block name.
    std::map<std::wstring, std::vector<std::uint8_t>> constants;
    // The name of the state block applied last (empty before).
    std::wstring appliedState;
    bool begun = false;
    // Fake vertex program code: the bytes of "vs:" and the vertex shader file's name.
    std::vector<std::uint8_t> vertexShaderCode;

private:
    recording_engine* engine_;
};

class recording_resource_cache : public graphics::iresource_cache, public recording_object {
public:
    recording_resource_cache(std::shared_ptr<recording_log> log, recording_engine* engine)
        : recording_object(std::move(log), "cache"), engine_(engine) {}
    std::shared_ptr<graphics::ieffect2> createEffect(
        const std::shared_ptr<graphics::iengine>& engine,
        const std::shared_ptr<graphics::effect2_description>& description) override;
    std::shared_ptr<graphics::ieffect2> findEffect(const std::wstring& name) override;
    void addVertexDeclaration(
        const std::wstring& name,
        const std::shared_ptr<graphics::ivertex_declaration>& declaration) override;
    std::shared_ptr<graphics::ivertex_declaration> findVertexDeclaration(
        const std::wstring& name, std::uint32_t kind) override;

    std::map<std::wstring, std::shared_ptr<graphics::ieffect2>> effects;
    std::map<std::wstring, std::shared_ptr<graphics::ivertex_declaration>> declarations;

private:
    recording_engine* engine_;
};

// Create with std::make_shared. The objects it makes refer back to it: use them only while the
// engine lives.
class recording_engine : public graphics::iengine {
public:
    recording_engine();

    std::shared_ptr<graphics::isurface> createSurface(std::uint32_t width, std::uint32_t height,
                                                      std::uint32_t levels, std::uint32_t usage,
                                                      std::uint32_t format, std::uint32_t pool,
                                                      std::uint32_t sampleCount,
                                                      std::uint32_t sampleQuality) override;
    std::shared_ptr<graphics::ivertex_buffer> createVertexBuffer(
        std::uint32_t byteSize, std::uint32_t usage,
        const std::shared_ptr<graphics::iengine>& engine) override;
    std::shared_ptr<graphics::ivertex_declaration> createVertexDeclaration() override;
    void setVertexDeclaration(const std::shared_ptr<graphics::ivertex_declaration>& declaration,
                              bool passThrough) override;
    void setRenderStateA(std::uint32_t value, bool passThrough) override;
    void setRenderStateB(std::uint32_t value, bool passThrough) override;
    void setVertexBuffer(std::uint32_t stream,
                         const std::shared_ptr<graphics::ivertex_buffer>& buffer,
                         std::uint32_t offset, std::uint32_t stride, bool passThrough) override;
    void setViewport(const std::shared_ptr<graphics::render_target>& target,
                     bool passThrough) override;
    void setRenderStateC(std::uint32_t value, bool passThrough) override;
    std::shared_ptr<graphics::iresource_cache> getResourceCache() override;
    // Colour clears (flags bit 1) fill the bound colour surface: a format-5 surface gets the
    // float red / 255, any other the packed colour.
    void clear(std::uint32_t flags, std::uint32_t color, float depth,
               std::uint32_t stencil) override;
    void setRenderSurfaces(const std::shared_ptr<graphics::isurface>& colorSurface,
                           const std::shared_ptr<graphics::isurface>& depthSurface,
                           bool passThrough) override;
    void draw(std::uint32_t kind, std::uint32_t firstVertex, std::uint32_t primitiveCount,
              bool passThrough) override;

    // Registers an effect made from `description` in the cache without logging anything, as if
    // an earlier user of the engine had created it.
    std::shared_ptr<recording_effect> preloadEffect(graphics::effect2_description description);
    // The cached effect of that name as a recording_effect, or empty.
    std::shared_ptr<recording_effect> effect(const std::wstring& name) const;

    // The log's name of an object or of an engine argument (see the header comment).
    std::string nameOf(const ibase* object) const;
    std::string nameOfEngine(const graphics::iengine* engine) const;
    // The log's name of vertex program code: "<effect>.code" when an effect of this engine
    // handed it out.
    std::string nameOfCode(const void* code) const;
    // The code of the effect that handed out `code`, or null.
    const std::vector<std::uint8_t>* codeOf(const void* code) const;

    std::shared_ptr<recording_log> log;
    std::shared_ptr<recording_resource_cache> cache;
    // Everything created, in creation order.
    std::vector<std::shared_ptr<recording_surface>> surfaces;
    std::vector<std::shared_ptr<recording_vertex_buffer>> buffers;
    std::vector<std::shared_ptr<recording_vertex_declaration>> declarations;
    std::vector<std::shared_ptr<recording_effect>> createdEffects;

    // What is bound now.
    std::shared_ptr<graphics::ivertex_declaration> boundDeclaration;
    std::shared_ptr<graphics::ivertex_buffer> boundBuffer;
    std::uint32_t boundStream = 0, boundOffset = 0, boundStride = 0;
    graphics::viewport boundViewport;
    std::shared_ptr<graphics::isurface> boundColorSurface;
    std::shared_ptr<graphics::isurface> boundDepthSurface;
    std::uint32_t renderStateA = 0, renderStateB = 0, renderStateC = 0;

private:
    friend class recording_resource_cache;
    recorded_call& record(const std::string& operation, const std::string& arguments);
    std::vector<std::shared_ptr<recording_effect>> knownEffects_;  // created and preloaded
    std::uint32_t nextSurface_ = 1, nextBuffer_ = 1, nextDeclaration_ = 1;
};

}  // namespace zarn::ink::test
