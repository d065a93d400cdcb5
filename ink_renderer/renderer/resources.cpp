/*
 * Makes the graphics objects that ink drawing needs, copies bundles of vertices into them, and
 * builds finished renderers. createInkRenderer checks its arguments, constructs a renderer and has
 * initResources call gpu_resources::create, so the vertex buffer exists before a caller gets the
 * renderer. Effects and the vertex declaration go through the engine's resource cache and are made
 * only when it lacks them, while each create makes its own vertex buffer. After that, upload fills
 * the buffer with one bundle, bind sets it with its declaration, and beginIds switches drawing to
 * a fresh one-float surface.
 */
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "graphics/engine_codes.h"
#include "graphics/graphics.h"
#include "ink_renderer/ink_data/bundling.h"
#include "ink_renderer/ink_data/ink_data.h"
#include "ink_renderer/renderer/gpu_resources.h"
#include "ink_renderer/renderer/renderer.h"

namespace zarn::ink {

namespace {

namespace codes = graphics::codes;
namespace blend = codes::blend;
namespace blend_op = codes::blend_operation;
namespace mask = codes::write_mask;

struct target_blend {
    std::uint32_t enable, source, destination, operation;
    std::uint32_t sourceAlpha, destinationAlpha, alphaOperation;
    std::uint8_t writeMask;
};

// Writes the lowest byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01. The
// vector is not grown, so offset + 4 must not exceed its size.
void putUint32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// The memory image of a D3D11_BLEND_DESC (little-endian) with both leading booleans false and
// only render target 0 set.
std::vector<std::uint8_t> blendImage(const target_blend& target) {
    namespace layout = codes::blend_image;
    std::vector<std::uint8_t> bytes(layout::size, 0);
    const std::size_t entry = layout::firstEntry;
    putUint32(bytes, entry + layout::enable, target.enable);
    putUint32(bytes, entry + layout::source, target.source);
    putUint32(bytes, entry + layout::destination, target.destination);
    putUint32(bytes, entry + layout::operation, target.operation);
    putUint32(bytes, entry + layout::sourceAlpha, target.sourceAlpha);
    putUint32(bytes, entry + layout::destinationAlpha, target.destinationAlpha);
    putUint32(bytes, entry + layout::alphaOperation, target.alphaOperation);
    bytes[entry + layout::writeMask] = target.writeMask;
    return bytes;
}

// Built on first use and kept for the process: every renderer copies the same bytes.
const std::vector<std::uint8_t>& ballpenBlend() {
    // Colour blends as source times alpha plus destination times one minus alpha: at alpha 0.25 a
    // pixel keeps 0.75 of what was there.
    static const std::vector<std::uint8_t> bytes =
        blendImage({1, blend::sourceAlpha, blend::inverseSourceAlpha, blend_op::add, blend::one,
                    blend::zero, blend_op::add, mask::colors});
    return bytes;
}

// Differs from ballpenBlend only in the colour operation, which takes the smaller value of each
// channel instead of a sum.
const std::vector<std::uint8_t>& highlighterBlend() {
    static const std::vector<std::uint8_t> bytes =
        blendImage({1, blend::sourceAlpha, blend::inverseSourceAlpha, blend_op::minimum, blend::one,
                    blend::zero, blend_op::add, mask::colors});
    return bytes;
}

// Blending is disabled, so the shader's output replaces the stored value; mixing two ids would
// give a number that belongs to neither.
const std::vector<std::uint8_t>& idsBlend() {
    static const std::vector<std::uint8_t> bytes =
        blendImage({0, blend::one, blend::zero, blend_op::add, 0, 0, 0, mask::all});
    return bytes;
}

// The blend state is held as a function, not as bytes, so the table can be constexpr while each
// image is built when create first asks for it.
struct effect_entry {
    const wchar_t* name;
    const wchar_t* pixelShaderFile;
    const std::vector<std::uint8_t>& (*blend)();
};

// create looks up ink_ballpen_effect again by its literal name, so renaming that entry means
// changing the lookup too.
constexpr effect_entry kEffects[] = {
    {L"ink_ballpen_effect", L"ink_pixel_shader_ballpen.cso", &ballpenBlend},
    {L"ink_highlighter_effect", L"ink_pixel_shader_highlighter.cso", &highlighterBlend},
    {L"ink_ids_effect", L"ink_pixel_shader_ids.cso", &idsBlend},
};

// Two position floats, one pressure float and one edge float: 8 + 4 + 4 bytes. It must agree with
// the element offsets 0, 8 and 12 in create and with sizeof(ink_vertex), which upload and bind
// use.
constexpr std::uint32_t kVertexStride = 16;

// An engine that hands back nothing where it must hand back an object would otherwise be
// dereferenced later; refuse it here, while no renderer exists yet.
template <class T>
std::shared_ptr<T> required(std::shared_ptr<T> object, const char* what) {
    if (!object) {
        throw std::runtime_error(what);
    }
    return object;
}

std::shared_ptr<graphics::iresource_cache> resourceCache(graphics::iengine& engine) {
    return required(engine.getResourceCache(), "the engine has no resource cache");
}

std::uint32_t idTargetSize(float size) {
    // Truncation, defined only for sizes the 32-bit range can hold; anything else (negative, NaN,
    // infinite, 2^32 and more) makes a target without pixels.
    if (!(size >= 0.0f) || !(size < 4294967296.0f)) {
        // The comparisons are negated because every comparison with NaN is false; testing for size
        // < 0 instead would let NaN through to the cast.
        return 0;
    }
    return static_cast<std::uint32_t>(size);
}

}  // namespace

void gpu_resources::create(const std::shared_ptr<graphics::iengine>& engine,
                           iink_renderer_configuration& configuration) {
    for (const effect_entry& entry : kEffects) {
        auto cache = resourceCache(*engine);
        // An effect already cached under this name is kept as it is, so a second renderer on the
        // same engine does not create it again.
        if (cache->findEffect(entry.name)) {
            continue;
        }
        auto description = std::make_shared<graphics::effect2_description>();
        description->name = entry.name;
        description->pixelShaderFile = entry.pixelShaderFile;
        description->vertexShaderFile = L"ink_vertex_shader.cso";
        description->constantBuffers.push_back(
            {L"constants", 48,
             codes::constant_buffer::vertexStage | codes::constant_buffer::pixelStage});
        description->states.push_back({L"blend", entry.blend()});
        cache->createEffect(engine, description);
    }

    // A missing effect is tolerated until its shader code is needed, which is only when the
    // declaration has to be built.
    auto effect = resourceCache(*engine)->findEffect(L"ink_ballpen_effect");

    _vertexDeclaration = resourceCache(*engine)->findVertexDeclaration(
        L"ink_vertex_decl", codes::vertex_declaration::kindVertexLayout);
    if (!_vertexDeclaration) {
        required(effect, "the engine's resource cache does not hold ink_ballpen_effect");
        _vertexDeclaration =
            required(engine->createVertexDeclaration(), "the engine made no vertex declaration");
        _vertexDeclaration->reserve(3);
        namespace type = codes::element_type;
        namespace usage = codes::element_usage;
        // x, y; pressure as texture coordinate 0; edge as texture coordinate 1.
        _vertexDeclaration->addElement(0, 0, type::twoFloats, usage::position, 0);
        _vertexDeclaration->addElement(0, 8, type::oneFloat, usage::textureCoordinate, 0);
        _vertexDeclaration->addElement(0, 12, type::oneFloat, usage::textureCoordinate, 1);
        // The layout is created against the ballpen effect's vertex shader code. Every entry in
        // kEffects names the same vertex shader file, so one declaration serves all of them.
        const std::uint32_t codeSize = effect->getVertexShaderCodeSize();
        const void* code = effect->getVertexShaderCode();
        _vertexDeclaration->create(code, codeSize);
        // Cached only after create has returned, so an exception there leaves no half-made
        // declaration for the next renderer to find.
        resourceCache(*engine)->addVertexDeclaration(L"ink_vertex_decl", _vertexDeclaration);
    }

    // A byte size that wrapped would give a buffer smaller than the upload believes it is.
    const std::uint32_t capacity = effectiveBundleCapacity(configuration);
    // Multiplied in 64 bits so that the check sees the true size: 268435455 vertices need
    // 4294967280 bytes and pass, one more needs 2^32 and is refused.
    const std::uint64_t byteSize = std::uint64_t{capacity} * kVertexStride;
    if (byteSize > UINT32_MAX) {
        throw std::length_error("the bundle capacity exceeds the vertex buffer's 32-bit size");
    }
    _vertexBuffer = required(engine->createVertexBuffer(static_cast<std::uint32_t>(byteSize),
                                                        codes::vertex_buffer::usageDynamic, engine),
                             "the engine made no vertex buffer");
    _vertexBufferCapacity = capacity;
}

// Returns how many vertices were copied, which can be fewer than the bundle's count. With capacity
// 1000, 1200 stored vertices and a bundle of 500 starting at 900, only 300 are copied.
std::uint32_t gpu_resources::upload(const ink_data::vertex_vector* vertices,
                                    const ink_data::ink_bundle& bundle, bool passThrough) {
    const std::size_t stored = vertices ? vertices->size() : 0;
    std::uint32_t count = bundle.count;
    if (count > _vertexBufferCapacity) {
        count = _vertexBufferCapacity;
    }
    // Tested before the subtraction below, which is unsigned and would wrap for a start past the
    // end. A null vector counts as 0 stored vertices and also ends here.
    if (bundle.start >= stored) {
        count = 0;
    } else if (count > stored - bundle.start) {
        count = static_cast<std::uint32_t>(stored - bundle.start);
    }
    if (count == 0 || !_vertexBuffer) {
        return 0;
    }
    void* address = nullptr;
    _vertexBuffer->lock(&address, passThrough);
    // The bundle's first vertex lands at the start of the buffer, whatever bundle.start is, and
    // overwrites the previous upload.
    std::memcpy(address, vertices->data() + bundle.start, std::size_t{count} * sizeof(ink_vertex));
    _vertexBuffer->unlock(passThrough);
    return count;
}

void gpu_resources::bind(graphics::iengine& engine, bool passThrough) const {
    engine.setVertexBuffer(0, _vertexBuffer, 0, sizeof(ink_vertex), passThrough);
    engine.setVertexDeclaration(_vertexDeclaration, passThrough);
}

void gpu_resources::beginIds(graphics::iengine& engine, const graphics::viewport& viewport,
                             bool passThrough) {
    const std::uint32_t width = idTargetSize(viewport.width);
    const std::uint32_t height = idTargetSize(viewport.height);
    auto surface = engine.createSurface(
        width, height, codes::surface::singleLevel, codes::surface::usageRenderTarget,
        codes::surface::formatOneFloat, codes::surface::poolDefault, codes::surface::singleSample,
        codes::surface::qualityDefault);
    auto target = std::make_shared<graphics::render_target>();
    target->viewport = viewport;
    target->colorSurface = std::move(surface);
    // The members change only after the surface call has returned, so an exception from it leaves
    // the previous target and its size in place.
    _idTarget = std::move(target);
    _idTargetWidth = width;
    _idTargetHeight = height;
    // The clear call names no surface, so the new target has to be set first.
    engine.setViewport(_idTarget, passThrough);
    engine.setRenderSurfaces(_idTarget->colorSurface, _idTarget->depthSurface, passThrough);
    engine.clear(codes::clear::color, 0, 1.0f, 0);  // to 0: no stroke
}

// Gives up only this object's references. Without a vertex buffer, upload returns 0 until create
// runs again.
void gpu_resources::release() {
    _vertexBuffer.reset();
    _vertexDeclaration.reset();
    _idTarget.reset();
}

void ink_renderer::initResources(const std::shared_ptr<graphics::iengine>& engine) {
    // Comes first because it can throw, and then neither the segment count nor the store has been
    // touched.
    _resources.create(engine, *_configuration);
    _tessellation.useSegments(_configuration->getDotSegmentCount());
    _store.allocate();
}

std::shared_ptr<iink_renderer> createInkRenderer(
    std::shared_ptr<iink_renderer_configuration> configuration,
    std::shared_ptr<graphics::iengine> engine) {
    if (!configuration || !engine) {
        throw std::invalid_argument("createInkRenderer needs a configuration and an engine");
    }
    auto renderer = std::make_shared<ink_renderer>(std::move(configuration));
    // If this throws, the local pointer destroys the renderer and the caller gets the exception,
    // not a renderer without resources.
    renderer->initResources(engine);
    return renderer;
}

}  // namespace zarn::ink
