/*
 * Checks how the factory equips a renderer from an engine and a configuration: three effects, a
 * vertex declaration and a vertex buffer on one side, the vertex store and the dot rotation on the
 * other. The recording engine logs its calls as text, so the tests can compare whole call
 * sequences as well as the resulting objects. Effects and declaration sit in the engine's resource
 * cache under fixed names and are shared by renderers on that engine, while the buffer belongs to
 * one renderer. The other tests go to the limits: the smallest and largest capacities, zero
 * segments, null arguments, and engines that return null or throw. Where the plain recording
 * engine is too well behaved, small variants override single calls.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "ink_renderer/ink_data/ink_data.h"
#include "ink_renderer/renderer/renderer.h"
#include "tests/support/recording_engine.h"
#include "tests/support/test_host.h"

namespace zarn::ink {
namespace {

using ::testing::ElementsAre;

// Unlike a fixture with a ready renderer, this one holds just the ingredients, so a test can
// change the configuration or fill the cache before it calls create().
struct ResourcesTest : ::testing::Test {
    std::shared_ptr<test::test_configuration> configuration =
        std::make_shared<test::test_configuration>();
    std::shared_ptr<test::recording_engine> engine = std::make_shared<test::recording_engine>();

    // Repeated calls use the same engine and therefore the same resource cache. Tests that look at
    // the engine's records alone can ignore the result.
    std::shared_ptr<ink_renderer> create() {
        return std::dynamic_pointer_cast<ink_renderer>(createInkRenderer(configuration, engine));
    }
};

// The order matters: the effects come first because the declaration is created against the vertex
// shader code of the ballpen effect. That is why the ballpen is looked up a second time before the
// declaration.
TEST_F(ResourcesTest, FreshEngineGetsEffectsDeclarationAndOneBufferInOrder) {
    auto renderer = create();
    ASSERT_NE(renderer, nullptr);
    auto ballpen = engine->effect(L"ink_ballpen_effect");
    ASSERT_NE(ballpen, nullptr);
    // Taken from the recorded effect, so the expected text follows whatever code size the
    // recording engine supplies.
    const std::string codeSize = std::to_string(ballpen->vertexShaderCode.size());
    // A vertex is four floats, 16 bytes, with position at offset 0, pressure at 8 and edge at 12.
    // The buffer for 100 vertices is therefore 100 * 16 = 1600 bytes. The declaration enters the
    // cache after create(), so a failed creation would leave no unfinished entry behind.
    EXPECT_THAT(engine->log->lines(),
                ElementsAre("engine.getResourceCache()",  //
                            "cache.findEffect(ink_ballpen_effect)",
                            "cache.createEffect(engine, ink_ballpen_effect)",
                            "engine.getResourceCache()", "cache.findEffect(ink_highlighter_effect)",
                            "cache.createEffect(engine, ink_highlighter_effect)",
                            "engine.getResourceCache()",  //
                            "cache.findEffect(ink_ids_effect)",
                            "cache.createEffect(engine, ink_ids_effect)",
                            "engine.getResourceCache()",  //
                            "cache.findEffect(ink_ballpen_effect)", "engine.getResourceCache()",
                            "cache.findVertexDeclaration(ink_vertex_decl, 1)",
                            "engine.createVertexDeclaration()",  //
                            "declaration#1.reserve(3)", "declaration#1.addElement(0, 0, 1, 0, 0)",
                            "declaration#1.addElement(0, 8, 0, 5, 0)",
                            "declaration#1.addElement(0, 12, 0, 5, 1)",
                            "ink_ballpen_effect.getVertexShaderCodeSize()",
                            "ink_ballpen_effect.getVertexShaderCode()",
                            "declaration#1.create(ink_ballpen_effect.code, " + codeSize + ")",
                            "engine.getResourceCache()",
                            "cache.addVertexDeclaration(ink_vertex_decl, declaration#1)",
                            "engine.createVertexBuffer(1600, 1, engine)"));

    ASSERT_EQ(engine->declarations.size(), 1u);
    EXPECT_EQ(renderer->resources().vertexDeclaration(), engine->declarations[0]);
    EXPECT_EQ(engine->cache->declarations.at(L"ink_vertex_decl"), engine->declarations[0]);
    EXPECT_TRUE(engine->declarations[0]->created);
    EXPECT_EQ(engine->declarations[0]->code, ballpen->vertexShaderCode);
    ASSERT_EQ(engine->buffers.size(), 1u);
    EXPECT_EQ(renderer->resources().vertexBuffer(), engine->buffers[0]);
    EXPECT_EQ(engine->buffers[0]->bytes.size(), 1600u);
    EXPECT_EQ(renderer->resources().vertexBufferCapacity(), 100u);
    EXPECT_EQ(renderer->resources().idTarget(), nullptr);
    // weak_from_this() yields an empty pointer for an object that no shared_ptr owns, so this
    // fails if the factory stops creating the renderer under shared ownership.
    EXPECT_EQ(renderer->weak_from_this().lock(), renderer);  // shared ownership from the start
}

// The three effects differ in pixel shader and blend state but use the same vertex shader. That is
// what lets a single vertex declaration, made from the ballpen's shader code, serve them all.
TEST_F(ResourcesTest, EffectDescriptionsNameTheirFilesAndBlocks) {
    create();
    struct row {
        const wchar_t* name;
        const wchar_t* pixelShader;
    };
    for (const row r : {row{L"ink_ballpen_effect", L"ink_pixel_shader_ballpen.cso"},
                        row{L"ink_highlighter_effect", L"ink_pixel_shader_highlighter.cso"},
                        row{L"ink_ids_effect", L"ink_pixel_shader_ids.cso"}}) {
        SCOPED_TRACE(test::narrow(r.name));
        auto effect = engine->effect(r.name);
        ASSERT_NE(effect, nullptr);
        const auto& d = effect->description;
        EXPECT_EQ(d.name, r.name);
        EXPECT_EQ(d.pixelShaderFile, r.pixelShader);
        EXPECT_EQ(d.vertexShaderFile, L"ink_vertex_shader.cso");
        ASSERT_EQ(d.constantBuffers.size(), 1u);
        EXPECT_EQ(d.constantBuffers[0].name, L"constants");
        // Direct3D 11 wants constant buffer sizes in multiples of 16 bytes; 48 is three such
        // units.
        EXPECT_EQ(d.constantBuffers[0].size, 48u);
        EXPECT_EQ(d.constantBuffers[0].flags, 5u);
        EXPECT_TRUE(d.textureSlots.empty());
        ASSERT_EQ(d.states.size(), 1u);
        EXPECT_EQ(d.states[0].name, L"blend");
        EXPECT_TRUE(d.samplerSlots.empty());
    }
}

// The Direct3D 11 blend description images, written out byte for byte: two false booleans, then
// render target 0 (enable, source, destination, operation, source alpha, destination alpha,
// alpha operation, write mask + 3 padding bytes); the other seven entries are all zero.
std::vector<std::uint8_t> withZeroTail(std::vector<std::uint8_t> head) {
    // Each of the eight render target entries takes 32 bytes, so the whole image is 8 + 8 * 32 =
    // 264 bytes. The heads below give the first 40, and the resize adds 224 zeros.
    head.resize(264, 0);
    return head;
}

// The effect description carries the blend state as raw bytes, so a wrong field order or padding
// would show here. The fields are 32-bit little-endian numbers: 5, 0, 0, 0 is the value 5, source
// alpha.
TEST_F(ResourcesTest, BlendDescriptionsAreTheDirect3D11Images) {
    create();
    // Write mask 7 leaves the alpha channel out, so drawing ink does not change the alpha already
    // in the target.
    const auto ballpen = withZeroTail({
        0, 0, 0, 0, 0, 0, 0, 0,                          // alpha-to-coverage, independent blend
        1, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 1, 0, 0, 0,  // on, src alpha, inv src alpha, add
        2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0,              // one, zero, add
        7, 0, 0, 0,                                      // red, green, blue
    });
    // Differs from the ballpen in one byte, the colour operation: 4 for minimum instead of 1 for
    // add. Minimum keeps the smaller value in each colour channel, so a highlighter crossing
    // itself does not build up, whereas add would blend the colour in again.
    const auto highlighter = withZeroTail({
        0, 0, 0, 0, 0, 0, 0, 0,                          //
        1, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 4, 0, 0, 0,  // on, src alpha, inv src alpha, min
        2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0,              // one, zero, add
        7, 0, 0, 0,                                      //
    });
    // Blending is off because an id has to arrive in the target unmixed; the factors have no
    // effect then. Mask 15 writes alpha as well, so all four channels carry what the shader puts
    // out.
    const auto ids = withZeroTail({
        0,  0, 0, 0, 0, 0, 0, 0,                          //
        0,  0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0,  // off, one, zero, add
        0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,              //
        15, 0, 0, 0,                                      // all channels
    });
    EXPECT_EQ(engine->effect(L"ink_ballpen_effect")->description.states.at(0).data, ballpen);
    EXPECT_EQ(engine->effect(L"ink_highlighter_effect")->description.states.at(0).data,
              highlighter);
    EXPECT_EQ(engine->effect(L"ink_ids_effect")->description.states.at(0).data, ids);

    // A second engine gets the same bytes again.
    auto other = std::make_shared<test::recording_engine>();
    // A new engine starts with an empty cache, so the descriptions have to be built again and
    // can't depend on what the first engine did with its own.
    createInkRenderer(configuration, other);
    EXPECT_EQ(other->effect(L"ink_ballpen_effect")->description.states.at(0).data, ballpen);
    EXPECT_EQ(other->effect(L"ink_ids_effect")->description.states.at(0).data, ids);
}

// Sharing goes through the engine's cache, not through the first renderer. The ballpen is still
// looked up twice, since that lookup comes before the one for the declaration, but nothing is
// created except a second buffer.
TEST_F(ResourcesTest, SecondRendererOnOneEngineOnlyLooksUp) {
    auto first = create();
    // Drops the first renderer's calls, so that the expected list holds those of the second alone.
    engine->log->clear();
    auto second = create();
    EXPECT_THAT(
        engine->log->lines(),
        ElementsAre("engine.getResourceCache()", "cache.findEffect(ink_ballpen_effect)",
                    "engine.getResourceCache()", "cache.findEffect(ink_highlighter_effect)",
                    "engine.getResourceCache()", "cache.findEffect(ink_ids_effect)",
                    "engine.getResourceCache()", "cache.findEffect(ink_ballpen_effect)",
                    "engine.getResourceCache()", "cache.findVertexDeclaration(ink_vertex_decl, 1)",
                    "engine.createVertexBuffer(1600, 1, engine)"));
    EXPECT_EQ(second->resources().vertexDeclaration(), first->resources().vertexDeclaration());
    ASSERT_EQ(engine->buffers.size(), 2u);
    EXPECT_EQ(first->resources().vertexBuffer(), engine->buffers[0]);
    EXPECT_EQ(second->resources().vertexBuffer(), engine->buffers[1]);
    // createdEffects is not affected by clearing the log; the total of 3 all comes from the first
    // renderer.
    EXPECT_EQ(engine->createdEffects.size(), 3u);
}

// The cache is asked by name, and a hit is taken as it is. The preloaded effect names a different
// vertex shader file to show that its description is neither compared nor replaced.
TEST_F(ResourcesTest, CachedHighlighterIsKeptAndTheOthersAreCreated) {
    graphics::effect2_description existing;
    existing.name = L"ink_highlighter_effect";
    existing.vertexShaderFile = L"elsewhere.cso";
    auto preloaded = engine->preloadEffect(existing);
    create();
    EXPECT_THAT(engine->log->linesStartingWith("cache.createEffect"),
                ElementsAre("cache.createEffect(engine, ink_ballpen_effect)",
                            "cache.createEffect(engine, ink_ids_effect)"));
    EXPECT_EQ(engine->effect(L"ink_highlighter_effect"), preloaded);
    EXPECT_EQ(preloaded->description.vertexShaderFile, L"elsewhere.cso");
}

// Records the byte size asked for but hands out a small buffer, so that the largest capacity
// can be checked without allocating the 4 GiB it stands for.
struct sizing_engine : test::recording_engine {
    std::shared_ptr<graphics::ivertex_buffer> createVertexBuffer(
        std::uint32_t byteSize, std::uint32_t usage,
        const std::shared_ptr<graphics::iengine>& engine) override {
        askedByteSizes.push_back(byteSize);
        // Sixteen bytes hold one vertex, which is enough because this test draws nothing.
        return recording_engine::createVertexBuffer(16, usage, engine);
    }
    std::vector<std::uint32_t> askedByteSizes;
};

// The capacity has a lower limit of 3, the vertices of one triangle. A configured 2 becomes 3 and
// gives a buffer of 48 bytes, while 100 passes unchanged and gives 1600.
TEST_F(ResourcesTest, VertexBufferHoldsTheEffectiveBundleCapacity) {
    struct row {
        std::uint32_t maxVertices;
        std::uint32_t capacity;
    };
    for (const row r : {row{0, 3}, row{2, 3}, row{3, 3}, row{100, 100}}) {
        SCOPED_TRACE(r.maxVertices);
        configuration->maxVerticesPerBundle = r.maxVertices;
        auto renderer = create();
        auto buffer = std::dynamic_pointer_cast<test::recording_vertex_buffer>(
            renderer->resources().vertexBuffer());
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->bytes.size(), std::size_t{16} * r.capacity);
        EXPECT_EQ(renderer->resources().vertexBufferCapacity(), r.capacity);
        engine->buffers.clear();
    }
    // The largest capacity whose byte size still fits 32 bits.
    configuration->maxVerticesPerBundle = 268435455;
    auto sizing = std::make_shared<sizing_engine>();
    auto renderer =
        std::dynamic_pointer_cast<ink_renderer>(createInkRenderer(configuration, sizing));
    // 268435455 * 16 = 4294967280, which is 16 below 2^32, so one more vertex would no longer fit.
    EXPECT_THAT(sizing->askedByteSizes, ElementsAre(4294967280u));
    EXPECT_EQ(renderer->resources().vertexBufferCapacity(), 268435455u);
}

// The check has to come before the multiplication is used. Otherwise the wrapped size would ask
// the engine for a buffer of 0 bytes while the renderer believed in a capacity of 268435456
// vertices.
TEST_F(ResourcesTest, BundleCapacityBeyondA32BitBufferSizeIsRefused) {
    configuration->maxVerticesPerBundle = 268435456;  // 16 times this wraps to 0
    EXPECT_THROW(create(), std::length_error);
    EXPECT_EQ(engine->log->count("engine.createVertexBuffer"), 0u);
}

TEST_F(ResourcesTest, StoreIsSizedToTheInitialVertexCount) {
    configuration->initialVertexCount = 321;
    auto renderer = create();
    // One question for the whole creation: the constructor asks for the count and initResources
    // sizes the store from what was remembered. A configuration that changes its answer in between
    // can't make capacity and size disagree.
    EXPECT_EQ(configuration->initialVertexCountCalls, 1);
    EXPECT_EQ(renderer->store().capacity(), 321u);
    ASSERT_EQ(renderer->store().vertices()->size(), 321u);
    // The assertions end the test at the first vertex that is not zero, instead of reporting up to
    // 321 of them.
    for (const auto& v : *renderer->store().vertices()) {
        ASSERT_EQ(v.x, 0.0f);
        ASSERT_EQ(v.y, 0.0f);
        ASSERT_EQ(v.pressure, 0.0f);
        ASSERT_EQ(v.edge, 0.0f);
    }

    // An ink data made with the same configuration asks for its own count and has its own store.
    auto data = std::dynamic_pointer_cast<ink_data>(createInkData(configuration));
    EXPECT_EQ(configuration->initialVertexCountCalls, 2);
    EXPECT_EQ(data->vertices->size(), 321u);
    EXPECT_NE(data->vertices, renderer->store().vertices());
    // The vertex vectors are separate, but the configuration is one object shared by both.
    EXPECT_EQ(data->configuration.get(), &renderer->configuration());
}

// The nearest float to a quarter turn lies a little above π/2, so its cosine is a tiny negative
// number and not 0. Computing the angle in double precision, or rounding the cosine to 0, would
// give a different matrix and fail here.
TEST_F(ResourcesTest, RotationForFourSegmentsUsesSinglePrecisionQuarterTurn) {
    configuration->dotSegmentCount = 4;
    auto renderer = create();
    const float quarter = 1.5707964f;  // π/2 rounded to single precision, a little above π/2
    const auto& m = renderer->tessellation().dotRotation();
    EXPECT_EQ(m.c, std::cos(quarter));
    EXPECT_NE(m.c, 0.0f);
    // Pins the number itself, since the comparison with std::cos alone would accept whatever the
    // library returns.
    EXPECT_NEAR(m.c, -4.3711388e-8f, 1e-14f);
    EXPECT_EQ(m.s, std::sin(quarter));
    // The sine is so close to 1 that it rounds to exactly 1 in single precision.
    EXPECT_EQ(m.s, 1.0f);
}

// 2π / 8 is π/4, about 0.7853982, the angle between neighbouring rim points of a dot with eight
// segments.
TEST_F(ResourcesTest, RotationForEightSegmentsIsAnEighthTurn) {
    configuration->dotSegmentCount = 8;
    auto renderer = create();
    EXPECT_EQ(renderer->tessellation().dotRotation().c, std::cos(0.7853982f));
    EXPECT_EQ(renderer->tessellation().dotRotation().s, std::sin(0.7853982f));
}

// 2 pi / 0 has no rotation; with no segments the rim is never turned, so the identity stands in
// and nothing derived from it can become a NaN.
TEST_F(ResourcesTest, ZeroSegmentsGiveTheIdentityRotation) {
    // In floating point, 2π / 0 gives infinity, and the sine and cosine of infinity are NaN, so
    // zero has to be caught before the division.
    configuration->dotSegmentCount = 0;
    auto renderer = create();
    EXPECT_EQ(renderer->tessellation().dotRotation().c, 1.0f);
    EXPECT_EQ(renderer->tessellation().dotRotation().s, 0.0f);
}

// Both arguments are checked before the renderer is constructed. The constructor would already
// have asked for the initial vertex count, and that counter still stands at 0.
TEST_F(ResourcesTest, EmptyArgumentsAreRefusedBeforeAnythingIsCreated) {
    EXPECT_THROW(createInkRenderer(nullptr, engine), std::invalid_argument);
    EXPECT_THROW(createInkRenderer(configuration, nullptr), std::invalid_argument);
    EXPECT_TRUE(engine->log->calls.empty());
    EXPECT_EQ(configuration->initialVertexCountCalls, 0);
}

// An engine that breaks its contract by handing back an empty pointer for one kind of object.
struct empty_handed_engine : test::recording_engine {
    // Selects the one kind of object to withhold; the other calls behave as in the recording
    // engine.
    enum class drop { cache, declaration, buffer } dropped;
    explicit empty_handed_engine(drop what) : dropped(what) {}
    std::shared_ptr<graphics::iresource_cache> getResourceCache() override {
        // The base call is made for its log entry even when the result is withheld. The table of
        // last calls below relies on that.
        recording_engine::getResourceCache();
        return dropped == drop::cache ? nullptr : cache;
    }
    std::shared_ptr<graphics::ivertex_declaration> createVertexDeclaration() override {
        auto declaration = recording_engine::createVertexDeclaration();
        return dropped == drop::declaration ? nullptr : declaration;
    }
    std::shared_ptr<graphics::ivertex_buffer> createVertexBuffer(
        std::uint32_t byteSize, std::uint32_t usage,
        const std::shared_ptr<graphics::iengine>& engine) override {
        auto buffer = recording_engine::createVertexBuffer(byteSize, usage, engine);
        return dropped == drop::buffer ? nullptr : buffer;
    }
};

// A cache whose createEffect does not register what it made.
struct forgetful_cache : test::recording_resource_cache {
    using recording_resource_cache::recording_resource_cache;
    std::shared_ptr<graphics::ieffect2> createEffect(
        const std::shared_ptr<graphics::iengine>& engine,
        const std::shared_ptr<graphics::effect2_description>& description) override {
        auto effect = recording_resource_cache::createEffect(engine, description);
        // The effect is returned normally but can't be found by name afterwards, which is how the
        // declaration step looks for it.
        effects.erase(description->name);
        return effect;
    }
};

// Empty results from the engine give runtime_error, unlike the invalid_argument for empty
// arguments. The last logged call shows that the refusal follows at once, before another engine
// call is made.
TEST_F(ResourcesTest, EmptyEngineResultsAreRefusedWithoutARenderer) {
    using drop = empty_handed_engine::drop;
    struct row {
        const char* name;
        std::shared_ptr<test::recording_engine> engine;
        const char* lastCall;  // the engine's last call before the refusal
    };
    auto forgetful = std::make_shared<test::recording_engine>();
    // The replacement cache writes to the same log as its engine, so its calls appear in one
    // sequence with the engine's own.
    forgetful->cache = std::make_shared<forgetful_cache>(forgetful->log, forgetful.get());
    // The last row is refused later than one might expect. The ballpen effect is needed just for
    // its shader code, so its absence matters once the declaration lookup has missed and a
    // declaration must be made.
    const row rows[] = {
        {"no cache", std::make_shared<empty_handed_engine>(drop::cache),
         "engine.getResourceCache()"},
        {"no declaration", std::make_shared<empty_handed_engine>(drop::declaration),
         "engine.createVertexDeclaration()"},
        {"no buffer", std::make_shared<empty_handed_engine>(drop::buffer),
         "engine.createVertexBuffer(1600, 1, engine)"},
        {"ballpen effect not registered", forgetful,
         "cache.findVertexDeclaration(ink_vertex_decl, 1)"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::shared_ptr<iink_renderer> renderer;
        EXPECT_THROW(renderer = createInkRenderer(configuration, r.engine), std::runtime_error);
        // The exception leaves before the assignment takes place, so the caller's pointer keeps
        // its null.
        EXPECT_EQ(renderer, nullptr);
        ASSERT_FALSE(r.engine->log->calls.empty());
        EXPECT_EQ(r.engine->log->calls.back().text, r.lastCall);
    }
}

// The failure strikes at the third effect. The engine's exception passes through, and the two
// effects already in the cache stay there, because they are complete and a later renderer can use
// them.
TEST_F(ResourcesTest, EngineFailurePropagatesAndKeepsEarlierEffects) {
    engine->log->failAt = "cache.createEffect(engine, ink_ids_effect)";
    std::shared_ptr<iink_renderer> renderer;
    EXPECT_THROW(renderer = createInkRenderer(configuration, engine), std::runtime_error);
    EXPECT_EQ(renderer, nullptr);
    EXPECT_NE(engine->effect(L"ink_ballpen_effect"), nullptr);
    EXPECT_NE(engine->effect(L"ink_highlighter_effect"), nullptr);
    EXPECT_EQ(engine->effect(L"ink_ids_effect"), nullptr);
    // The buffer is made after all effects, so the failure comes before it is asked for.
    EXPECT_EQ(engine->log->count("engine.createVertexBuffer"), 0u);

    // The next creation completes what is missing.
    engine->log->clear();
    EXPECT_NE(create(), nullptr);
    // The earlier two effects are found in the cache, and the call that failed before now goes
    // through, so a retry on the same engine needs no cleanup.
    EXPECT_THAT(engine->log->linesStartingWith("cache.createEffect"),
                ElementsAre("cache.createEffect(engine, ink_ids_effect)"));
}

}  // namespace
}  // namespace zarn::ink
