// Effects, vertex declarations and draws: what the engine refuses, and strips of count + 2
// vertices.

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine_test_support.h"

namespace zarn::graphics::test {
namespace {

// Runs the same checks against each engine built in, with the engine name as the test parameter.
// One suite creates effects and vertex declarations from good and bad descriptions and expects bad
// ones to throw without registering anything. The other draws strips through the painter into an 8
// x 8 target and reads the cells back as floats. The engine objects are shared by the whole test
// program, so a test must bind its own target and put back states it changes. The effects here use
// this blend image, with blending off and mask 15, so cells hold exactly what the pixel program
// wrote.
const std::vector<std::uint8_t> noBlend = blendImage({0, 2, 1, 1, 0, 0, 0, 15});

class effects : public engine_test {};

// The rows share one effect name, so a failed creation that still registered something would show
// up in findEffect. They cover an unknown file, a wrong extension, an empty name, wrong letter
// case and programs of the wrong stage.
TEST_P(effects, unknownOrMisplacedShaderNamesAreErrorsAndRegisterNothing) {
    auto cache = engine->getResourceCache();
    const std::wstring name = L"misnamed";
    const struct {
        const wchar_t* pixel;
        const wchar_t* vertex;
    } table[] = {
        {L"ink_pixel_shader_unknown.cso", L"ink_vertex_shader.cso"},
        {L"ink_pixel_shader_ids.cso", L"ink_vertex_shader.hlsl"},
        {L"", L"ink_vertex_shader.cso"},
        {L"INK_PIXEL_SHADER_IDS.CSO", L"ink_vertex_shader.cso"},
        {L"ink_vertex_shader.cso", L"ink_vertex_shader.cso"},        // a vertex program as pixel
        {L"ink_pixel_shader_ids.cso", L"ink_pixel_shader_ids.cso"},  // and the other way
    };
    for (const auto& row : table) {
        EXPECT_THROW(cache->createEffect(engine, description(name, row.pixel, noBlend, row.vertex)),
                     std::invalid_argument);
        EXPECT_EQ(cache->findEffect(name), nullptr);
    }
    // The name that failed above must still be usable, and after each creation under it findEffect
    // must return the very object createEffect gave back.
    for (const wchar_t* pixel :
         {L"ink_pixel_shader_ballpen.cso", L"ink_pixel_shader_highlighter.cso",
          L"ink_pixel_shader_ids.cso"}) {
        auto made = cache->createEffect(engine, description(name, pixel, noBlend));
        EXPECT_EQ(cache->findEffect(name), made);
    }
}

TEST_P(effects, refuseBlocksTheProgramsDoNotHave) {
    auto cache = engine->getResourceCache();
    auto wrongSize = description(L"blocks", L"ink_pixel_shader_ids.cso", noBlend);
    // The helper declares this block with 48 bytes, the size of the constants struct. A fresh
    // description is made for each case because this one is now altered.
    wrongSize->constantBuffers[0].size = 32;
    EXPECT_THROW(cache->createEffect(engine, wrongSize), std::invalid_argument);
    auto otherState = description(L"blocks", L"ink_pixel_shader_ids.cso", noBlend);
    otherState->states[0].name = L"depth";
    EXPECT_THROW(cache->createEffect(engine, otherState), std::invalid_argument);
    EXPECT_EQ(cache->findEffect(L"blocks"), nullptr);

    auto effect =
        cache->createEffect(engine, description(L"blocks", L"ink_pixel_shader_ids.cso", noBlend));
    const constants values{};
    // The data pointer is valid, so the unknown block name is the only reason to refuse.
    EXPECT_THROW(effect->setConstants(L"other", &values, false), std::invalid_argument);
    EXPECT_THROW(effect->applyState(L"other", nullptr, 0xffffffffu, false), std::invalid_argument);
}

TEST_P(effects, vertexDeclarationsAreCheckedAgainstTheVertexProgram) {
    auto effect = engine->getResourceCache()->createEffect(
        engine, description(L"declared", L"ink_pixel_shader_ids.cso", noBlend));
    // The fields follow the order of addElement's arguments after the stream. In this table type 0
    // is one float and type 1 is two. Offsets 0, 8 and 12 match the 16-byte vertex struct.
    struct element {
        std::uint32_t offset, type, usage, index;
    };
    const element position{0, 1, 0, 0};
    const element pressure{8, 0, 5, 0};
    const element edge{12, 0, 5, 1};
    const struct {
        const char* what;
        std::vector<element> elements;
        bool fits;
    } table[] = {
        {"the ink layout", {position, pressure, edge}, true},
        {"in another order, with an extra element",
         {edge, {0, 3, 10, 0}, pressure, position},
         true},
        {"without edge", {position, pressure}, false},
        {"position of one float", {{0, 0, 0, 0}, pressure, edge}, false},
        {"pressure of two floats", {position, {8, 1, 5, 0}, edge}, false},
        {"edge twice", {position, pressure, edge, edge}, false},
        {"nothing", {}, false},
    };
    // Elements are added outside the expectation: each is acceptable alone, and it is create that
    // must judge the set against the vertex program's inputs.
    for (const auto& row : table) {
        auto declaration = engine->createVertexDeclaration();
        declaration->reserve(static_cast<std::uint32_t>(row.elements.size()));
        for (const element& e : row.elements) {
            declaration->addElement(0, e.offset, e.type, e.usage, e.index);
        }
        const auto create = [&] {
            declaration->create(effect->getVertexShaderCode(), effect->getVertexShaderCodeSize());
        };
        if (row.fits) {
            EXPECT_NO_THROW(create()) << row.what;
        } else {
            EXPECT_THROW(create(), std::invalid_argument) << row.what;
        }
    }
    // Stream 1 and element type 4 are refused as soon as they are added, before any program is
    // involved. The valid element that follows shows the declaration still accepts elements
    // afterwards.
    auto declaration = engine->createVertexDeclaration();
    EXPECT_THROW(declaration->addElement(1, 0, 1, 0, 0), std::invalid_argument);
    EXPECT_THROW(declaration->addElement(0, 0, 4, 0, 0), std::invalid_argument);
    declaration->addElement(0, 0, 1, 0, 0);
    const char notAProgram[] = "#version 330 core\nvoid main() {}\n";
    EXPECT_THROW(declaration->create(notAProgram, sizeof notAProgram - 1), std::invalid_argument);
    EXPECT_THROW(declaration->create(nullptr, 0), std::invalid_argument);
}

class draws : public engine_test {
protected:
    static constexpr std::uint32_t size = 8;
    std::shared_ptr<ieffect2> ids = engine->getResourceCache()->createEffect(
        engine, description(L"draw_ids", L"ink_pixel_shader_ids.cso", noBlend));
    // Room for exactly 6 vertices, 96 bytes; the out-of-range cases below depend on this number.
    painter paint{engine, 6};
    std::shared_ptr<isurface> target = engine->createSurface(size, size, 1, 2, 5, 0, 1, 0);

    // clear names no surface, so the target has to be bound first. Clearing to 0 gives covered its
    // baseline.
    void SetUp() override {
        bindTarget(*engine, target, size, size);
        engine->clear(1, 0, 1.0f, 0);
    }
    // Counts cells that are not 0.0, so a test must draw with a non-zero idPlusOne for its pixels
    // to be counted.
    std::uint32_t covered() {
        std::uint32_t count = 0;
        for (const std::uint32_t cell : readAll(target, size, size)) {
            count += asFloat(cell) != 0.0f ? 1u : 0u;
        }
        return count;
    }
};

TEST_P(draws, stripOfCountPlusTwoVerticesFromFirst) {
    // Two squares side by side: vertices 0-3 the left one, 2-5 overlapping into the right one.
    paint.upload(
        {{0, 0, 1, 1}, {0, 8, 1, 1}, {4, 0, 1, 1}, {4, 8, 1, 1}, {8, 0, 1, 1}, {8, 8, 1, 1}});
    const constants values = flat(size, size, {0, 0, 0, 1}, 3.0f);
    paint.drawStrip(*ids, values, 0, 0);
    EXPECT_EQ(covered(), 0u) << "a count of 0 draws nothing";
    // Count 2 takes vertices 0 to 3, which span x 0 to 4 and y 0 to 8: 4 * 8 = 32 cells.
    paint.drawStrip(*ids, values, 0, 2);
    EXPECT_EQ(covered(), 32u) << "two triangles: the left half";
    // Without this the left half would keep 3.0 from the previous draw and fail the check for 0 at
    // x < 4.
    engine->clear(1, 0, 1.0f, 0);
    paint.drawStrip(*ids, values, 2, 2);
    const auto cells = readAll(target, size, size);
    for (std::uint32_t y = 0; y < size; ++y) {
        for (std::uint32_t x = 0; x < size; ++x) {
            EXPECT_EQ(asFloat(cells[y * size + x]), x >= 4 ? 3.0f : 0.0f) << x << ", " << y;
        }
    }
}

TEST_P(draws, refusesDrawsItCannotMakeSafely) {
    paint.upload(
        {{0, 0, 1, 1}, {0, 8, 1, 1}, {8, 0, 1, 1}, {8, 8, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}});
    const constants values = flat(size, size, {0, 0, 0, 1}, 3.0f);
    EXPECT_THROW(paint.drawStrip(*ids, values, 0, 5), std::out_of_range);  // 7 of 6 vertices
    // The first vertex exists, but one triangle needs vertices 5 to 7 and the last is 5.
    EXPECT_THROW(paint.drawStrip(*ids, values, 5, 1), std::out_of_range);
    // In 32 bits first + count + 2 wraps round to 0, which a plain comparison with 6 would let
    // through.
    EXPECT_THROW(paint.drawStrip(*ids, values, 0xffffffffu, 0xffffffffu), std::out_of_range);
    // One end is enough although three drawStrip calls began the effect.
    ids->end(engine, false);  // the painter's bracket was left open by the throw
    EXPECT_EQ(covered(), 0u);
    EXPECT_THROW(engine->draw(4, 0, 1, false), std::logic_error);  // outside begin and end
    ids->begin(engine, false);
    // The bracket is open and vertices 0 to 2 exist, so only the first argument, 5 where drawStrip
    // passes 4, can be the cause.
    EXPECT_THROW(engine->draw(5, 0, 1, false), std::invalid_argument);
    ids->end(engine, false);
    EXPECT_THROW(engine->setVertexBuffer(0, paint.buffer(), 0, 0, false), std::invalid_argument);
    EXPECT_THROW(engine->setVertexBuffer(1, paint.buffer(), 0, 16, false), std::invalid_argument);
    void* address = nullptr;
    paint.buffer()->lock(&address, false);
    // The refused second lock must not count: a single unlock releases the buffer, and the next
    // one throws.
    EXPECT_THROW(paint.buffer()->lock(&address, false), std::logic_error);
    paint.buffer()->unlock(false);
    EXPECT_THROW(paint.buffer()->unlock(false), std::logic_error);
}

TEST_P(draws, aDrawThatThrewInsideTheBracketDoesNotBlockOtherEffects) {
    // The library never reaches end when a draw throws; its next block begins another effect.
    auto other = engine->getResourceCache()->createEffect(
        engine, description(L"draw_other_ids", L"ink_pixel_shader_ids.cso", noBlend));
    paint.upload(
        {{0, 0, 1, 1}, {0, 8, 1, 1}, {8, 0, 1, 1}, {8, 8, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}});
    EXPECT_THROW(paint.drawStrip(*ids, flat(size, size, {0, 0, 0, 1}, 3.0f), 0, 5),
                 std::out_of_range);
    // The value 4 differs from the 3 given to the failed draw, so full cells of 4.0 prove that
    // this effect's constants were used.
    paint.drawStrip(*other, flat(size, size, {0, 0, 0, 1}, 4.0f), 0, 2);
    for (const std::uint32_t cell : readAll(target, size, size)) {
        EXPECT_EQ(asFloat(cell), 4.0f);
    }
    EXPECT_THROW(ids->end(engine, false), std::logic_error);  // its bracket was taken over
}

// Repeats drawStrip's steps by hand, since drawStrip itself sets states A and C to 0 and would
// hide the values under test.
TEST_P(draws, renderStatesDoNotChangeInkOnTheEnginesTargets) {
    paint.upload({{0, 0, 1, 1}, {0, 8, 1, 1}, {8, 0, 1, 1}, {8, 8, 1, 1}});
    const constants values = flat(size, size, {0, 0, 0, 1}, 3.0f);
    for (const std::uint32_t state : {0u, 1u, 7u}) {
        // Cells left by the previous state would otherwise count as covered and mask a draw that
        // did nothing.
        engine->clear(1, 0, 1.0f, 0);
        ids->setConstants(L"constants", &values, false);
        ids->begin(engine, false);
        ids->applyState(L"blend", nullptr, 0xffffffffu, false);
        engine->setRenderStateA(state, true);
        engine->setRenderStateB(state, true);
        engine->setRenderStateC(state, true);
        engine->setVertexBuffer(0, paint.buffer(), 0, 16, true);
        engine->setVertexDeclaration(paint.declaration(), true);
        engine->draw(4, 0, 2, true);
        ids->end(engine, false);
        EXPECT_EQ(covered(), size * size) << "states " << state;
    }
    // The engine outlives this test, so leftover states would reach the tests that run after it.
    engine->setRenderStateA(0, false);
    engine->setRenderStateB(0, false);
    engine->setRenderStateC(0, false);
}

// Without these lines the TEST_P bodies above would not run; each suite gets one instance per name
// from engineNames.
INK_INSTANTIATE_FOR_ENGINES(effects);
INK_INSTANTIATE_FOR_ENGINES(draws);

}  // namespace
}  // namespace zarn::graphics::test
