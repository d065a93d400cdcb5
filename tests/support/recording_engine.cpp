/*
 * Turns each graphics call into a line of text, appends it to a log that all objects of one engine
 * share, and keeps just enough state for tests to inspect. The small formatters at the top build
 * the arguments, recording_object adds the receiver's name, and recording_log::record stores the
 * line and may throw there. Misuse checks come after the logging, so a rejected call still shows
 * up in the log. Effects, declarations and the cache hold a plain pointer back to the engine,
 * which they use to name engines, objects and shader code. Vertex code is recognised by its
 * address: an effect hands out a pointer to its own bytes, and a declaration's create later looks
 * that pointer up among the effects the engine knows.
 */
#include "tests/support/recording_engine.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "graphics/engine_codes.h"

namespace zarn::ink::test {

namespace {

// Without a format argument std::to_chars writes the shortest text that reads back as the same
// float, so 1.0f gives "1" and 0.5f gives "0.5". It writes no terminating zero, hence the string
// is built up to result.ptr.
std::string number(float value) {
    char text[32];
    auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// Pads to eight digits so that colours and masks line up and compare as text: 255 becomes
// "0x000000ff". That is ten characters and a terminator, which fits the buffer.
std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(value));
    return text;
}

std::string flag(bool value) {
    return value ? "true" : "false";
}

// Folds over the comma operator, which runs the parts from left to right, and puts ", " before
// each part but the first. Parts have to be strings already, because += with an integer would
// append a character; that is why callers wrap numbers in str, number or hex.
template <class... T>
std::string join(const T&... parts) {
    std::string result;
    bool first = true;
    ((result += (first ? "" : ", "), result += parts, first = false), ...);
    return result;
}

std::string str(std::uint32_t value) {
    return std::to_string(value);
}

}  // namespace

std::string narrow(const std::wstring& text) {
    std::string result;
    for (wchar_t c : text) {
        if (c >= 0x20 && c < 0x7f) {
            result += static_cast<char>(c);
        } else {
            char escape[24];
            std::snprintf(escape, sizeof escape, "\\u{%x}", static_cast<unsigned>(c));
            result += escape;
        }
    }
    return result;
}

// recording_log

std::vector<std::string> recording_log::lines() const {
    std::vector<std::string> result;
    result.reserve(calls.size());
    for (const auto& call : calls) {
        result.push_back(call.text);
    }
    return result;
}

// The match is on plain text, so "buffer#1" also finds the lines of buffer#10; add the dot, as in
// "buffer#1.", to select one object. An empty prefix matches every line.
std::vector<std::string> recording_log::linesStartingWith(std::string_view prefix) const {
    std::vector<std::string> result;
    for (const auto& call : calls) {
        if (std::string_view(call.text).starts_with(prefix)) {
            result.push_back(call.text);
        }
    }
    return result;
}

std::size_t recording_log::count(std::string_view prefix) const {
    return linesStartingWith(prefix).size();
}

// The returned reference points into `calls`, so it holds only until the next call is recorded or
// the log is cleared.
recorded_call& recording_log::record(std::string text, std::vector<std::uint8_t> bytes) {
    calls.push_back({std::move(text), std::move(bytes)});
    // The call is already stored at this point, so a failing call appears in the log too. An empty
    // failAt has to be ruled out first, since every line starts with the empty string.
    if (!failAt.empty() && std::string_view(calls.back().text).starts_with(failAt)) {
        // Cleared before the throw, so the same call succeeds when it is repeated.
        failAt.clear();
        throw std::runtime_error("injected failure: " + calls.back().text);
    }
    return calls.back();
}

recorded_call& recording_object::record(const std::string& operation, const std::string& arguments,
                                        std::vector<std::uint8_t> bytes) {
    return log_->record(name_ + "." + operation + "(" + arguments + ")", std::move(bytes));
}

// recording_surface

recording_surface::recording_surface(std::shared_ptr<recording_log> log, std::string name,
                                     std::uint32_t width_, std::uint32_t height_)
    : recording_object(std::move(log), std::move(name)),
      width(width_),
      height(height_),
      pixels(static_cast<std::size_t>(width_) * height_) {}

// Treats every pixel as four bytes, whatever the surface's format. The destination needs room for
// w * h pixels in rows of w, even when the rectangle hangs over the edge.
void recording_surface::readPixels(std::uint32_t level, std::uint32_t x, std::uint32_t y,
                                   std::uint32_t w, std::uint32_t h, void* destination) {
    record("readPixels", join(str(level), str(x), str(y), str(w), str(h)));
    // Besides skipping reads that have nothing to copy, this keeps width - x and height - y below
    // from wrapping around, as they are unsigned.
    if (level != 0 || destination == nullptr || x >= width || y >= height) {
        return;
    }
    // Clips to the surface: with width 4, x 3 and w 4, only one column is copied.
    const std::uint32_t columns = std::min(w, width - x);
    const std::uint32_t rows = std::min(h, height - y);
    auto* out = static_cast<std::uint8_t*>(destination);
    for (std::uint32_t row = 0; row < rows; ++row) {
        const std::size_t from = static_cast<std::size_t>(y + row) * width + x;
        // Destination rows advance by the requested w, not by the clipped column count. With w 4,
        // row 1 starts at pixel 4, or byte 16, even if one column was copied.
        const std::size_t to = static_cast<std::size_t>(row) * w;
        std::memcpy(out + to * 4, pixels.data() + from, static_cast<std::size_t>(columns) * 4);
    }
}

// Copies the bits instead of converting the number, so pixelFloat gives back the same value.
// Neither of the two is logged, as they are for the test itself and not part of the graphics
// interface.
void recording_surface::setPixelFloat(std::uint32_t x, std::uint32_t y, float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    setPixel(x, y, bits);
}

float recording_surface::pixelFloat(std::uint32_t x, std::uint32_t y) const {
    const std::uint32_t bits = pixel(x, y);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// recording_vertex_buffer

recording_vertex_buffer::recording_vertex_buffer(std::shared_ptr<recording_log> log,
                                                 std::string name, std::uint32_t byteSize,
                                                 std::uint32_t usage_)
    : recording_object(std::move(log), std::move(name)), usage(usage_), bytes(byteSize) {}

// Writes through the returned address go straight into `bytes`, so the vector must not be resized
// while the buffer is locked.
void recording_vertex_buffer::lock(void** address, bool passThrough) {
    record("lock", flag(passThrough));
    if (locked) {
        throw std::logic_error(name_ + " locked twice");
    }
    locked = true;
    *address = bytes.data();
}

void recording_vertex_buffer::unlock(bool passThrough) {
    // Passes a copy of the whole buffer, so the log keeps the contents as of this unlock even when
    // a later lock overwrites them.
    record("unlock", flag(passThrough), bytes);
    if (!locked) {
        throw std::logic_error(name_ + " unlocked without lock");
    }
    locked = false;
}

// recording_vertex_declaration

void recording_vertex_declaration::reserve(std::uint32_t count) {
    record("reserve", str(count));
    reserved = count;
}

void recording_vertex_declaration::addElement(std::uint32_t stream, std::uint32_t offset,
                                              std::uint32_t type, std::uint32_t usage,
                                              std::uint32_t usageIndex) {
    record("addElement", join(str(stream), str(offset), str(type), str(usage), str(usageIndex)));
    elements.push_back({stream, offset, type, usage, usageIndex});
}

// recording_effect

recording_effect::recording_effect(std::shared_ptr<recording_log> log, recording_engine* engine,
                                   graphics::effect2_description description_)
    : recording_object(std::move(log), narrow(description_.name)),
      description(std::move(description_)),
      engine_(engine) {
    // Reads the member and not the parameter, which has been moved from by now. The name passed to
    // recording_object is still intact, because base classes are initialised before members.
    const std::string code = "vs:" + narrow(description.vertexShaderFile);
    vertexShaderCode.assign(code.begin(), code.end());
}

void recording_effect::begin(const std::shared_ptr<graphics::iengine>& engine, bool passThrough) {
    record("begin", join(engine_->nameOfEngine(engine.get()), flag(passThrough)));
    begun = true;
}

void recording_effect::end(const std::shared_ptr<graphics::iengine>& engine, bool passThrough) {
    record("end", join(engine_->nameOfEngine(engine.get()), flag(passThrough)));
    begun = false;
}

// The number of bytes to copy comes from the block's size in the description, so `data` must point
// to at least that many. Null data is accepted and stored as an empty entry.
void recording_effect::setConstants(const std::wstring& name, const void* data, bool passThrough) {
    const auto block =
        std::find_if(description.constantBuffers.begin(), description.constantBuffers.end(),
                     [&](const auto& b) { return b.name == name; });
    std::vector<std::uint8_t> bytes;
    if (block != description.constantBuffers.end() && data != nullptr) {
        const auto* first = static_cast<const std::uint8_t*>(data);
        bytes.assign(first, first + block->size);
    }
    record("setConstants", join(narrow(name), flag(passThrough)), bytes);
    // Checked after logging, so the line with the unknown name is there to look at; `constants` is
    // left as it was.
    if (block == description.constantBuffers.end()) {
        throw std::logic_error(name_ + " has no constant block " + narrow(name));
    }
    constants[name] = std::move(bytes);
}

// A blendFactor that is not null must point to four floats.
void recording_effect::applyState(const std::wstring& name, const float* blendFactor,
                                  std::uint32_t sampleMask, bool passThrough) {
    std::string factor = "null";
    if (blendFactor != nullptr) {
        // Appended rather than "{" + ...: GCC 12 at -O3 warns falsely (-Wrestrict) there.
        factor = std::string("{")
                     .append(join(number(blendFactor[0]), number(blendFactor[1]),
                                  number(blendFactor[2]), number(blendFactor[3])))
                     .append("}");
    }
    record("applyState", join(narrow(name), factor, hex(sampleMask), flag(passThrough)));
    appliedState = name;
}

std::uint32_t recording_effect::getVertexShaderCodeSize() {
    record("getVertexShaderCodeSize", "");
    return static_cast<std::uint32_t>(vertexShaderCode.size());
}

// The address doubles as the identity of the code: codeOf and nameOfCode compare it with
// vertexShaderCode.data(). Changing that vector's storage after handing out the pointer would make
// the code unknown.
const void* recording_effect::getVertexShaderCode() {
    record("getVertexShaderCode", "");
    return vertexShaderCode.data();
}

// recording_resource_cache

std::shared_ptr<graphics::ieffect2> recording_resource_cache::createEffect(
    const std::shared_ptr<graphics::iengine>& engine,
    const std::shared_ptr<graphics::effect2_description>& description) {
    record("createEffect", join(engine_->nameOfEngine(engine.get()),
                                description ? narrow(description->name) : std::string("null")));
    if (!description) {
        throw std::logic_error("createEffect without a description");
    }
    // Makes a new effect on every call, without looking for a cached one. A repeated name replaces
    // the cache entry, while the earlier effect stays in knownEffects_, so code it handed out is
    // still recognised.
    auto effect = std::make_shared<recording_effect>(log_, engine_, *description);
    engine_->createdEffects.push_back(effect);
    engine_->knownEffects_.push_back(effect);
    effects[description->name] = effect;
    return effect;
}

// Uses find and not operator[], which would insert an empty entry for a name that is missing. A
// miss returns an empty pointer.
std::shared_ptr<graphics::ieffect2> recording_resource_cache::findEffect(const std::wstring& name) {
    record("findEffect", narrow(name));
    const auto found = effects.find(name);
    return found == effects.end() ? nullptr : found->second;
}

void recording_resource_cache::addVertexDeclaration(
    const std::wstring& name, const std::shared_ptr<graphics::ivertex_declaration>& declaration) {
    record("addVertexDeclaration", join(narrow(name), engine_->nameOf(declaration.get())));
    declarations[name] = declaration;
}

// `kind` is only logged; the lookup goes by name alone.
std::shared_ptr<graphics::ivertex_declaration> recording_resource_cache::findVertexDeclaration(
    const std::wstring& name, std::uint32_t kind) {
    record("findVertexDeclaration", join(narrow(name), str(kind)));
    const auto found = declarations.find(name);
    return found == declarations.end() ? nullptr : found->second;
}

// recording_engine

recording_engine::recording_engine()
    : log(std::make_shared<recording_log>()),
      cache(std::make_shared<recording_resource_cache>(log, this)) {}

recorded_call& recording_engine::record(const std::string& operation,
                                        const std::string& arguments) {
    return log->record("engine." + operation + "(" + arguments + ")");
}

// Casts sideways from the interface to recording_object, which fails for objects of other classes.
// Comparing the log pointer then tells this engine's objects from those of a second recording
// engine, whose names could be the same, such as surface#1.
std::string recording_engine::nameOf(const ibase* object) const {
    if (object == nullptr) {
        return "null";
    }
    const auto* recorded = dynamic_cast<const recording_object*>(object);
    if (recorded == nullptr || !recorded->belongsTo(log.get())) {
        return "foreign";
    }
    return recorded->logName();
}

std::string recording_engine::nameOfEngine(const graphics::iengine* engine) const {
    if (engine == nullptr) {
        return "null";
    }
    return engine == this ? "engine" : "foreign";
}

// Matches only the start address of an effect's code; a pointer into the middle of it is not
// found. The result points into the effect, which knownEffects_ keeps alive along with the engine.
const std::vector<std::uint8_t>* recording_engine::codeOf(const void* code) const {
    for (const auto& effect : knownEffects_) {
        if (code != nullptr && effect->vertexShaderCode.data() == code) {
            return &effect->vertexShaderCode;
        }
    }
    return nullptr;
}

std::string recording_engine::nameOfCode(const void* code) const {
    if (code == nullptr) {
        return "null";
    }
    for (const auto& effect : knownEffects_) {
        if (effect->vertexShaderCode.data() == code) {
            return effect->logName() + ".code";
        }
    }
    return "foreign";
}

void recording_vertex_declaration::create(const void* code_, std::uint32_t size) {
    record("create", join(engine_->nameOfCode(code_), str(size)));
    // Only code an effect of this engine handed out is read, and never past its end.
    const std::vector<std::uint8_t>* known = engine_->codeOf(code_);
    // A smaller size is accepted and copies only the beginning: with 20 bytes of known code, 20
    // passes and 21 throws. On a throw `code` and `created` keep their old values.
    if (known == nullptr || size > known->size()) {
        throw std::logic_error(name_ + ".create with code of unknown origin or size");
    }
    code.assign(known->begin(), known->begin() + size);
    created = true;
}

std::shared_ptr<graphics::isurface> recording_engine::createSurface(
    std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
    std::uint32_t format, std::uint32_t pool, std::uint32_t sampleCount,
    std::uint32_t sampleQuality) {
    record("createSurface", join(str(width), str(height), str(levels), str(usage), str(format),
                                 str(pool), str(sampleCount), str(sampleQuality)));
    // The number is taken after the call is logged, so an injected failure does not use one up: if
    // the first createSurface fails, the retry still makes surface#1. Buffers and declarations
    // work the same way.
    auto surface = std::make_shared<recording_surface>(
        log, "surface#" + std::to_string(nextSurface_++), width, height);
    surface->levels = levels;
    surface->usage = usage;
    surface->format = format;
    surface->pool = pool;
    surface->sampleCount = sampleCount;
    surface->sampleQuality = sampleQuality;
    surfaces.push_back(surface);
    return surface;
}

std::shared_ptr<graphics::ivertex_buffer> recording_engine::createVertexBuffer(
    std::uint32_t byteSize, std::uint32_t usage, const std::shared_ptr<graphics::iengine>& engine) {
    // The engine argument is only named in the log; the buffer belongs to this engine's log
    // whichever engine is passed.
    record("createVertexBuffer", join(str(byteSize), str(usage), nameOfEngine(engine.get())));
    auto buffer = std::make_shared<recording_vertex_buffer>(
        log, "buffer#" + std::to_string(nextBuffer_++), byteSize, usage);
    buffers.push_back(buffer);
    return buffer;
}

std::shared_ptr<graphics::ivertex_declaration> recording_engine::createVertexDeclaration() {
    record("createVertexDeclaration", "");
    auto declaration = std::make_shared<recording_vertex_declaration>(
        log, "declaration#" + std::to_string(nextDeclaration_++), this);
    declarations.push_back(declaration);
    return declaration;
}

// The binding changes only after the call is logged, so an injected failure leaves the earlier
// declaration bound.
void recording_engine::setVertexDeclaration(
    const std::shared_ptr<graphics::ivertex_declaration>& declaration, bool passThrough) {
    record("setVertexDeclaration", join(nameOf(declaration.get()), flag(passThrough)));
    boundDeclaration = declaration;
}

void recording_engine::setRenderStateA(std::uint32_t value, bool passThrough) {
    record("setRenderStateA", join(str(value), flag(passThrough)));
    renderStateA = value;
}

void recording_engine::setRenderStateB(std::uint32_t value, bool passThrough) {
    record("setRenderStateB", join(str(value), flag(passThrough)));
    renderStateB = value;
}

void recording_engine::setRenderStateC(std::uint32_t value, bool passThrough) {
    record("setRenderStateC", join(str(value), flag(passThrough)));
    renderStateC = value;
}

void recording_engine::setVertexBuffer(std::uint32_t stream,
                                       const std::shared_ptr<graphics::ivertex_buffer>& buffer,
                                       std::uint32_t offset, std::uint32_t stride,
                                       bool passThrough) {
    record("setVertexBuffer",
           join(str(stream), nameOf(buffer.get()), str(offset), str(stride), flag(passThrough)));
    // draw uses the buffer, offset and stride for its range check. There is one slot for all
    // streams, so binding another stream replaces what was bound before.
    boundStream = stream;
    boundBuffer = buffer;
    boundOffset = offset;
    boundStride = stride;
}

void recording_engine::setViewport(const std::shared_ptr<graphics::render_target>& target,
                                   bool passThrough) {
    std::string area = "null";
    // An empty target is logged as null and leaves boundViewport at its last value.
    if (target) {
        const auto& v = target->viewport;
        area = std::string("{")
                   .append(join(number(v.left), number(v.top), number(v.width), number(v.height),
                                number(v.minDepth), number(v.maxDepth)))
                   .append("}");
        boundViewport = v;
    }
    record("setViewport", join(area, flag(passThrough)));
}

std::shared_ptr<graphics::iresource_cache> recording_engine::getResourceCache() {
    record("getResourceCache", "");
    return cache;
}

void recording_engine::clear(std::uint32_t flags, std::uint32_t color, float depth,
                             std::uint32_t stencil) {
    record("clear", join(str(flags), hex(color), number(depth), str(stencil)));
    // An empty pointer or a surface of another class gives an empty result here, and the clear is
    // then only logged.
    auto surface = std::dynamic_pointer_cast<recording_surface>(boundColorSurface);
    if ((flags & graphics::codes::clear::color) == 0 || !surface) {
        return;
    }
    std::uint32_t value = color;
    // `pixels` holds raw 32-bit values, so a one-float surface needs the bit pattern of a float.
    // Red alone is used, scaled to 0..1: colour 0x00ff0000 fills the surface with the bits of
    // 1.0f, which pixelFloat reads back as 1.
    if (surface->format == graphics::codes::surface::formatOneFloat) {
        const float red = static_cast<float>((color >> 16) & 0xffu) / 255.0f;
        std::memcpy(&value, &red, 4);
    }
    std::fill(surface->pixels.begin(), surface->pixels.end(), value);
}

void recording_engine::setRenderSurfaces(const std::shared_ptr<graphics::isurface>& colorSurface,
                                         const std::shared_ptr<graphics::isurface>& depthSurface,
                                         bool passThrough) {
    record("setRenderSurfaces",
           join(nameOf(colorSurface.get()), nameOf(depthSurface.get()), flag(passThrough)));
    boundColorSurface = colorSurface;
    boundDepthSurface = depthSurface;
}

void recording_engine::draw(std::uint32_t kind, std::uint32_t firstVertex,
                            std::uint32_t primitiveCount, bool passThrough) {
    record("draw", join(str(kind), str(firstVertex), str(primitiveCount), flag(passThrough)));
    auto buffer = std::dynamic_pointer_cast<recording_vertex_buffer>(boundBuffer);
    // The range check applies only to a strip with at least one triangle, a buffer made of this
    // class and a stride that is not zero; other draws are just logged.
    if (kind != graphics::codes::primitive::triangleStrip || primitiveCount == 0 || !buffer ||
        boundStride == 0) {
        return;
    }
    // A strip of n triangles reads n + 2 vertices. With offset 0, stride 16 and first vertex 0, 98
    // triangles end at byte 1600 and just fit a 1600-byte buffer, while 99 end at 1616 and throw.
    // The cast makes the sum 64 bits wide, so large arguments cannot wrap to a small end.
    const std::uint64_t end =
        boundOffset + (static_cast<std::uint64_t>(firstVertex) + primitiveCount + 2) * boundStride;
    if (end > buffer->bytes.size()) {
        throw std::logic_error("draw reads past the end of " + buffer->logName());
    }
}

// Goes into knownEffects_, so its shader code is accepted by a declaration's create, but not into
// createdEffects, which lists only what createEffect made. An effect already cached under the name
// is replaced.
std::shared_ptr<recording_effect> recording_engine::preloadEffect(
    graphics::effect2_description description) {
    auto effect = std::make_shared<recording_effect>(log, this, std::move(description));
    knownEffects_.push_back(effect);
    cache->effects[effect->description.name] = effect;
    return effect;
}

// Reads the map directly and not through findEffect, so a test can look up an effect without
// adding a line to the log.
std::shared_ptr<recording_effect> recording_engine::effect(const std::wstring& name) const {
    const auto found = cache->effects.find(name);
    return found == cache->effects.end()
               ? nullptr
               : std::dynamic_pointer_cast<recording_effect>(found->second);
}

}  // namespace zarn::ink::test
