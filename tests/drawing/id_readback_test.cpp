/*
 * Checks how the target of an ids pass is read back into a map of cells and what rectangle queries
 * on that map return. Nothing is rasterized here, so tests write floats into the recorded surface
 * themselves: a pixel holds the id plus one, and 0 means no id. The order matters: the ids pass
 * comes first because it replaces the target, then the pixels are written, then getIdsMap copies
 * them. Maps made earlier do not follow later changes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <map>
#include <stdexcept>

#include "ink_renderer/ink_ids_map/ink_ids_map.h"
#include "tests/drawing/drawing_fixture.h"

namespace zarn::ink::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using id_set = std::map<unsigned int, bool>;
// Serves as a far corner outside the map, to show that queries are clipped to its cells.
constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();

// Gives access to the cells and dimensions that the interface hides; the result is null if the map
// is of another type.
std::shared_ptr<ink_ids_map> asMap(const std::shared_ptr<iink_ids_map>& map) {
    return std::dynamic_pointer_cast<ink_ids_map>(map);
}

// Queries into a fresh set, so results of earlier queries cannot mix in. Both corners belong to
// the rectangle: equal corners cover one cell.
id_set find(const std::shared_ptr<iink_ids_map>& map, std::uint32_t x1, std::uint32_t y1,
            std::uint32_t x2, std::uint32_t y2) {
    id_set ids;
    map->findIds(x1, y1, x2, y2, ids);
    return ids;
}

struct IdReadbackTest : DrawingTest {
    // Runs an ids pass over a viewport of width x height pixels and returns its surface.
    std::shared_ptr<recording_surface> idsPass(float width, float height) {
        // Bundles the test has added are drawn as well. A size that is negative gives a surface
        // without pixels.
        draw(true, 0, 0, {0.0f, 0.0f, width, height, 0.0f, 1.0f});
        return engine->surfaces.back();
    }
};

// Follows three ids from pixels to query results. Id 0 is stored as 1.0, which keeps it apart from
// an untouched pixel.
TEST_F(IdReadbackTest, MapHoldsTheTargetsPixelsAndFindsTheirIds) {
    auto surface = idsPass(8.0f, 4.0f);
    surface->setPixelFloat(0, 0, 1.0f);  // id 0
    surface->setPixelFloat(7, 0, 5.0f);  // id 4
    surface->setPixelFloat(2, 3, 9.0f);  // id 8
    surface->setPixelFloat(7, 3, 9.0f);
    engine->log->clear();

    // The value 12345 leaves no trace in the recorded read.
    auto map = renderer->getIdsMap(8, 4, 12345);
    EXPECT_THAT(engine->log->lines(), ElementsAre("surface#1.readPixels(0, 0, 0, 8, 4)"));
    auto cells = asMap(map);
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->_widthInCells, 8u);
    EXPECT_EQ(cells->_heightInCells, 4u);
    for (std::uint32_t y = 0; y < 4; ++y) {
        for (std::uint32_t x = 0; x < 8; ++x) {
            // Compares the raw four bytes, cell by cell and row by row, so the floats must arrive
            // unchanged and in the surface's layout.
            ASSERT_EQ(std::memcmp(&cells->_idsMap[y * 8 + x], &surface->pixels[y * 8 + x], 4), 0)
                << x << ", " << y;
        }
    }
    // Id 8 sits in two pixels but appears once, as the result is keyed by id.
    EXPECT_EQ(find(map, 0, 0, 7, 3), (id_set{{0, true}, {4, true}, {8, true}}));
    EXPECT_EQ(find(map, 0, 0, 0, 0), (id_set{{0, true}}));
    EXPECT_EQ(find(map, 1, 0, 6, 2), id_set{});
    // Starting at x = 3 leaves out the pixel at (2, 3), yet id 8 is still found through the one at
    // (7, 3).
    EXPECT_EQ(find(map, 3, 0, kMax, kMax), (id_set{{4, true}, {8, true}}));
    EXPECT_EQ(find(map, 3, 1, kMax, kMax), (id_set{{8, true}}));
}

// Two maps of the same target have equal contents in separate storage. A later pass, which brings
// a cleared target, must not change a map that already exists.
TEST_F(IdReadbackTest, MapsAreIndependentCopies) {
    auto surface = idsPass(2.0f, 2.0f);
    surface->setPixelFloat(1, 1, 3.0f);
    auto first = renderer->getIdsMap(2, 2, 0);
    auto second = renderer->getIdsMap(2, 2, 0);
    EXPECT_NE(asMap(first)->_idsMap.get(), asMap(second)->_idsMap.get());
    // Four cells of four bytes each make the 16 bytes.
    EXPECT_EQ(std::memcmp(asMap(first)->_idsMap.get(), asMap(second)->_idsMap.get(), 16), 0);

    idsPass(2.0f, 2.0f);  // a new, cleared target
    EXPECT_EQ(find(first, 0, 0, 1, 1), (id_set{{2, true}}));
    EXPECT_EQ(find(renderer->getIdsMap(2, 2, 0), 0, 0, 1, 1), id_set{});
}

// The recording engine does not rasterize; this stands in for it: each ids-pass draw fills its
// stroke's rectangle with the idPlusOne the draw was given, in the order of the draws.
TEST_F(IdReadbackTest, LaterStrokeWinsWhereStrokesOverlap) {
    // Both corners are included, as in the map queries.
    struct area {
        std::uint32_t x1, y1, x2, y2;
    };
    auto a = stroke(10);
    auto b = stroke(20);
    auto c = stroke(30);  // drawn first, then covered by a and b
    // Draw order is c, a, b: blocks in order within a bundle, then the next bundle. Since later
    // draws overwrite earlier ones, b must win over a.
    addBundle(0, {{c, 3}, {a, 3}});
    addBundle(6, {{b, 3}});
    // Keyed by the id plus one as sent to the effect. Whole numbers this small are exact as
    // floats, so the lookup is reliable, and an unexpected value makes at() throw.
    const std::map<float, area> areas{{31.0f, {3, 1, 4, 2}},   // c
                                      {11.0f, {0, 0, 4, 3}},   // a
                                      {21.0f, {3, 1, 7, 3}}};  // b
    auto surface = idsPass(8.0f, 4.0f);
    float idPlusOne = 0.0f;
    int drawn = 0;
    for (const recorded_call& call : engine->log->calls) {
        if (call.text.find(".setConstants(") != std::string::npos) {
            // The value follows the two floats of the shader vector, hence offset 8. Constants go
            // out before the draw they belong to, so the last value seen is the right one when a
            // draw comes up.
            std::memcpy(&idPlusOne, call.bytes.data() + 8, 4);
        } else if (call.text.rfind("engine.draw(", 0) == 0) {
            const area& r = areas.at(idPlusOne);
            for (std::uint32_t y = r.y1; y <= r.y2; ++y) {
                for (std::uint32_t x = r.x1; x <= r.x2; ++x) {
                    surface->setPixelFloat(x, y, idPlusOne);
                }
            }
            ++drawn;
        }
    }
    // Without this check a pass that drew too little would show up only as puzzling query results.
    ASSERT_EQ(drawn, 3);

    auto map = renderer->getIdsMap(8, 4, 0);
    EXPECT_EQ(find(map, 3, 1, 4, 3), (id_set{{20, true}}));              // the overlap
    EXPECT_EQ(find(map, 0, 0, 2, 3), (id_set{{10, true}}));              // a alone
    EXPECT_EQ(find(map, 5, 1, 7, 3), (id_set{{20, true}}));              // b alone
    EXPECT_EQ(find(map, 0, 0, 7, 3), (id_set{{10, true}, {20, true}}));  // c is covered
}

// With no target to read, getIdsMap makes no engine call but still returns a map of the requested
// size, here 5 x 3 = 15 cells, all 0.
TEST_F(IdReadbackTest, BeforeAnyIdsPassTheMapIsEmpty) {
    auto map = renderer->getIdsMap(5, 3, 0);
    EXPECT_THAT(engine->log->lines(), IsEmpty());
    auto cells = asMap(map);
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->_widthInCells, 5u);
    EXPECT_EQ(cells->_heightInCells, 3u);
    for (int i = 0; i < 15; ++i) {
        ASSERT_EQ(cells->_idsMap[i], 0.0f);
    }
    EXPECT_EQ(find(map, 0, 0, kMax, kMax), id_set{});
}

// The read is limited on each axis to the smaller of the requested and the actual size: asking for
// 2 x 5 of a 4 x 3 target reads 2 x 3. If either side comes to 0, nothing is read. The map keeps
// the requested size, with zeros where the target has no pixels.
TEST_F(IdReadbackTest, ReadsOnlyThePixelsTheTargetHas) {
    struct row {
        float viewportWidth, viewportHeight;
        std::uint32_t width, height;
        const char* read;  // empty: no read at all
    };
    const row rows[] = {
        {4.0f, 3.0f, 4, 3, "surface#1.readPixels(0, 0, 0, 4, 3)"},
        {4.0f, 3.0f, 6, 5, "surface#1.readPixels(0, 0, 0, 4, 3)"},
        {4.0f, 3.0f, 2, 5, "surface#1.readPixels(0, 0, 0, 2, 3)"},
        {4.0f, 3.0f, 9, 1, "surface#1.readPixels(0, 0, 0, 4, 1)"},
        {4.0f, 3.0f, 0, 3, ""},
        {4.0f, 3.0f, 4, 0, ""},
        {-4.0f, 3.0f, 4, 3, ""},  // a target without pixels
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::to_string(r.width) + " x " + std::to_string(r.height));
        // A new engine restarts the surface numbers, so the expected text can name surface#1 in
        // each row.
        engine = std::make_shared<recording_engine>();
        renderer =
            std::dynamic_pointer_cast<ink_renderer>(createInkRenderer(configuration, engine));
        auto surface = idsPass(r.viewportWidth, r.viewportHeight);
        for (std::uint32_t y = 0; y < surface->height; ++y) {
            for (std::uint32_t x = 0; x < surface->width; ++x) {
                // Gives each pixel its own nonzero value, for example 1 + 3 + 20 = 24 at (3, 2),
                // so a shifted or misplaced row is noticed and 0 can only mean a cell outside the
                // surface.
                surface->setPixelFloat(x, y, static_cast<float>(1 + x + 10 * y));
            }
        }
        engine->log->clear();

        auto cells = asMap(renderer->getIdsMap(r.width, r.height, 0));
        if (*r.read == '\0') {
            EXPECT_THAT(engine->log->lines(), IsEmpty());
        } else {
            EXPECT_THAT(engine->log->lines(), ElementsAre(r.read));
        }
        for (std::uint32_t y = 0; y < r.height; ++y) {
            for (std::uint32_t x = 0; x < r.width; ++x) {
                const bool onSurface = x < surface->width && y < surface->height;
                const float expected = onSurface ? static_cast<float>(1 + x + 10 * y) : 0.0f;
                // Cells are laid out by the requested width, not the surface's: in the 6 x 5 map
                // of a 4 x 3 target, the second row starts at cell 6. Copying the pixels as one
                // block would therefore misplace the rows.
                ASSERT_EQ(cells->_idsMap[y * r.width + x], expected) << x << ", " << y;
            }
        }
    }
}

// Drawing the ids pass works with such a surface; the failure appears only when getIdsMap tries to
// read it, as a runtime_error.
TEST_F(IdReadbackTest, UnreadableTargetIsAnError) {
    // An engine whose surfaces cannot be read back breaks its contract.
    struct opaque_surface : graphics::isurface {};
    struct opaque_engine : recording_engine {
        std::shared_ptr<graphics::isurface> createSurface(std::uint32_t, std::uint32_t,
                                                          std::uint32_t, std::uint32_t,
                                                          std::uint32_t, std::uint32_t,
                                                          std::uint32_t, std::uint32_t) override {
            return std::make_shared<opaque_surface>();
        }
    };
    auto opaque = std::make_shared<opaque_engine>();
    auto r = std::dynamic_pointer_cast<ink_renderer>(createInkRenderer(configuration, opaque));
    r->drawInk(opaque, shaderVector, {0, 0, 4, 4, 0, 1}, 0, 0, false, true);
    const auto target = r->resources().idTarget();
    EXPECT_THROW(r->getIdsMap(4, 4, 0), std::runtime_error);
    // The failed read leaves the renderer's target in place.
    EXPECT_EQ(r->resources().idTarget(), target);
}

}  // namespace
}  // namespace zarn::ink::test
